/*
 * Builds the search criterion panels and carries their values between controls and public members.
 * A constructor lays out a single row of controls; after that UpdateData(TRUE) must run before the
 * members are read, and UpdateData(FALSE) after they are changed in code, since nothing here links
 * the two by signals. The customer panel is the exception: it has no value member and is read
 * through Text().
 */
#include "search/CondPanels.h"
#include "search/DialogBarEx.h"
#include "search/SearchIds.h"
#include "platform/msg/Clock.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {
// Installs the layout on w as well as returning it. Call it once for a widget, because Qt refuses
// a second layout.
QHBoxLayout* rowLayout(QWidget* w)
{
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

QDateEdit* datePicker(QWidget* parent, int id)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::number(id));
    d->setDisplayFormat(vl::strings::LoadString(search_ids::kDateFormat));
    d->setCalendarPopup(true);
    d->setAlignment(Qt::AlignRight);
    return d;
}
}   // namespace

CCondPanel::CCondPanel(QWidget* parent, UINT templateId) : QWidget(parent), m_nTemplate(templateId)
{
    setObjectName(QString::number(templateId));
}

CDateRangeDlg::CDateRangeDlg(QWidget* parent) : CCondPanel(parent, 134)
{
    // One clock reading fills both ends, so the range starts as today to today.
    m_dtFrom = m_dtTo = vl::currentClock().localNow();
    auto* l = rowLayout(this);
    m_pFrom = datePicker(this, 1016);
    m_pTo = datePicker(this, 1017);
    l->addWidget(m_pFrom);
    l->addWidget(new QLabel(DialogText(134, LabelId(1016)), this));
    l->addWidget(m_pTo);
    l->addWidget(new QLabel(DialogText(134, LabelId(1017)), this));
    UpdateData(FALSE);
}

BOOL CDateRangeDlg::UpdateData(BOOL save)
{
    if (save) {
        // setDate() replaces the date only. The time of day stays the one read in the constructor:
        // a panel built at 14:30 gives 14:30 on both chosen days.
        m_dtFrom.setDate(m_pFrom->date());
        m_dtTo.setDate(m_pTo->date());
    } else {
        m_pFrom->setDate(m_dtFrom.date());
        m_pTo->setDate(m_dtTo.date());
    }
    return TRUE;
}

CCustomerCondDlg::CCustomerCondDlg(QWidget* parent) : CCondPanel(parent, 132)
{
    m_pCombo = new QComboBox(this);
    m_pCombo->setObjectName(QStringLiteral("1004"));
    m_pCombo->setEditable(true);
    // With NoInsert, pressing Enter on typed text does not add it to the list.
    m_pCombo->setInsertPolicy(QComboBox::NoInsert);
    m_pCombo->setMinimumWidth(150);
    rowLayout(this)->addWidget(m_pCombo);
}

QString CCustomerCondDlg::Text() const { return m_pCombo->currentText(); }

CNumberRangeDlg::CNumberRangeDlg(QWidget* parent, UINT templateId, int fromId, const QString& fromLabel,
                                 int toId, const QString& toLabel, const QString& note)
    : CCondPanel(parent, templateId)
{
    auto* l = rowLayout(this);
    auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        e->setAlignment(Qt::AlignRight);
        // The edit is the validator's parent, so the two are destroyed together.
        e->setValidator(new CDigitsOnly(e));
        e->setMaximumWidth(90);
        return e;
    };
    m_pFrom = edit(fromId);
    m_pTo = edit(toId);
    l->addWidget(m_pFrom);
    l->addWidget(new QLabel(fromLabel, this));
    l->addWidget(m_pTo);
    l->addWidget(new QLabel(toLabel, this));
    if (!note.isEmpty())
        l->addWidget(new QLabel(note, this));
    // In a constructor this virtual call runs the version of this class, even when a derived panel
    // is being built. Both boxes start at 0.
    UpdateData(FALSE);
}

