/*
 * Lists recordings from QryAllInfo and links the chosen one to the detail bar. A search hands the
 * base class a statement, a step that turns a query row into a list row, and a step that adds each
 * block's totals; choosing a row copies its cells into the bar and remembers its code and mark.
 * Commands on a row pass to a replaceable actions object, which works on those remembered values.
 * The record sets belong to the search bar and are borrowed in OnInitialUpdate, so they are null
 * until it has run.
 */
#include "search/RecordView.h"
#include "search/DetailBar.h"
#include "search/MainFrame.h"
#include "search/RecordActions.h"
#include "search/SearchCondBar.h"
#include "search/SearchIds.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/CallInfoSet.h"
#include "data/CustomerSet.h"
#include "data/GroupSet.h"
#include "device/UsbDevice.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSqlError>
#include <QFileInfo>

namespace {
// Shared by all views and not owned; null selects the standard actions.
IRecordActions* g_actions = nullptr;

// The installed operations, else the standard ones.
IRecordActions* recordActions()
{
    // Made at the first use and kept until the program ends, so a dial window it creates is reused
    // from one command to the next.
    static CRecordActions standard;
    return g_actions ? g_actions : &standard;
}

using vl::strings::LoadString;

QString removeBlanks(QString s) { return s.remove(QLatin1Char(' ')); }
}   // namespace

CVelmoraView::CVelmoraView(QWidget* parent) : CSearchView(parent)
{
    // Remembered for the destructor, which sends it back to the telephone.
    m_chSavedStatusI = g_env.m_line.m_chStatusI.load();
    SetRowChosenMessage(search_ids::WM_LIST_UPDATE, search_ids::kListCopyRow);
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { PlaySelected(); });
}

CVelmoraView::~CVelmoraView()
{
    // Must come first: the fill's block step holds a pointer to this view and writes its totals.
    StopFill();
    // Give the telephone back the I state it had when the window opened.
    if (g_env.m_line.m_chStatusP != 'P' && g_env.m_line.m_chStatusI != 'i' && m_chSavedStatusI != 0 && theApp.m_usb)
        theApp.m_usb->SendCommand(m_chSavedStatusI, 1);
}

// Null brings the standard actions back. An installed object must stay alive as long as a view may
// use it.
void CVelmoraView::SetActions(IRecordActions* actions) { g_actions = actions; }

void CVelmoraView::OnInitialUpdate()
{
    CSearchView::OnInitialUpdate();
    search::CMainFrame* frame = theApp.m_pSearchFrame.load();
    if (frame)
        frame->m_pRecordView = this;
    const Qt::Alignment c = Qt::AlignHCenter | Qt::AlignVCenter;
    // The order must match the Column enum and the texts in NewRow; the file name, for example, is
    // the ninth entry and kFile is 8. Columns of width 0 are not shown, but their cells are still
    // read by ItemText, as the path, notes and code are.
    AddColumns({{LoadString(IDS_FIELD_IN_OUT), 70, c}, {LoadString(IDS_FIELD_CUSTOMER), 90, c}, {LoadString(IDS_FIELD_PHONE), 100, c}, {LoadString(IDS_FIELD_START_DATE), 80, c}, {LoadString(IDS_FIELD_START_TIME), 70, c}, {LoadString(IDS_FIELD_END_DATE), 80, c}, {LoadString(IDS_FIELD_END_TIME), 70, c}, {LoadString(IDS_FIELD_LENGTH), 70, c}, {LoadString(IDS_FIELD_FILE_NAME), 0, Qt::AlignLeft | Qt::AlignVCenter}, {LoadString(IDS_FIELD_FILE_SIZE), 80, c}, {LoadString(IDS_FIELD_CALL_NOTES), 0, c}, {LoadString(IDS_FIELD_IMPORTANCE), 60, c}, {LoadString(IDS_FIELD_FAX), 0, c}, {LoadString(IDS_FIELD_MOBILE), 0, c}, {LoadString(IDS_FIELD_HOME_PHONE), 0, c}, {LoadString(IDS_FIELD_EMAIL), 0, c}, {LoadString(IDS_FIELD_CODE), 0, c}, {LoadString(IDS_FIELD_GROUP_NAME), 80, c}, {QStringLiteral("fCompressed"), 0, c}, {QStringLiteral("CustomerID"), 0, c}, {LoadString(IDS_FIELD_ADDRESS), 0, c}, {LoadString(IDS_FIELD_RESIDENT_NUMBER), 120, c}});
    if (frame)
        m_pDetailBar = frame->m_pDetailBar;
    if (m_pSearchBar) {
        // Borrowed pointers: the search bar keeps ownership and must outlive their use here.
        m_pCallInfoSet = m_pSearchBar->m_pCallInfoSet.get();
        m_pCustomerGroupSet = m_pSearchBar->m_pCustomerGroupSet.get();
        m_pCustomerSet = m_pSearchBar->m_pCustomerSet.get();
        m_pGroupSet = m_pSearchBar->m_pGroupSet.get();
        m_pQryAllInfoSet = m_pSearchBar->m_pQryAllInfoSet.get();
        m_pDatePanel = m_pSearchBar->m_pDatePanel;
        m_pCustomerPanel = m_pSearchBar->m_pCustomerPanel;
    }
    if (frame)
        frame->SetDocumentTitle(LoadString(search_ids::kDocTitle));
    // Posted instead of called, so the first search starts after the rest of this method has run.
    PostMessage(search_ids::WM_LIST_UPDATE, search_ids::kListSearch);
    m_bInitialised = TRUE;
    if (frame)
        frame->PlaceAndShow();
}

