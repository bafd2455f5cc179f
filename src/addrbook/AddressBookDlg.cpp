/*
 * Runs the address book window: it fills one name-ordered list of customers and groups, and finds,
 * dials, edits, deletes and mails the marked entry. OnInitDialog starts FillList, whose rows
 * ReadBook makes and a CListFill puts into the list's model. The rows must stay ordered by
 * NameKey, because SetListItem and OnFindByName both search by halving. OnSelectionChanged copies
 * the marked row into members that OnMail uses later, and OnEdit copies it into the m_strRec
 * fields that the record editor reads. Code that reads the book again empties the model first and
 * then calls FillList. DestroyWindow releases what OnInitDialog made, so the same object can be
 * opened again.
 */
#include "addrbook/AddressBookDlg.h"

#include "addrbook/AddrBookLink.h"
#include "addrbook/AddrListModel.h"
#include "addrbook/AddressEditDlg.h"
#include "addrbook/ListFill.h"
#include "addrbook/RecipientsDlg.h"
#include "controls/HeaderStatic.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "data/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/TextRows.h"
#include "platform/ipc/Ipc.h"
#include "platform/msg/Clock.h"
#include "platform/msg/MessageThread.h"
#include "platform/profile/Profile.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QScopeGuard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStyle>
#include <algorithm>
#include <mutex>
#include <vector>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

using vl::strings::LoadString;

namespace {

const QString kUi = QStringLiteral("UI");

// Guards g_mailRunner, which SetMailSheetRunner replaces and OnMail copies before calling it.
std::mutex g_runnerLock;
CAddressBookDlg::MailSheetRunner g_mailRunner;

// The control id becomes the object name, so a button can be looked up by its number. With a text
// the button shows the text; without one it shows the style's standard icon.
QPushButton* MakeButton(QWidget* parent, int id, QStyle::StandardPixmap pixmap, const QString& text = {})
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::number(id));
    if (text.isEmpty())
        b->setIcon(QApplication::style()->standardIcon(pixmap));
    else
        b->setText(text);
    // In a QDialog an auto-default button may take the Enter key, so Enter in the find or number
    // box could otherwise press one of these.
    b->setAutoDefault(false);
    return b;
}

// The characters the telephone dials: digits, '#' and '*', in their order.
QString DialableDigits(const QString& text)
{
    // The number box holds a label before the number, and this strips it: "Phone 02-123#4" gives
    // "02123#4". A label text must therefore contain no digit, '#' or '*', or it would be dialled
    // too.
    QString out;
    for (QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('#') || c == QLatin1Char('*'))
            out += c;
    return out;
}

// Inserts after the items that sort before or equal to the text, ignoring case. With "Home 1" and
// "Phone 2" in the box, "Mobile 3" goes to index 1.
void AddSorted(QComboBox* box, const QString& text)
{
    int i = 0;
    while (i < box->count() && QString::compare(box->itemText(i), text, Qt::CaseInsensitive) <= 0)
        ++i;
    box->insertItem(i, text);
}

// A row on its way into the list. The case-folded key is made once per row, so that sorting does
// not fold both names at each comparison; group selects image 1 instead of 0.
struct BookRow {
    QString key;
    QStringList texts;
    BOOL group;
};

}   // namespace

