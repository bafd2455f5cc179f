#include "search/SearchCondBar.h"
#include "search/DetailBar.h"
#include "search/MainFrame.h"
#include "search/SearchIds.h"
#include "core/VelmoraApp.h"
#include "data/CallInfoSet.h"
#include "data/CustomerSet.h"
#include "data/GroupSet.h"
#include "platform/msg/Clock.h"
#include "platform/strings/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {
QComboBox* dropList(QWidget* parent, int id, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::number(id));
    c->addItems(items);
    // Adding items to an empty combo selects the first one. Going back to -1 makes a later
    // setCurrentIndex(0) a real change, which OnInitBar needs for its category signal.
    c->setCurrentIndex(-1);
    return c;
}

QDateEdit* picker(QWidget* parent, int id)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::number(id));
    d->setCalendarPopup(true);
    d->setAlignment(Qt::AlignRight);
    return d;
}

// The sets are opened on no rows: whoever needs a row opens its set on that row, so no table is
// read whole while the window opens.
template <class Set>
bool openSet(std::unique_ptr<Set>& set)
{
    set = std::make_unique<Set>();
    set->m_strFilter = QStringLiteral("1 = 0");
    if (set->Open())
        return true;
    set->LogError(QStringLiteral("search bar open"));
    return false;
}
}   // namespace

CSearchCondBar::CSearchCondBar(QWidget* parent) : CDialogBarEx(parent)
{
    m_dtFrom = m_dtTo = vl::currentClock().localNow();

    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 2, 4, 2);
    l->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_CATEGORY)), this));
    auto entries = [](unsigned id, unsigned count) {
        QStringList texts;
        for (unsigned n = 0; n < count; ++n)
            texts << DialogText(IDD, ItemId(id, n));
        return texts;
    };
    m_cbCategory = dropList(this, IDC_CATEGORY, entries(IDC_CATEGORY, 3));
    m_cbRecord = dropList(this, IDC_RECORD, entries(IDC_RECORD, 8));
    m_cbQueue = dropList(this, IDC_QUEUE, entries(IDC_QUEUE, 4));
    m_cbVoice = dropList(this, IDC_VOICE, entries(IDC_VOICE, 2));
    // One width for the three criterion boxes: the bar keeps its width from category to category.
    const int criterionWidth = std::max({m_cbRecord->sizeHint().width(), m_cbQueue->sizeHint().width(),
                                         m_cbVoice->sizeHint().width()});
    for (QComboBox* criterion : {m_cbRecord, m_cbQueue, m_cbVoice})
        criterion->setMinimumWidth(criterionWidth);
    l->addWidget(m_cbCategory);
    l->addWidget(m_cbRecord);
    l->addWidget(m_cbQueue);
    l->addWidget(m_cbVoice);

    // The panels stand where frame 1003 is; the frame itself stays hidden.
    auto* frame = new QFrame(this);
    frame->setObjectName(QString::number(IDC_PANEL_FRAME));
    frame->hide();
    m_pPanelHost = new QWidget(this);
    auto* host = new QHBoxLayout(m_pPanelHost);
    host->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_pPanelHost);
    l->addStretch(1);

    m_chkPeriod = new QCheckBox(DialogText(IDD, IDC_PERIOD), this);
    m_chkPeriod->setObjectName(QString::number(IDC_PERIOD));
    m_dpFrom = picker(this, IDC_FROM);
    m_dpTo = picker(this, IDC_TO);
    l->addWidget(m_chkPeriod);
    l->addWidget(m_dpFrom);
    l->addWidget(new QLabel(QStringLiteral("~"), this));
    l->addWidget(m_dpTo);
    m_dpFrom->installEventFilter(this);

    m_bSetsOpen = openSet(m_pCallInfoSet) & openSet(m_pVoiceMailSet) & openSet(m_pCustomerGroupSet) & openSet(m_pCustomerSet) & openSet(m_pGroupSet) & openSet(m_pQryAllInfoSet);

    connect(m_cbCategory, &QComboBox::currentIndexChanged, this, [](int index) {
        if (search::CMainFrame* frame = theApp.m_pSearchFrame.load(); frame && index >= 0)
            frame->SwitchCategory(index);
    });
    connect(m_cbRecord, &QComboBox::currentIndexChanged, this, [this] { ShowRecordPanel(); });
    connect(m_cbQueue, &QComboBox::currentIndexChanged, this, [this] { ShowQueuePanel(); });
    connect(m_cbVoice, &QComboBox::currentIndexChanged, this, [this] { ShowVoiceMailPanel(); });
}

