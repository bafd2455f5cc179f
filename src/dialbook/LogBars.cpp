/*
 * Implements the frame's two docked bars, one for the period and direction of the calls listed and
 * one for their totals. Create builds the controls and moves the members into them; after that the
 * search bar's members follow the controls only when UpdateData(true) is called. GetFrom and GetTo
 * read the members, so a caller that wants what the user just entered must update first. The
 * totals bar has no such members: its labels are set directly by control id.
 */
#include "dialbook/LogBars.h"

#include "platform/msg/Clock.h"
#include "platform/strings/StringTable.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>

CLogDialogBar::CLogDialogBar(unsigned dialogId, QWidget* parent) : QWidget(parent), m_nDialogId(dialogId) {}

void CLogDialogBar::Create()
{
    // Both calls are virtual and reach the derived bar only after its constructor has finished, so
    // the owner calls Create as a separate step.
    CreateControls();
    UpdateData(false);
}

QString CLogDialogBar::Text(unsigned control) const
{
    return vl::strings::DialogText(m_nDialogId, control);
}

// ---------------------------------------------------------------- CLogSearchBar

CLogSearchBar::CLogSearchBar(QWidget* parent) : CLogDialogBar(130, parent)
{
    // Today's calls: from 00:00:00 today to 00:00:00 tomorrow.
    const QDateTime today(vl::currentClock().localNow().date(), QTime(0, 0));
    // The date and the time of each end live in separate members, because each has its own
    // control; both start from the same moment.
    m_timeFromDate = m_timeFromTime = today;
    m_timeToDate = m_timeToTime = today.addSecs(86400);
}

void CLogSearchBar::CreateControls()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto date = [this](unsigned id) {
        auto* edit = new QDateEdit(this);
        // The control id serves as object name, so a control can be found by its number.
        edit->setObjectName(QString::number(id));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    auto time = [this](unsigned id) {
        auto* edit = new QTimeEdit(this);
        edit->setObjectName(QString::number(id));
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return edit;
    };
    m_ctlFromDate = date(IDC_FROM_DATE);
    m_ctlFromTime = time(IDC_FROM_TIME);
    m_ctlToDate = date(IDC_TO_DATE);
    m_ctlToTime = time(IDC_TO_TIME);
    m_ctlOutgoing = new QRadioButton(Text(IDC_OUTGOING), this);
    m_ctlIncoming = new QRadioButton(Text(IDC_INCOMING), this);
    m_ctlOutgoing->setObjectName(QString::number(IDC_OUTGOING));
    m_ctlIncoming->setObjectName(QString::number(IDC_INCOMING));
    auto* group = new QButtonGroup(this);
    group->addButton(m_ctlOutgoing);
    group->addButton(m_ctlIncoming);

    layout->addWidget(m_ctlFromDate);
    layout->addWidget(m_ctlFromTime);
    layout->addWidget(new QLabel(Text(IDC_SEPARATOR), this));
    layout->addWidget(m_ctlToDate);
    layout->addWidget(m_ctlToTime);
    layout->addSpacing(12);
    layout->addWidget(m_ctlOutgoing);
    layout->addWidget(m_ctlIncoming);
    layout->addStretch(1);

    // clicked comes from a click, not from setChecked, so UpdateData(false) can set the radios
    // without making the frame switch lists.
    connect(m_ctlOutgoing, &QRadioButton::clicked, this, [this] { emit directionClicked(IDC_OUTGOING); });
    connect(m_ctlIncoming, &QRadioButton::clicked, this, [this] { emit directionClicked(IDC_INCOMING); });
}

void CLogSearchBar::UpdateData(bool save)
{
    // Before CreateControls has run there is nothing to read or fill; the members keep their
    // values.
    if (!m_ctlFromDate)
        return;
    if (save) {
        m_timeFromDate = QDateTime(m_ctlFromDate->date(), QTime(0, 0));
        // Only the time of day is taken over; the date part stays as it was and has no meaning for
        // the period, since GetFrom and GetTo take the date from the other member.
        m_timeFromTime = QDateTime(m_timeFromTime.date(), m_ctlFromTime->time());
        m_timeToDate = QDateTime(m_ctlToDate->date(), QTime(0, 0));
        m_timeToTime = QDateTime(m_timeToTime.date(), m_ctlToTime->time());
        m_nDirection = m_ctlIncoming->isChecked() ? 1 : 0;
    } else {
        m_ctlFromDate->setDate(m_timeFromDate.date());
        m_ctlFromTime->setTime(m_timeFromTime.time());
        m_ctlToDate->setDate(m_timeToDate.date());
        m_ctlToTime->setTime(m_timeToTime.time());
        (m_nDirection == 1 ? m_ctlIncoming : m_ctlOutgoing)->setChecked(true);
    }
}

// With m_timeFromDate at 5 March 00:00 and m_timeFromTime at 1 March 08:30, the result is 5 March
// 08:30. Nothing here checks that the start lies before the end.
QDateTime CLogSearchBar::GetFrom() const { return QDateTime(m_timeFromDate.date(), m_timeFromTime.time()); }

QDateTime CLogSearchBar::GetTo() const { return QDateTime(m_timeToDate.date(), m_timeToTime.time()); }

// ---------------------------------------------------------------- CLogTotalsBar

CLogTotalsBar::CLogTotalsBar(QWidget* parent) : CLogDialogBar(131, parent) {}

void CLogTotalsBar::CreateControls()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    m_ctlCount = new QLabel(this);
    m_ctlTotalTime = new QLabel(this);
    m_ctlCount->setObjectName(QString::number(IDC_COUNT));
    m_ctlTotalTime->setObjectName(QString::number(IDC_TOTAL_TIME));
    // The total's hours stand right-aligned in five places.
    m_ctlTotalTime->setFont(QFont(QStringLiteral("monospace")));
    layout->addWidget(new QLabel(Text(IDC_COUNT_LABEL), this));
    layout->addWidget(m_ctlCount);
    layout->addSpacing(16);
    layout->addWidget(new QLabel(Text(IDC_TIME_LABEL), this));
    layout->addWidget(m_ctlTotalTime);
    layout->addStretch(1);
}

void CLogTotalsBar::SetItemText(unsigned control, const QString& text)
{
    // An id other than these two, or a call before CreateControls, finds no label and is ignored.
    if (QLabel* label = control == IDC_COUNT ? m_ctlCount : control == IDC_TOTAL_TIME ? m_ctlTotalTime
                                                                                      : nullptr)
        label->setText(text);
}

QString CLogTotalsBar::GetItemText(unsigned control) const
{
    const QLabel* label = control == IDC_COUNT ? m_ctlCount : control == IDC_TOTAL_TIME ? m_ctlTotalTime
                                                                                        : nullptr;
    // An empty text can mean an empty label as well as an unknown id.
    return label ? label->text() : QString();
}