// Builds the controls once for the life of the object; they are children of the dialog, which
// deletes them. No data is read here, that waits for OnInitDialog. The host may be null, and its
// users test for it.
CAddressBookDlg::CAddressBookDlg(IAddressBookHost* host) : CResizableDialog(IDD, nullptr), m_pHost(host)
{
    setWindowTitle(LoadString(IDS_ADDRESS_BOOK));
    setWindowFlag(Qt::Window);
    m_pList = new CAddrListView(this);
    m_pList->setObjectName(QString::number(IDC_LIST));
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pFind = new QLineEdit(this);
    m_pFind->setObjectName(QString::number(IDC_FIND));
    m_pPrefix = new QComboBox(this);
    m_pPrefix->setObjectName(QString::number(IDC_PREFIX));
    m_pPrefix->setEditable(true);
    // Typed text is not added to the choices when Enter is pressed. The number box is set the same
    // way.
    m_pPrefix->setInsertPolicy(QComboBox::NoInsert);
    m_pNumber = new QComboBox(this);
    m_pNumber->setObjectName(QString::number(IDC_NUMBER));
    m_pNumber->setEditable(true);
    m_pNumber->setInsertPolicy(QComboBox::NoInsert);
    m_pDial = MakeButton(this, IDC_DIAL, QStyle::SP_DialogOkButton, DialogText(IDD, IDC_DIAL));
    m_pNew = MakeButton(this, IDC_NEW, QStyle::SP_FileDialogNewFolder);
    m_pEdit = MakeButton(this, IDC_EDIT, QStyle::SP_FileDialogDetailedView);
    m_pDelete = MakeButton(this, IDC_DELETE, QStyle::SP_TrashIcon);
    m_pImport = MakeButton(this, IDC_IMPORT, QStyle::SP_ArrowDown);
    m_pMail = MakeButton(this, IDC_MAIL, QStyle::SP_MessageBoxInformation);
    m_pClose = MakeButton(this, 1, QStyle::SP_DialogCloseButton);
    auto* findLabel = new QLabel(DialogText(IDD, LabelId(IDC_FIND)), this);
    findLabel->setObjectName(QStringLiteral("findLabel"));
    for (int id : {1335, 1336}) {
        auto* line = new CHeaderStatic(this);
        line->setObjectName(QString::number(id));
    }
    PlaceControls();
    AddAnchor(m_pList, kSizeX | kSizeY);

    connect(m_pFind, &QLineEdit::textChanged, this, [this] { OnFindByName(); });
    connect(m_pList, &CAddrListView::currentRowChanged, this, [this] { OnSelectionChanged(); });
    // A click on the row that is already marked moves no mark, so clicks are handled as well and
    // look the entry up again.
    connect(m_pList, &CAddrListView::rowClicked, this, [this] { OnSelectionChanged(); });
    connect(m_pList, &CAddrListView::rowDoubleClicked, this, [this] { OnEdit(); });
    connect(m_pList, &CAddrListView::deleteKeyPressed, this, [this] { OnDelete(); });
    connect(m_pDial, &QPushButton::clicked, this, [this] { OnDial(); });
    connect(m_pNew, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_pEdit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_pImport, &QPushButton::clicked, this, [this] { OnImportAddresses(); });
    connect(m_pMail, &QPushButton::clicked, this, [this] { OnMail(); });
    connect(m_pClose, &QPushButton::clicked, this, [this] { OnOK(); });
}

// An open window is closed properly first, since DestroyWindow deletes the customer set and stores
// the window's position and size.
CAddressBookDlg::~CAddressBookDlg()
{
    if (m_bWindow)
        DestroyWindow();
}

void CAddressBookDlg::SetMailSheetRunner(MailSheetRunner runner)
{
    std::lock_guard<std::mutex> lock(g_runnerLock);
    g_mailRunner = std::move(runner);
}

void CAddressBookDlg::PlaceControls()
{
    // The window's layout at its created size; the list alone follows resizing.
    resize(640, 420);
    // A label longer than its place in some languages takes its room from the number box.
    auto* findLabel = findChild<QLabel*>(QStringLiteral("findLabel"));
    // The label gets 90 pixels and up to 100 more. A hint of 120 gives grow 30: the find box
    // starts at 130 and the number box at 365, 160 wide. Its right edge stays at 525 for every
    // grow, just before the dial button at 530.
    const int grow = std::clamp(findLabel->sizeHint().width() - 90, 0, 100);
    findLabel->setGeometry(8, 10, 90 + grow, 22);
    m_pFind->setGeometry(100 + grow, 10, 150, 22);
    m_pPrefix->setGeometry(260 + grow, 10, 70, 22);
    m_pNumber->setGeometry(335 + grow, 10, 190 - grow, 22);
    m_pDial->setGeometry(530, 10, 100, 24);
    findChild<CHeaderStatic*>(QStringLiteral("1335"))->setGeometry(8, 40, 624, 4);
    int x = 8;
    for (QPushButton* b : {m_pNew, m_pEdit, m_pDelete, m_pImport, m_pMail, m_pClose}) {
        b->setGeometry(x, 48, 40, 36);
        x += 44;
    }
    findChild<CHeaderStatic*>(QStringLiteral("1336"))->setGeometry(8, 88, 624, 4);
    m_pList->setGeometry(8, 96, 624, 316);
}