// Defined here, where the set classes are complete, as unique_ptr requires in order to delete
// them.
CSearchCondBar::~CSearchCondBar() = default;

// TRUE moves the controls into the members, FALSE the other way. It covers only the period; each
// panel has its own UpdateData. Only the date part is replaced, the time of day in the members
// stays.
BOOL CSearchCondBar::UpdateData(BOOL save)
{
    if (save) {
        m_bPeriod = m_chkPeriod->isChecked() ? 1 : 0;
        m_dtFrom.setDate(m_dpFrom->date());
        m_dtTo.setDate(m_dpTo->date());
    } else {
        m_chkPeriod->setChecked(m_bPeriod != 0);
        m_dpFrom->setDate(m_dtFrom.date());
        m_dpTo->setDate(m_dtTo.date());
    }
    return TRUE;
}

int CSearchCondBar::OnInitBar()
{
    if (!m_bSetsOpen)
        return -1;
    UpdateData(FALSE);
    m_pDatePanel = new CDateRangeDlg(m_pPanelHost);
    m_pCustomerPanel = new CCustomerCondDlg(m_pPanelHost);
    m_pHourPanel = new CHourRangeDlg(m_pPanelHost);
    m_pSecondsPanel = new CSecondsRangeDlg(m_pPanelHost);
    m_pSizePanel = new CSizeRangeDlg(m_pPanelHost);
    m_pGroupPanel = new CComboCondDlg(m_pPanelHost);
    m_pImportancePanel = new CImportanceDlg(m_pPanelHost);
    m_pPhonePanel = new CPhoneCondDlg(m_pPanelHost);
    m_pEmailPanel = new CEmailAddrDlg(m_pPanelHost);
    m_pTitlePanel = new CTitleCondDlg(m_pPanelHost);
    m_pSendStatusPanel = new CSendStatusDlg(m_pPanelHost);
    m_pMsgKindPanel = new CMsgKindDlg(m_pPanelHost);
    // The panels' place is as wide as the widest of them: each shows whole, and the controls
    // after it stay where they are when the criterion changes.
    int widest = 0;
    for (CCondPanel* p : Panels()) {
        m_pPanelHost->layout()->addWidget(p);
        widest = std::max(widest, p->sizeHint().width());
        p->hide();
    }
    m_pPanelHost->setMinimumWidth(widest);

    {
        const QSignalBlocker b1(m_cbRecord), b2(m_cbQueue), b3(m_cbVoice);
        m_cbRecord->setCurrentIndex(0);
        m_cbQueue->setCurrentIndex(0);
        m_cbVoice->setCurrentIndex(0);
    }
    if (search::CMainFrame* frame = theApp.m_pSearchFrame.load())
        m_pDetailBar = frame->m_pDetailBar;
    RefillList(6);

    const QString format = vl::strings::LoadString(search_ids::kDateFormat);
    m_dpFrom->setDisplayFormat(format);
    m_dpTo->setDisplayFormat(format);
    m_chkPeriod->setEnabled(false);
    m_dpFrom->setEnabled(false);
    m_dpTo->setEnabled(false);

    m_cbCategory->setCurrentIndex(0);
    ShowCriterionCombo(0);
    ShowRecordPanel();
    return TRUE;
}