QComboBox* CVelmoraView::CriterionCombo() const { return m_pSearchBar->m_cbRecord; }

void CVelmoraView::ClearResults()
{
    CSearchView::ClearResults();
    ClearDetail();
    // The block step adds to these sums, so without the reset a second search would count on top
    // of the first.
    m_nTotalSeconds = m_nTotalBytes = 0;
}

void CVelmoraView::OnRowChosen() { CopySelectedRow(); }

void CVelmoraView::OnViewMessage(UINT message, WPARAM)
{
    if (message == search_ids::WM_LIST_UPDATE)
        Search();
}

// The columns the list shows, read from QryAllInfo in the order NewRow takes them.
static const char* const kListColumns =
    "CallInfoID, CustomerID, StartDate, StartTime, EndDate, EndTime, Duration, WaveFile, WaveFileSize, Contents, "
    "Priority, fCompressed, fHaveSentToServer, CName, Phone, Fax, Mobile, Address, HomePhone, Email, GName, JuminID, "
    "CallTypeName";
// Must equal the number of names in kListColumns, from CallInfoID at 0 to CallTypeName at 22.
// NewRow reads by these positions, so a column inserted in the middle shifts the numbers there.
static constexpr int kListColumnCount = 23;

BOOL CVelmoraView::BuildAndRun(int criterion)
{
    // FALSE, here and for an invalid condition, means that no search was started.
    if (!m_pSearchBar)
        return FALSE;
    const search::SearchCondition c = search::RecordCondition(search::ReadRecordCriteria(*m_pSearchBar, criterion));
    if (!c.valid)
        return FALSE;
    m_strFilter = c.text;
    FillSteps steps;
    steps.what = QStringLiteral("recording search");
    // Newest first; the key last, so that the rows of a recording (one per group of its
    // customer) come together and the list shows each recording once.
    steps.sql = QStringLiteral("SELECT %1 FROM QryAllInfo WHERE %2 ORDER BY StartDate DESC, StartTime DESC, CallInfoID DESC")
                    .arg(QLatin1String(kListColumns), c.text);
    steps.columns = kListColumnCount;
    steps.params = c.params;
    // lastId lives in the step from row to row, which works because the ordering puts equal ids
    // together: ids 41, 41, 38 give two list rows. A repeated row returns before NewRow, so its
    // length and size are not counted twice. The start value -1 keeps the first row from looking
    // like a repeat.
    steps.row = [lastId = qint64(-1)](const ReadRow& q, search::ListRow& row, BlockTotals& totals) mutable {
        const qint64 id = q.Number(0);
        if (id == lastId)
            return false;   // the same recording through another group of its customer
        lastId = id;
        row = NewRow(q, totals);
        return true;
    };
    // Runs for each block, so the count, time and size in the bar grow while the list fills.
    steps.blockDone = [this](const BlockTotals& totals) {
        m_nTotalSeconds += totals.seconds;
        m_nTotalBytes += totals.bytes;
        ShowTotals();
    };
    return ListRows(std::move(steps));
}

void CVelmoraView::ShowTotals()
{
    if (m_pDetailBar) {
        m_pDetailBar->m_strCount = QString::number(RowCount());
        m_pDetailBar->m_strTime = LengthText(m_nTotalSeconds);
        m_pDetailBar->m_strSize = QString::number(m_nTotalBytes);
        m_pDetailBar->UpdateData(FALSE);
    }
}

// The order of the tests decides: (0, 0) gives 0, (1, 1) gives 2, (1, 2) gives 3, and 99 gives 4
// with any sent value. The rest, such as (1, 0) or (0, 1), falls through to 1.
int CVelmoraView::RowImage(LONG compressed, LONG sent)
{
    if (compressed == 0 && sent == 0)
        return 0;
    if (compressed == 1 && sent == 1)
        return 2;
    if (compressed == 1 && sent == 2)
        return 3;
    if (compressed == 99)
        return 4;
    return 1;
}