// A window that is already open is only brought to the front; its list is not read again.
void CAddressBookDlg::Open()
{
    if (!m_bWindow)
        OnInitDialog();
    show();
    raise();
    activateWindow();
}

// Is 0 while the window is closed, because the endpoint lives from OnInitDialog to DestroyWindow.
HWND CAddressBookDlg::ImportHandle() const { return m_ipc ? m_ipc->handle() : 0; }

void CAddressBookDlg::MakeColumns()
{
    // The order must follow the column enum in the class, since rows are filled and read by those
    // numbers.
    const QStringList headers = {LoadString(IDS_COL_NAME), LoadString(IDS_COL_EMAIL), LoadString(IDS_COL_HOME), LoadString(IDS_COL_PHONE),
                                 LoadString(IDS_COL_MOBILE), QStringLiteral("kind"), QStringLiteral("CustomerID"),
                                 QStringLiteral("JuminID"), QStringLiteral("Fax"), QStringLiteral("Addr"),
                                 QStringLiteral("Greeting File"), QStringLiteral("Reject"), QStringLiteral("Notes")};
    // Width 0 marks a hidden column. Its text stays in the model, where MarkedText and OnEdit read
    // the kind, the key and the remaining record fields.
    const int widths[kColumns] = {80, 150, 100, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0};
    m_pList->Model()->SetHeaders(headers);
    for (int i = 0; i < kColumns; ++i) {
        m_pList->setColumnWidth(i, widths[i]);
        m_pList->setColumnHidden(i, widths[i] == 0);
    }
}

void CAddressBookDlg::FitColumns()
{
    // Never narrower than set, and no column wider than 300 pixels: a very long text is cut.
    const QAbstractItemView* view = m_pList;
    // The base class pointer is needed because QTreeView makes sizeHintForColumn protected. A
    // column now 80 wide stays 80 when 60 is needed and becomes 300 when 420 is needed. One
    // already 350 wide stays 350; the inner max keeps the upper bound from falling below the lower
    // one, which std::clamp requires.
    for (int column : {kName, kEmail, kHomePhone, kPhone, kMobile}) {
        const int needed = std::max(view->sizeHintForColumn(column), m_pList->header()->sectionSizeHint(column));
        m_pList->setColumnWidth(column, std::clamp(needed, m_pList->columnWidth(column), std::max(300, m_pList->columnWidth(column))));
    }
}