BOOL CNumberRangeDlg::UpdateData(BOOL save)
{
    if (!save) {
        m_pFrom->setText(QString::number(m_nFrom));
        m_pTo->setText(QString::number(m_nTo));
        return TRUE;
    }
    // Both texts are parsed before either member changes, so a bad one cannot leave half a new
    // range. "5" and an empty box return FALSE, and m_nFrom does not become 5. A number too large
    // for int fails the same way.
    bool okFrom = false, okTo = false;
    const int from = m_pFrom->text().toInt(&okFrom);
    const int to = m_pTo->text().toInt(&okTo);
    if (!okFrom || !okTo)
        return FALSE;   // the values last accepted stay
    m_nFrom = from;
    m_nTo = to;
    return TRUE;
}

CComboCondDlg::CComboCondDlg(QWidget* parent) : CCondPanel(parent, 140)
{
    m_pCombo = new QComboBox(this);
    m_pCombo->setObjectName(QStringLiteral("1025"));
    m_pCombo->setEditable(true);
    m_pCombo->setInsertPolicy(QComboBox::NoInsert);
    m_pCombo->setMinimumWidth(150);
    rowLayout(this)->addWidget(m_pCombo);
}

BOOL CComboCondDlg::UpdateData(BOOL save)
{
    if (save)
        m_strText = m_pCombo->currentText();
    else
        m_pCombo->setEditText(m_strText);
    return TRUE;
}

CImportanceDlg::CImportanceDlg(QWidget* parent) : CCondPanel(parent, 143)
{
    m_pCombo = new QComboBox(this);
    m_pCombo->setObjectName(QStringLiteral("1027"));
    for (unsigned n = 0; n < 5; ++n)
        m_pCombo->addItem(DialogText(143, ItemId(1027, n)));
    rowLayout(this)->addWidget(m_pCombo);
    // An empty selection has index -1. m_nSel is set to match, because its initial 0 would make
    // the next UpdateData(FALSE) pick the first item.
    m_pCombo->setCurrentIndex(-1);
    m_nSel = -1;
}

BOOL CImportanceDlg::UpdateData(BOOL save)
{
    if (save)
        m_nSel = m_pCombo->currentIndex();
    else
        m_pCombo->setCurrentIndex(m_nSel);
    return TRUE;
}

CTextCondDlg::CTextCondDlg(QWidget* parent, UINT templateId, int editId, const QString& hint)
    : CCondPanel(parent, templateId)
{
    auto* l = rowLayout(this);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QString::number(editId));
    m_pEdit->setMinimumWidth(150);
    l->addWidget(m_pEdit);
    if (!hint.isEmpty())
        l->addWidget(new QLabel(hint, this));
}

// The phone, address and title panels name m_strText through references of their own, so this one
// exchange serves them too.
BOOL CTextCondDlg::UpdateData(BOOL save)
{
    if (save)
        m_strText = m_pEdit->text();
    else
        m_pEdit->setText(m_strText);
    return TRUE;
}

CRadioCondDlg::CRadioCondDlg(QWidget* parent, UINT templateId, const QList<QPair<int, QString>>& buttons)
    : CCondPanel(parent, templateId)
{
    auto* l = rowLayout(this);
    // List order, not id, decides m_nIndex. CSendStatusDlg passes 1297, 1300, 1298, 1299, so
    // checking button 1300 gives index 1.
    for (const auto& [id, text] : buttons) {
        auto* b = new QRadioButton(text, this);
        b->setObjectName(QString::number(id));
        l->addWidget(b);
        m_buttons << b;
    }
    UpdateData(FALSE);
}

BOOL CRadioCondDlg::UpdateData(BOOL save)
{
    // With no button checked, m_nIndex keeps its value.
    if (save) {
        for (int i = 0; i < m_buttons.size(); ++i)
            if (m_buttons[i]->isChecked())
                m_nIndex = i;
    } else if (m_nIndex >= 0 && m_nIndex < m_buttons.size()) {
        // An index outside the list leaves the buttons as they are, which also covers an empty
        // list.
        m_buttons[m_nIndex]->setChecked(true);
    }
    return TRUE;
}