// A new panel must be added here as well, or ShowPanel would never hide it and it would stay
// visible beside the next one.
QList<CCondPanel*> CSearchCondBar::Panels() const
{
    return {m_pDatePanel, m_pCustomerPanel, m_pHourPanel, m_pSecondsPanel, m_pSizePanel, m_pGroupPanel,
            m_pImportancePanel, m_pPhonePanel, m_pEmailPanel, m_pTitlePanel, m_pSendStatusPanel, m_pMsgKindPanel};
}

// A category other than 0 to 2 hides all three combos.
void CSearchCondBar::ShowCriterionCombo(int category)
{
    m_cbRecord->setVisible(category == 0);
    m_cbQueue->setVisible(category == 1);
    m_cbVoice->setVisible(category == 2);
}

void CSearchCondBar::ShowPanel(QComboBox* combo, const QList<CCondPanel*>& panels)
{
    // Before OnInitBar the panels are null; the date panel, created first, stands for all of them.
    if (!m_pDatePanel)
        return;
    m_chkPeriod->setEnabled(true);
    m_dpFrom->setEnabled(true);
    m_dpTo->setEnabled(true);
    for (CCondPanel* p : Panels())
        p->hide();
    const int sel = combo->currentIndex();
    if (sel < 0 || sel >= panels.size())
        return;
    // The first criterion in each list is the date, which has its own range in the panel, so a
    // second period makes no sense there. The controls were enabled above, so leaving the date
    // criterion brings them back.
    if (sel == 0) {
        m_chkPeriod->setEnabled(false);
        m_dpFrom->setEnabled(false);
        m_dpTo->setEnabled(false);
    }
    panels[sel]->show();
}

void CSearchCondBar::ShowRecordPanel()
{
    ShowPanel(m_cbRecord, {m_pDatePanel, m_pCustomerPanel, m_pHourPanel, m_pSecondsPanel, m_pImportancePanel, m_pPhonePanel, m_pGroupPanel, m_pSizePanel});
}

void CSearchCondBar::ShowQueuePanel()
{
    ShowPanel(m_cbQueue, {m_pDatePanel, m_pEmailPanel, m_pTitlePanel, m_pSendStatusPanel});
}

void CSearchCondBar::ShowVoiceMailPanel() { ShowPanel(m_cbVoice, {m_pDatePanel, m_pMsgKindPanel}); }

// Only mode 6 does anything. The result is 1 in each case and tells nothing about success.
int CSearchCondBar::RefillList(int mode)
{
    if (mode != 6 || !m_pGroupPanel)
        return 1;
    if (!m_pGroupSet->IsOpen())
        m_pGroupSet->Open();
    // The view holds the same set, so a filter left in it is removed to list all groups.
    m_pGroupSet->m_strFilter.clear();
    m_pGroupSet->m_params.clear();
    m_pGroupSet->Requery();

    m_pGroupPanel->UpdateData(TRUE);
    m_pGroupPanel->m_pCombo->clear();
    // With no groups the combo stays empty, which the view's search takes as a wish for recordings
    // without a group. The importance combo is then not reset either.
    if (m_pGroupSet->GetRecordCount() == 0)
        return 1;
    for (m_pGroupSet->MoveFirst(); !m_pGroupSet->IsEOF(); m_pGroupSet->MoveNext())
        m_pGroupPanel->m_pCombo->addItem(m_pGroupSet->m_Name);
    // A refill also puts the importance back to its first entry, which BuildCondition turns into
    // priority 5.
    m_pImportancePanel->m_pCombo->setCurrentIndex(0);
    m_pImportancePanel->UpdateData(TRUE);
    m_pGroupPanel->UpdateData(FALSE);
    return 1;
}

void CSearchCondBar::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter stop here: they bring back the record panel and do not start a search.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ShowRecordPanel();
        return;
    }
    CDialogBarEx::keyPressEvent(event);
}

bool CSearchCondBar::eventFilter(QObject* watched, QEvent* event)
{
    // The key is only observed: the event still goes to the base class below, whose answer decides
    // whether the picker gets it.
    if (watched == m_dpFrom && event->type() == QEvent::KeyPress)
        ShowRecordPanel();
    return CDialogBarEx::eventFilter(watched, event);
}