BOOL CAddressBookDlg::OnInitDialog()
{
    m_bWindow = true;
    // The object outlives its window, so the controls may still have the places of an earlier,
    // resized window. They are laid out at the created size again before RestoreSize applies the
    // stored one.
    PlaceControls();
    RestoreSize();
    MakeColumns();
    m_pList->setSortingEnabled(false);   // the rows are kept in name order by FillList and SetListItem
    FillList();

    m_pPrefix->clear();
    // The first choice is a blank one standing for no prefix, and the host's list is taken from
    // its second entry on.
    m_pPrefix->addItem(QString());
    const QStringList prefixes = m_pHost ? m_pHost->Prefixes() : QStringList();
    for (int i = 1; i < prefixes.size(); ++i)
        m_pPrefix->addItem(prefixes[i]);
    if (m_pPrefix->count() > 0) {
        const QString shown = m_pHost ? m_pHost->CurrentPrefix() : QString();
        int found = 0;
        for (int i = 0; i < m_pPrefix->count(); ++i) {
            // The first item beginning with the host's current prefix is shown. An empty prefix
            // matches the blank item at index 0, which is also the choice when nothing matches.
            if (m_pPrefix->itemText(i).startsWith(shown, Qt::CaseInsensitive)) {
                found = i;
                break;
            }
        }
        m_pPrefix->setCurrentIndex(found);
        m_pPrefix->setEditText(m_pPrefix->itemText(found));
    }

    vl::Profile& profile = vl::Profile::user();
    move(profile.GetProfileInt(kUi, QStringLiteral("nAddressXPos"), 100),
         profile.GetProfileInt(kUi, QStringLiteral("nAddressYPos"), 100));
    // Made anew for each opening, since DestroyWindow deletes it. OnSelectionChanged takes a null
    // set to mean that there is nothing to look up in.
    if (!m_pCustomerSet)
        m_pCustomerSet = new CCustomerSet;

    // The import program reports its completion to this window's endpoint.
    m_ipc = std::make_unique<vl::ipc::IpcWindow>(QStringLiteral("Velmora Address Book"));
    // The handler is set before the endpoint opens, so that no message can arrive without one. The
    // low 16 bits of wParam carry the command id, and other commands are ignored.
    m_ipc->onMessage = [this](UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_COMMAND && (wParam & 0xFFFF) == ID_ADDRIMPORT_DONE)
            OnImportDone();
    };
    QString error;
    // Without an endpoint the window still works; the failure is logged and the window stays open.
    if (!m_ipc->open(&error))
        WriteLog(theApp.m_strAppPath.get(), QStringLiteral("Address book: no endpoint for the import program: ") + error);
    return TRUE;
}

// Undoes OnInitDialog but keeps the object and its controls for the next Open. Clearing m_bWindow
// first makes a second call do nothing.
void CAddressBookDlg::DestroyWindow()
{
    if (!m_bWindow)
        return;
    m_bWindow = false;
    // The fill holds the list's model, so it is dropped before the model is cleared below.
    StopFill();
    delete m_pCustomerSet;
    m_pCustomerSet = nullptr;
    m_ipc.reset();
    vl::Profile& profile = vl::Profile::user();
    profile.WriteProfileInt(kUi, QStringLiteral("nAddressXPos"), x());
    profile.WriteProfileInt(kUi, QStringLiteral("nAddressYPos"), y());
    SaveSize();
    hide();
    m_pList->Model()->Clear();
    m_pNumber->clear();
    // Clearing a text runs OnFindByName through textChanged. The list is empty and the fill is
    // gone by now, so that search selects nothing and leaves nothing pending.
    m_pFind->clear();
}

void CAddressBookDlg::closeEvent(QCloseEvent* event)
{
    // The event is refused because DestroyWindow hides the window itself, after storing its place
    // and size.
    event->ignore();
    OnCancel();
}