search::ListRow CVelmoraView::NewRow(const ReadRow& q, BlockTotals& totals)
{
    auto text = [&q](int i) { return q.Text(i); };
    auto number = [&q](int i) { return LONG(q.Number(i)); };
    const LONG duration = number(6), size = number(8), priority = number(10), compressed = number(11);
    // Positions in this array are those of the Column enum, while the numbers are positions in
    // kListColumns: text(22), the call type's name, is last in the query but first in the list.
    const QString texts[kColumnCount] = {
        text(22), text(13), text(14), DateText(text(2)), TimeText(text(3)), DateText(text(4)), TimeText(text(5)),
        LengthText(duration), text(7), QString::number(size), text(9), QString::number(priority), text(15), text(16),
        text(18), text(19), QString::number(number(0)), text(20), QString::number(compressed),
        QString::number(number(1)), text(17), text(21)};
    totals.seconds += duration;
    totals.bytes += size;
    return search::ListRow::Make(texts, kColumnCount, RowImage(compressed, number(12)));
}

void CVelmoraView::ClearDetail()
{
    if (!m_pDetailBar)
        return;
    CDetailBar& d = *m_pDetailBar;
    for (QString* s : {&d.m_strName, &d.m_strPhone, &d.m_strHomePhone, &d.m_strMobile, &d.m_strFax, &d.m_strEmail,
                       &d.m_strAddress, &d.m_strFolder, &d.m_strFileName, &d.m_strNotes})
        s->clear();
    d.m_strCount = d.m_strSize = QStringLiteral("0");
    // Formatted from 0 seconds, so the empty state looks like a real total.
    d.m_strTime = LengthText(0);
    d.UpdateData(FALSE);
}

void CVelmoraView::CopySelectedRow()
{
    // Stored even when there is no detail bar, because the actions take their row from it.
    m_nSelMark = GetSelectionMark();
    if (!m_pDetailBar || m_nSelMark < 0)
        return;
    CDetailBar& d = *m_pDetailBar;
    // Reads the controls first, so that members not set below, such as the totals, go back
    // unchanged when everything is written out at the end.
    d.UpdateData(TRUE);
    const int row = m_nSelMark;
    d.m_strName = ItemText(row, kName, 99);
    const QString path = ItemText(row, kFile, 1023);
    const QFileInfo file(path);
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    // Keeps the slash: in "/rec/day/a.wav" the last one is at 8, so the folder is the first 9
    // characters, "/rec/day/". A bare "a.wav" gives an empty folder.
    d.m_strFolder = cut >= 0 ? path.left(cut + 1) : QString();
    d.m_strFileName = file.fileName();
    d.m_strNotes = ItemText(row, kNotes, 999);
    d.m_strPhone = ItemText(row, kPhone, 99);
    d.m_strFax = ItemText(row, kFax, 99);
    d.m_strMobile = ItemText(row, kMobile, 99);
    d.m_strHomePhone = ItemText(row, kHomePhone, 99);
    d.m_strEmail = ItemText(row, kEmail, 99);
    // SaveSelected opens the database row by this code, so it must come from the same row as the
    // fields in the bar.
    m_strCode = removeBlanks(ItemText(row, kCode, 99));
    d.m_strAddress = ItemText(row, kAddress, 99);
    d.UpdateData(FALSE);
    // Set by a save. Clearing it afterwards makes one save cause one refresh, which changes the
    // saved row's cells and not the bar just filled.
    if (m_bReselect) {
        recordActions()->RefreshSavedRow(*this);
        m_bReselect = FALSE;
    }
}

void CVelmoraView::DeleteSelected()
{
    // TestSelection guards the action, which does not test for a selection itself; the caption
    // tells it which command is asking.
    if (TestSelection(search_ids::kDeleteCaption))
        recordActions()->DeleteSelected(*this);
}

void CVelmoraView::SaveSelected(BOOL confirm)
{
    if (TestSelection(search_ids::kSaveCaption))
        recordActions()->SaveSelected(*this, confirm);
}

// Also reached by a double click on the list.
void CVelmoraView::PlaySelected()
{
    if (TestSelection(search_ids::kPlayCaption))
        recordActions()->PlaySelected(*this);
}

void CVelmoraView::MailSelected()
{
    // The empty mail-server message comes before the selection test; both are the action's.
    recordActions()->MailSelected(*this);
}

void CVelmoraView::MailClientSelected()
{
    // Unlike MailSelected, the selection is tested here, because the mail client action has no
    // test of its own.
    if (TestSelection(search_ids::kMailCaption))
        recordActions()->MailClientSelected(*this);
}

void CVelmoraView::DialSelected()
{
    // The action takes the numbers from the detail bar and the customer's name from the list row.
    if (TestSelection(search_ids::kDialCaption))
        recordActions()->DialSelected(*this);
}