namespace {

// The list keeps its rows in the order of their names without regard to case, as the list
// control of the window's design does; the order is made here, never by the view.
QString NameKey(const QString& name) { return name.toCaseFolded(); }

// ReadBook reads these as t[3] to t[12], behind CustomerID, GID and CallReject. A change in this
// order must be made in those indexes as well.
const char* const kTextColumns = "Name, Email, HomePhone, Phone, Mobile, JuminID, Fax, Address, GreetingFile, Notes";

bool Rejected(const QString& flag)
{
    // The flag as the database has it: a number, or a truth value's text.
    bool number = false;
    // "-1" and "1" count as rejected and "0" does not. A text that is no number, such as "True",
    // is compared as a word, and an empty one is not rejected.
    const double value = flag.toDouble(&number);
    return number ? value != 0 : flag.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool ByName(const BookRow& a, const BookRow& b) { return a.key < b.key; }

// Every customer once (the query repeats a customer for each of its groups) and every group with
// its members' addresses, in name order; made on the read's own thread.
std::vector<AddrListRow> ReadBook(const vl::db::ConnectInfo& source)
{
    std::vector<BookRow> rows;
    vl::db::Database db;
    QString error;
    // Logs the reader's own error when it gave one, otherwise the database's last error, and
    // returns an empty list.
    auto failed = [&] {
        LogDatabaseError(QStringLiteral("CAddressBookDlg::FillList"), error.isEmpty() ? db.LastError() : error);
        return std::vector<AddrListRow>();
    };
    if (!db.Open(source))
        return failed();
    QSet<qint64> listed;
    QHash<qint64, QStringList> members;
    bool any = false;
    const bool read = vl::db::ReadTextRows(
        source, db, {QStringLiteral("CustomerID, GID, CallReject, ") + QLatin1String(kTextColumns), QStringLiteral("QryAddrList"), {}, {}},
        [&](const QStringList& t) {
            // CustomerID, GID, CallReject, then the texts
            any = true;
            const qint64 id = t[0].toLongLong();
            const QString& name = t[3];
            // The member is noted before the duplicate test, because each repeated row carries
            // another group. Customer 7 in groups 2 and 5 comes twice: its name goes to both
            // groups, but it is listed once.
            if (!t[1].isEmpty())
                members[t[1].toLongLong()] << name;
            // Customer 1 gets no row of its own, though its name still counts among the members of
            // its groups.
            if (id == 1 || listed.contains(id))
                return;
            listed.insert(id);
            // The texts stand in the order of the column enum. A rejected customer has the single
            // character U+0001 in the reject column, which OnEdit turns back into the number 1;
            // for others the column is empty.
            rows.push_back({NameKey(name),
                            {name, t[4], t[5], t[6], t[7], QStringLiteral("U"), QString::number(id), t[8], t[9], t[10], t[11],
                             Rejected(t[2]) ? QString(QChar(ushort(TRUE))) : QString(), t[12]},
                            FALSE});
        },
        &error);
    if (!read)
        return failed();
    // With no customer rows at all the groups are not read either, and the list stays empty.
    if (!any)
        return {};
    // A failure here is logged, and the customers already read are still listed.
    if (!db.Select(QStringLiteral("SELECT GroupID, Name FROM \"Group\""), {}, [&](const QSqlQuery& q) {
            const QString name = q.value(1).toString();
            if (name == QLatin1String("[Noname]"))
                return true;
            const qint64 id = q.value(0).toLongLong();
            // Starts with an empty text for each column, so the assignments by column number stay
            // in range.
            QStringList texts(CAddressBookDlg::kColumns);
            texts[CAddressBookDlg::kName] = name;
            // For a group the e-mail column holds its members' names joined by ';'. OnMail passes
            // this text on.
            texts[CAddressBookDlg::kEmail] = members.value(id).join(QLatin1Char(';'));
            texts[CAddressBookDlg::kKind] = QStringLiteral("G");
            texts[CAddressBookDlg::kId] = QString::number(id);
            rows.push_back({NameKey(name), texts, TRUE});
            return true;
        }))
        LogDatabaseError(QStringLiteral("CAddressBookDlg::FillList"), db.LastError());
    // Uses the same key as SetListItem and OnFindByName, which rely on this order. The sort is
    // stable, so a customer stays before a group of the same name.
    std::stable_sort(rows.begin(), rows.end(), ByName);
    std::vector<AddrListRow> out;
    out.reserve(rows.size());
    for (BookRow& r : rows)
        out.push_back({std::move(r.texts), r.group ? 1 : 0});
    return out;
}

}   // namespace

void CAddressBookDlg::FillList(std::function<void()> then)
{
    // An office's address book is read on a thread of its own and listed a block at a time, so
    // the window keeps answering. The rows come ordered, so the list never sorts row by row.
    // Callers empty the list first.
    StopFill();
    // Fetched here and copied into the reading function, which may run on another thread after
    // this call has returned.
    const vl::db::ConnectInfo source = ::GetDefaultConnect();
    const bool small = CListFill::FewRows(source, QStringLiteral("SELECT COUNT(*) FROM Customer"), s_nInPlaceRows);
    m_fill = std::make_unique<CListFill>(
        m_pList->Model(), [source] { return ReadBook(source); }, small);
    m_fill->Then([this] {
        // A text that sorted after all rows listed so far is searched once more now that the rows
        // are complete. The flag is cleared afterwards, because OnFindByName may set it again if
        // IsFilling still answers true at this point.
        if (m_bFindPending)
            OnFindByName();
        m_bFindPending = false;
        FitColumns();
    });
    if (then)
        m_fill->Then(std::move(then));
}

bool CAddressBookDlg::IsFilling() const { return m_fill && !m_fill->IsDone(); }

void CAddressBookDlg::FinishFill()
{
    if (m_fill)
        m_fill->Finish();
}

void CAddressBookDlg::StopFill()
{
    m_fill.reset();
    m_bFindPending = false;
}

// Inserting ignores the item asked for and returns the row where the entry went; the caller must
// use that row for its further columns. Without insert one text is replaced in place and the icon
// argument has no effect. Setting a name that way moves no row.
int CAddressBookDlg::SetListItem(int item, int column, const QString& text, BOOL groupIcon, BOOL insert)
{
    if (insert) {
        FinishFill();   // the new row's place is among all rows
        // The list is kept in name order: a new row goes after the rows that sort before or
        // with it, wherever the caller asked.
        const QString key = NameKey(text);
        // Finds the first row whose name sorts after the new one. With "Anna", "bob", "Bob",
        // "Carl" and a new "BOB", row 2 is not greater, so low becomes 3; "Carl" is greater, so
        // the new row goes to 3.
        int low = 0, high = m_pList->RowCount();
        while (low < high) {
            const int mid = (low + high) / 2;
            if (key < NameKey(m_pList->Text(mid, kName)))
                high = mid;
            else
                low = mid + 1;
        }
        m_pList->Model()->Insert(low, {{text}, groupIcon ? 1 : 0});
        return low;
    }
    m_pList->Model()->SetText(item, column, text);
    return item;
}

// The editor calls this when it closes with OK, so that no old record is left for the next editor
// to start from.
void CAddressBookDlg::ClearRecord()
{
    m_strRecId.clear();
    m_strRecName.clear();
    m_strRecPhone.clear();
    m_strRecMobile.clear();
    m_strRecAddress.clear();
    m_strRecHomePhone.clear();
    m_strRecEmail.clear();
    m_strRecJuminID.clear();
    m_strRecFax.clear();
    m_strRecGreetingFile.clear();
    m_nRecCallReject = 0;
    m_strRecNotes.clear();
}

int CAddressBookDlg::MarkedRow() const { return m_pList->CurrentRow(); }

QString CAddressBookDlg::MarkedText(int column) const
{
    const int row = MarkedRow();
    return row < 0 ? QString() : m_pList->Text(row, column);
}

void CAddressBookDlg::OnFindByName()
{
    // The first row in name order whose name begins with the text: the rows are kept in that
    // order, so it is found by halving, not by reading every row.
    // The rows listed so far are the first of that order: a row found among them is the one,
    // and a text beyond them is looked for again as more rows come.
    const QString key = NameKey(m_pFind->text());
    m_bFindPending = false;
    const int count = m_pList->RowCount();
    int low = 0, high = count;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (NameKey(m_pList->Text(mid, kName)) < key)
            low = mid + 1;
        else
            high = mid;
    }
    if (low < count && NameKey(m_pList->Text(low, kName)).startsWith(key))
        m_pList->SelectOnly(low);
    else if (low == count && IsFilling())
        m_bFindPending = true;
}

void CAddressBookDlg::OnSelectionChanged()
{
    if (MarkedRow() < 0)
        return;
    m_strKind = MarkedText(kKind);
    m_nSelId = MarkedText(kId).toInt();
    m_strSelName = MarkedText(kName);
    if (m_strSelName.isEmpty() || !m_pCustomerSet)
        return;
    // The set is used again for each selection, so it is closed before its filter changes and then
    // opened for the new key.
    m_pCustomerSet->Close();
    m_pCustomerSet->m_strFilter = QStringLiteral("CustomerID = %1").arg(m_nSelId);
    m_pCustomerSet->m_params.clear();
    const bool found = m_pCustomerSet->Open() && !m_pCustomerSet->IsEOF();
    m_pNumber->clear();
    // A group's key may equal a customer's; its number columns are empty all the same.
    if (!found)
        return;
    const struct {
        unsigned label;
        int column;
    } numbers[] = {{IDS_FIELD_PHONE, kPhone}, {IDS_FIELD_HOME_PHONE, kHomePhone}, {IDS_FIELD_MOBILE, kMobile}};
    // The items are sorted by their label, so the number preset below depends on the label texts
    // of the language in use. Columns without a number add no item.
    for (const auto& n : numbers)
        if (!MarkedText(n.column).isEmpty())
            AddSorted(m_pNumber, LoadString(n.label) + QLatin1Char(' ') + MarkedText(n.column));
    if (m_pNumber->count() > 0)
        m_pNumber->setCurrentIndex(0);
}

void CAddressBookDlg::OnDial()
{
    if (g_env.m_line.nLineState != LINE_IDLE)
        return;
    // Leaving the idle state at once makes a second press of the button return above.
    g_env.m_line.nLineState = LINE_DIAL;
    QString number = DialableDigits(m_pNumber->currentText());
    // The host gets the number without its prefix. With prefix "9" and "Mobile 010-1234" it gets
    // "0101234", while "90101234" is dialled unless the test below leaves the prefix out.
    if (m_pHost)
        m_pHost->AddDialNumber(number);
    if (!(g_env.m_line.m_chStatusI == 'I' && theApp.m_fIButton))
        number.prepend(m_pPrefix->currentText());
    // The line's fields are filled before the message is posted, so they are in place when the
    // call thread handles it.
    g_env.m_line.strDialNumber = number;
    g_env.m_line.strDialName = MarkedText(kName);
    g_env.m_line.strDialJuminID = MarkedText(kJuminId);
    vl::PostThreadMessage(theApp.m_nCallThreadId, TM_CALL_DIAL, WPARAM(reinterpret_cast<quintptr>(this)), 0);
}

void CAddressBookDlg::OnDelete()
{
    const std::vector<int> rows = m_pList->SelectedRows();
    if (rows.empty()) {
        ShowMessageBox(LoadString(IDS_NO_ITEM_SELECTED), MB_OK);
        return;
    }
    if (ShowMessageBox(LoadString(IDS_ASK_DELETE_ENTRY), MB_OKCANCEL) != IDOK)
        return;
    // Goes from the last row up, so that removing a row does not shift the ones still to do: with
    // rows 2 and 5 selected, 5 goes first and 2 keeps its number.
    for (auto i = rows.rbegin(); i != rows.rend(); ++i) {
        const int row = *i;
        m_strKind = m_pList->Text(row, kKind);
        const int key = m_pList->Text(row, kId).toInt();
        const bool customer = m_strKind == QLatin1String("U");
        // The links between customers and groups go before the record itself. Deleting a group
        // removes its links but not the customers in it.
        ExecuteDirectSQL(QStringLiteral("CAddressBookDlg::OnDelete"),
                         customer ? QStringLiteral("DELETE FROM GroupInfo WHERE CustomerID = %1").arg(key)
                                  : QStringLiteral("DELETE FROM GroupInfo WHERE GroupID = %1").arg(key));
        // Both kinds of record share the steps below through the base class; the cast gives the
        // two choices one common type.
        vl::db::RecordSet& set = customer ? static_cast<vl::db::RecordSet&>(m_delCustomerSet) : m_delGroupSet;
        set.Close();
        set.m_strFilter = QStringLiteral("%1 = %2").arg(customer ? QStringLiteral("CustomerID") : QStringLiteral("GroupID")).arg(key);
        set.m_params.clear();
        if (!set.Open() || set.IsEOF())
            continue;
        if (!set.Requery())
            break;
        if (set.GetRecordCount() == 0)
            return;
        set.MoveFirst();
        if (!set.Delete()) {
            WriteLog(theApp.m_strAppPath.get(), QStringLiteral("CAddressBookDlg::OnDelete: ") + set.GetLastError());
            ShowMessageBox(QStringLiteral("DB Deletion Error"), MB_OK);
        }
        set.Close();
        m_pList->Model()->Remove(row);
    }
}

// The editor lives for this call alone. It reports back through m_bChanged and by adding rows with
// SetListItem. Being virtual, this can be replaced by a derived class.
int CAddressBookDlg::RunEditor(int mode, BOOL newEntry)
{
    CAddressEditDlg editor(this, mode);
    editor.m_bNewEntry = newEntry;
    return editor.DoModal();
}

void CAddressBookDlg::OnNew()
{
    m_bChanged = FALSE;
    // A new customer is put into the list by the editor's customer page without setting
    // m_bChanged, so that alone does not cause the book to be read again.
    if (RunEditor(4, TRUE) == IDOK && m_bChanged) {
        m_pList->Model()->Clear();
        FillList();
    }
}

void CAddressBookDlg::OnEdit()
{
    const int index = MarkedRow();
    // The mark can stay on a row that is no longer selected, so both are tested.
    if (m_pList->SelectedRows().empty() || index < 0) {
        ShowMessageBox(LoadString(IDS_NO_ITEM_SELECTED), MB_OK);
        return;
    }
    // The editor's pages start from these copies, so all of them must be set before RunEditor.
    m_strRecId = MarkedText(kId);
    m_strRecName = MarkedText(kName);
    m_strRecPhone = MarkedText(kPhone);
    m_strRecMobile = MarkedText(kMobile);
    m_strRecAddress = MarkedText(kAddress);
    m_strRecHomePhone = MarkedText(kHomePhone);
    m_strRecEmail = MarkedText(kEmail);
    m_strRecJuminID = MarkedText(kJuminId);
    m_strRecFax = MarkedText(kFax);
    m_strRecGreetingFile = MarkedText(kGreeting);
    const QString reject = MarkedText(kReject);
    m_nRecCallReject = reject.isEmpty() ? 0 : reject.at(0).unicode();
    m_strRecNotes = MarkedText(kNotes);
    m_bChanged = FALSE;
    if (RunEditor(5, FALSE) == IDOK && m_bChanged) {
        m_pList->Model()->Clear();
        // Runs when the refill is complete, since the row need not be there before that.
        FillList([this, index] { m_pList->SelectOnly(index); });
    }
}

void CAddressBookDlg::OnMail()
{
    if (m_pList->SelectedRows().empty() || MarkedRow() < 0) {
        ShowMessageBox(LoadString(IDS_NO_ITEM_SELECTED), MB_OK);
        return;
    }
    // For a group this is the list of member names, so a group without members ends here as well.
    if (MarkedText(kEmail).isEmpty()) {
        ShowMessageBox(theApp.m_nLanguage == 18 ? QStringLiteral("E-Mail이 없는 항목입니다.")
                                                : QStringLiteral("No E-Mail Address"),
                       MB_OK);
        return;
    }
    MailSheetRunner runner;
    {
        // The runner is copied under the lock and called after its release, so a runner that sets
        // another one does not block on the mutex.
        std::lock_guard<std::mutex> lock(g_runnerLock);
        runner = g_mailRunner;
    }
    if (runner)
        runner(m_strKind, m_strSelName, MarkedText(kEmail));
}

// The handle is passed as decimal text. The import program sends its completion command to it,
// which comes back through the endpoint's handler to OnImportDone.
void CAddressBookDlg::OnImportAddresses() { StartAddressImport(QString::number(ImportHandle())); }

void CAddressBookDlg::OnImportDone()
{
    // The import program may still be closing its database.
    Sleep(500);
    m_pList->Model()->Clear();
    FillList();
}
