/*
 * Builds two tabs of the record editor: one edits a single group's name, notes, greeting and
 * reject flag, the other moves customers in and out of groups. A save on the group page sets the
 * editor's m_bReloadMembers, and the membership page rereads its groups and boxes on that flag
 * when it is next shown. The membership boxes are filled by numbered reads that may finish later
 * on another thread, so a result counts only while its number is still the one its box waits for.
 * Moving customers first waits for both boxes, then runs one SQL statement per customer and
 * changes the boxes only after it succeeded. Both pages tell the address book of changes through
 * its m_bChanged, except that a new group is put straight into the book's list.
 */
#include "addrbook/AddrBookLink.h"
#include "addrbook/AddressBookDlg.h"
#include "addrbook/AddrListModel.h"
#include "addrbook/AddressEditDlg.h"
#include "addrbook/ListFill.h"
#include "addrbook/RecipientsDlg.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/DataSet.h"
#include "platform/db/BackgroundRead.h"
#include "platform/db/Database.h"
#include "platform/db/TextRows.h"
#include "mainwnd/RecorderDlg.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

using vl::strings::LoadString;

namespace {

// The object name is the control's number as text. Auto-default is off so that Enter on a focused
// button isn't taken as a click but climbs to the page's own keyPressEvent.
QPushButton* AddButton(QWidget* page, QHBoxLayout* row, int id, const QString& text)
{
    auto* b = new QPushButton(text, page);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// The key is set before the item joins the box, so a sorted box places it once and sees no later
// change of it. HoldsCustomer and Move read the key back from Qt::UserRole.
QListWidgetItem* AddEntry(QListWidget* box, const QString& name, LONG id)
{
    auto* item = new QListWidgetItem(name);
    item->setData(Qt::UserRole, qlonglong(id));
    box->addItem(item);
    return item;
}

// The customers of one box, in the box's order. The box orders by text as QString compares;
// entries of one name stand as one-at-a-time insertion puts them, the later before the earlier.
struct BoxCustomers {
    // names[i] and ids[i] belong to the same customer; ListCustomers relies on both having the
    // same length and order.
    QStringList names;
    std::vector<LONG> ids;
    QString error;
    bool failed = false;
};

// Reads the customers of `condition` (CustomerID and Name) through the bulk reader and orders
// them; runs on any thread, with a connection of the thread's own.
BoxCustomers ReadCustomers(const vl::db::ConnectInfo& source, const QString& condition)
{
    std::vector<std::pair<QString, LONG>> customers;
    BoxCustomers out;
    vl::db::Database db;
    // The callback gets the columns in the order asked for, so t[0] is CustomerID and t[1] is
    // Name. ReadTextRows isn't reached when Open fails, which leaves out.error empty and the
    // message to be taken from the connection below.
    const bool read = db.Open(source) &&
        vl::db::ReadTextRows(
                          source, db, {QStringLiteral("CustomerID, Name"), QStringLiteral("Customer"), condition, {}},
                          [&](const QStringList& t) { customers.emplace_back(t[1], LONG(t[0].toLongLong())); }, &out.error);
    if (!read) {
        out.failed = true;
        if (out.error.isEmpty())
            out.error = db.LastError();
    }
    // Reversing first and then sorting stably puts the later of two equal names in front. Rows
    // (Kim, 5), (Lee, 7), (Kim, 9) become (Kim, 9), (Lee, 7), (Kim, 5) and sort to Kim 9, Kim 5,
    // Lee 7. An unstable sort would lose that order.
    std::reverse(customers.begin(), customers.end());
    std::stable_sort(customers.begin(), customers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.names.reserve(qsizetype(customers.size()));
    out.ids.reserve(customers.size());
    for (auto& c : customers) {
        out.names << std::move(c.first);
        out.ids.push_back(c.second);
    }
    return out;
}

// Puts read customers into a sorted box in one insertion: placing each in the sorted box one at
// a time, or sorting the box's items, costs seconds for an office's customers.
void ListCustomers(QListWidget* box, const BoxCustomers& customers)
{
    box->clear();
    // Sorting must be off before the names go in: the loop below pairs item i with ids[i], which
    // holds only while the box keeps the order it was given.
    box->setSortingEnabled(false);
    box->addItems(customers.names);
    {
        // The keys are no text of the box: its view need not hear of them.
        const QSignalBlocker quiet(box->model());
        for (int i = 0; i < box->count(); ++i)
            box->item(i)->setData(Qt::UserRole, qlonglong(customers.ids[size_t(i)]));
    }
    box->setSortingEnabled(true);   // what is added later takes its place
}

// Compares keys, not names, since two customers may share a name. It walks the whole box, so its
// cost grows with the box for every customer moved.
bool HoldsCustomer(const QListWidget* box, qlonglong id)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->item(i)->data(Qt::UserRole).toLongLong() == id)
            return true;
    return false;
}

}   // namespace

// ---- CGroupPage

CGroupPage::CGroupPage(CAddressEditDlg* editor, CAddressBookDlg* book) : QWidget(editor), m_pEditor(editor), m_pBook(book)
{
    setObjectName(QString::number(IDD));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_pGroups = new QComboBox(this);
    m_pGroups->setObjectName(QString::number(IDC_GROUPS));
    m_pGroups->hide();
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QString::number(IDC_NAME));
    form->addRow(DialogText(IDD, LabelId(IDC_NAME)), m_pName);
    m_pGreeting = new QLineEdit(this);
    m_pGreeting->setObjectName(QString::number(IDC_GREETING));
    form->addRow(DialogText(IDD, LabelId(IDC_GREETING)), m_pGreeting);
    m_pReject = new QCheckBox(DialogText(IDD, IDC_REJECT), this);
    m_pReject->setObjectName(QString::number(IDC_REJECT));
    form->addRow(QString(), m_pReject);
    m_pNotes = new QLineEdit(this);
    m_pNotes->setObjectName(QString::number(IDC_NOTES));
    // Typing stops at 200 characters here, whereas the name has no such limit on its control and
    // is checked in Save instead.
    m_pNotes->setMaxLength(200);
    form->addRow(DialogText(IDD, LabelId(IDC_NOTES)), m_pNotes);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    m_pRecord = AddButton(this, buttons, IDC_RECORD, DialogText(IDD, IDC_RECORD));
    m_pClear = AddButton(this, buttons, IDC_CLEAR, DialogText(IDD, IDC_CLEAR));
    m_pSave = AddButton(this, buttons, IDC_SAVE, DialogText(IDD, IDC_SAVE));
    m_pClear->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    m_pSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    // textEdited and clicked fire for the user's actions only, not for setText or setChecked.
    // LoadGroup can therefore fill the controls without enabling the save button; code that
    // changes a control on the user's behalf has to enable it itself, as OnGreetingFile does.
    for (QLineEdit* e : {m_pName, m_pGreeting, m_pNotes})
        connect(e, &QLineEdit::textEdited, this, [this] { m_pSave->setEnabled(true); });
    connect(m_pReject, &QCheckBox::clicked, this, [this] { m_pSave->setEnabled(true); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(true); });
    connect(m_pClear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_pRecord, &QPushButton::clicked, this, [this] { OnGreetingFile(); });

    m_set.RequeryAll();
}

CGroupPage::~CGroupPage() { m_set.Close(); }

// Copies the group's fields into the page's members before the set is queried again, then fills
// the controls from those members. When the key isn't found, the members keep what they held and
// the controls show that.
void CGroupPage::LoadGroup(LONG id)
{
    if (m_set.FindById(id)) {
        m_strName = m_set.m_Name;
        m_pGroups->setEditText(m_strName);
        m_strNotes = m_set.m_Notes;
        m_strGreetingFile = m_set.m_GreetingFile;
        m_strBellFile = m_set.m_BellFile;
        m_bCallReject = m_set.m_CallReject;
    }
    m_set.m_strFilter.clear();
    m_set.RequeryAll();
    m_pName->setText(m_strName);
    m_pNotes->setText(m_strNotes);
    m_pGreeting->setText(m_strGreetingFile);
    m_pReject->setChecked(m_bCallReject);
}

// Lists every group's name and key in the hidden box, which OnSave later searches for duplicates,
// and then loads the group selected in the address book. In kNew mode the loaded values are wiped
// again by OnClear.
BOOL CGroupPage::OnInitDialog()
{
    m_pGroups->clear();
    m_set.RequeryAll();
    for (m_set.MoveFirst(); m_set.IsOpen() && !m_set.IsEOF(); m_set.MoveNext())
        m_pGroups->addItem(m_set.m_Name, qlonglong(m_set.m_GroupID));
    LoadGroup(m_pBook->m_nSelId);
    if (m_pEditor->m_nMode == CAddressEditDlg::kEdit)
        m_pClear->hide();
    m_nCurSel = 0;
    if (m_pEditor->m_nMode == CAddressEditDlg::kNew)
        OnClear();
    // Has to come after OnClear, which enables the save button; a freshly opened page has nothing
    // to store yet.
    m_pSave->setEnabled(false);
    return TRUE;
}

void CGroupPage::OnClear()
{
    m_strName.clear();
    m_strNotes.clear();
    m_strGreetingFile.clear();
    // The ring file has no control on this page, so it must be cleared here by hand or a new group
    // would inherit the one of the group loaded before.
    m_strBellFile.clear();
    m_bCallReject = FALSE;
    m_pName->clear();
    m_pNotes->clear();
    m_pGreeting->clear();
    m_pReject->setChecked(false);
    m_pClear->setEnabled(true);
    m_pSave->setEnabled(true);
    m_pName->setFocus();
    m_bNew = TRUE;
}

// Checks the name, stores through Save and leaves the save button enabled when storing failed, so
// that the user can try again.
void CGroupPage::OnSave(bool byButton)
{
    (void)byButton;
    // The editor's flag decides at each save between adding and editing, whatever value OnClear
    // left in m_bNew.
    m_bNew = m_pEditor->m_bNewEntry;
    const QString name = m_pName->text();
    if (name.isEmpty()) {
        ShowMessageById(IDS_NO_GROUP_NAME);
        return;
    }
    // Only a new group is compared, because an edited one would meet its own entry in the list.
    // Case is ignored: with "Sales" listed, "SALES" is refused.
    if (m_bNew) {
        for (int i = 0; i < m_pGroups->count(); ++i) {
            if (QString::compare(m_pGroups->itemText(i), name, Qt::CaseInsensitive) == 0) {
                ShowMessageById(IDS_GROUP_NAME_EXISTS);
                return;
            }
        }
    }
    const bool ok = Save();
    m_pSave->setEnabled(!ok);
    m_pClear->setEnabled(true);
}

// Stores the controls as a new record or into the selected one, depending on m_bNew, which OnSave
// sets beforehand. The flags and notifications for the other windows come after a successful
// Update only; each failure returns before them.
bool CGroupPage::Save()
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two. A name of
    // exactly 40 passes, 41 is refused before anything is copied or written.
    if (m_pName->text().size() > 40) {
        ShowMessageBox(QStringLiteral("Enter no more than 40 characters."), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_strName = m_pName->text();
    m_strNotes = m_pNotes->text();
    m_strGreetingFile = m_pGreeting->text();
    m_bCallReject = m_pReject->isChecked();
    const bool adding = m_bNew;
    // An edit needs the record to be found by the address book's selected key before Edit is
    // called; if it is no longer there, the && stops and the error path below runs.
    bool ok = adding ? m_set.AddNew() : (m_set.FindById(m_pBook->m_nSelId) && m_set.Edit());
    if (ok) {
        m_set.m_Name = m_strName;
        m_set.m_Notes = m_strNotes;
        m_set.m_GreetingFile = m_strGreetingFile;
        // Written from the value LoadGroup kept, so that editing a group doesn't lose a ring file
        // this page never shows.
        m_set.m_BellFile = m_strBellFile;
        // File names are stored without blanks.
        m_set.m_GreetingFile.remove(QLatin1Char(' '));
        // Only the stored fields lose their blanks, "hello 1.wav" becoming "hello1.wav"; the
        // page's members and the greeting control keep the text as entered.
        m_set.m_BellFile.remove(QLatin1Char(' '));
        m_set.m_CallReject = m_bCallReject;
        ok = m_set.Update();
        if (!ok)
            m_set.CancelUpdate();
    }
    if (!ok) {
        const QString error = m_set.GetLastError();
        WriteLog(theApp.m_strAppPath.get(), QStringLiteral("CGroupPage::Save: ") + error);
        ShowMessageBox(error.isEmpty() ? QStringLiteral("DB Error") : error, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // An edit marks the book as changed; an added group gets its row in the book's list further
    // down instead.
    if (!adding)
        m_pBook->m_bChanged = TRUE;
    m_pEditor->m_bReloadMembers = TRUE;
    NotifyAddrBookChanged(kAddrBookGroupChanged);
    if (!adding) {
        m_set.RequeryAll();
        return true;
    }
    // The new record's key is taken before the set is moved. It goes into the hidden box, so that
    // a second group of this name is refused without a reload, and into the book's new row.
    const LONG id = LONG(m_set.GetLastInsertId().toLongLong());
    m_set.MoveLast();
    m_pGroups->addItem(m_strName, qlonglong(id));
    m_nCurSel = m_pGroups->count() - 1;
    m_pGroups->setCurrentIndex(m_nCurSel);
    // The row count as index means one past the last row. The row that comes back, not the count,
    // is used for the remaining columns, so all four values land in the same row.
    const int row = m_pBook->SetListItem(m_pBook->m_pList->RowCount(), CAddressBookDlg::kName, m_strName, TRUE, TRUE);
    m_pBook->SetListItem(row, CAddressBookDlg::kEmail, QString(), TRUE, FALSE);
    m_pBook->SetListItem(row, CAddressBookDlg::kKind, QStringLiteral("G"), TRUE, FALSE);
    m_pBook->SetListItem(row, CAddressBookDlg::kId, QString::number(id), TRUE, FALSE);
    return true;
}

void CGroupPage::OnGreetingFile()
{
    QString file = m_pGreeting->text();
    auto* dlg = new CRecorderDlg(nullptr);
    dlg->SetFileName(file);
    dlg->m_bAllowRecord = TRUE;
    // Anything but IDOK leaves the greeting text and the save button as they were. The chosen name
    // is read before the dialog is deleted.
    if (dlg->DoModal() == IDOK) {
        m_pGreeting->setText(dlg->GetFileName());
        m_pSave->setEnabled(true);
    }
    delete dlg;
}

void CGroupPage::keyPressEvent(QKeyEvent* event)
{
    // Enter saves and isn't passed on. Handed to the base class it would climb to the dialog,
    // where QDialog answers Enter by pressing its default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnSave(false);
        return;
    }
    if (event->key() == Qt::Key_Delete)
        m_pSave->setEnabled(true);
    QWidget::keyPressEvent(event);
}

// ---- CCustomerGroupPage

CCustomerGroupPage::CCustomerGroupPage(CAddressEditDlg* editor, CAddressBookDlg* book)
    : QWidget(editor), m_pEditor(editor), m_pBook(book)
{
    setObjectName(QString::number(IDD));
    auto* grid = new QGridLayout(this);
    m_pGroupList = new QTreeWidget(this);
    m_pGroupList->setObjectName(QString::number(IDC_GROUP_LIST));
    m_pUngrouped = new QListWidget(this);
    m_pUngrouped->setObjectName(QString::number(IDC_UNGROUPED));
    m_pMembers = new QListWidget(this);
    m_pMembers->setObjectName(QString::number(IDC_MEMBERS));
    // Sorting lets AddEntry drop a moved customer into its place by name, and extended selection
    // lets one press of a button move several rows.
    for (QListWidget* box : {m_pUngrouped, m_pMembers}) {
        box->setSortingEnabled(true);
        box->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    m_pAdd = new QPushButton(QStringLiteral(">"), this);
    m_pAdd->setObjectName(QString::number(IDC_ADD));
    m_pRemove = new QPushButton(QStringLiteral("<"), this);
    m_pRemove->setObjectName(QString::number(IDC_REMOVE));
    m_pAdd->setAutoDefault(false);
    m_pRemove->setAutoDefault(false);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_GROUP_LIST)), this), 0, 0, 1, 3);
    grid->addWidget(m_pGroupList, 1, 0, 1, 3);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_UNGROUPED)), this), 2, 0);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_MEMBERS)), this), 2, 2);
    grid->addWidget(m_pUngrouped, 3, 0, 2, 1);
    grid->addWidget(m_pAdd, 3, 1);
    grid->addWidget(m_pRemove, 4, 1);
    grid->addWidget(m_pMembers, 3, 2, 2, 1);

    connect(m_pAdd, &QPushButton::clicked, this, [this] { OnAddMembers(); });
    connect(m_pRemove, &QPushButton::clicked, this, [this] { OnRemoveMembers(); });
    connect(m_pGroupList, &QTreeWidget::currentItemChanged, this, [this] { OnGroupChanged(); });
}

BOOL CCustomerGroupPage::OnInitDialog()
{
    m_pGroupList->setColumnCount(5);
    m_pGroupList->setHeaderLabels({LoadString(IDS_FIELD_GROUP_NAME), LoadString(IDS_GROUP_COL_REJECT), LoadString(IDS_GROUP_COL_DESCRIPTION), LoadString(IDS_GROUP_COL_GREETING), LoadString(IDS_GROUP_COL_RING)});
    // A width of 0 marks a column as hidden, so only name and notes are shown. For the others the
    // larger value wins: with 100 set and a heading that needs 130, the column gets 130.
    const int widths[] = {100, 0, 500, 0, 0};
    for (int i = 0; i < 5; ++i) {
        // Never narrower than its heading, which is longer in some languages.
        m_pGroupList->setColumnWidth(i, widths[i] ? std::max(widths[i], m_pGroupList->header()->sectionSizeHint(i)) : 0);
        m_pGroupList->setColumnHidden(i, widths[i] == 0);
    }
    m_pGroupList->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    m_pGroupList->setRootIsDecorated(false);
    m_pGroupList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pGroupList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pGroupList->setStyleSheet(QStringLiteral("QTreeWidget { background: rgb(220, 220, 220); }"));
    FillGroups();
    if (m_pGroupList->topLevelItemCount() > 0) {
        m_pGroupList->setCurrentItem(m_pGroupList->topLevelItem(0));
        m_pGroupList->scrollToItem(m_pGroupList->topLevelItem(0));
        FillMembers(0);
    }
    // Passed along as a callback because the box may still be empty when FillUngrouped returns;
    // the first row can be chosen only once the customers have been listed.
    FillUngrouped([this] {
        if (m_pUngrouped->count() > 0)
            m_pUngrouped->setCurrentRow(0);
    });
    UpdateButtons();
    return TRUE;
}

void CCustomerGroupPage::FillGroups()
{
    // Clearing the list changes its current item, and without the block that would reach
    // OnGroupChanged and start reading members in the middle of the refill. Callers therefore have
    // to refill the boxes themselves.
    const QSignalBlocker block(m_pGroupList);
    m_pGroupList->clear();
    CGroupSet set;
    set.RequeryAll();
    for (set.MoveFirst(); set.IsOpen() && !set.IsEOF(); set.MoveNext()) {
        // The group stored under this name is left out of the list, so members can't be moved into
        // or out of it here.
        if (set.m_Name == QLatin1String("[Noname]"))
            continue;
        auto* item = new QTreeWidgetItem(m_pGroupList);
        item->setText(0, set.m_Name);
        item->setTextAlignment(0, Qt::AlignCenter);
        item->setText(2, set.m_Notes);
        // The group's key travels on column 0. FillMembers, Move and OnSetActive take it from
        // there, never from the row number.
        item->setData(0, Qt::UserRole, qlonglong(set.m_GroupID));
    }
    set.Close();
}

// Without groups the box stays empty and `then` isn't called. Setting the awaited number to 0
// makes a read still under way drop its result when it comes.
void CCustomerGroupPage::FillUngrouped(std::function<void()> then)
{
    if (m_pGroupList->topLevelItemCount() == 0) {
        m_nUngroupedFill = 0;
        m_pUngrouped->clear();
        ShowFilling();
        return;
    }
    // The count covers all customers, not just those without a group, so it can only overstate the
    // rows. With 5000 customers and 3 of them ungrouped, the read still goes to the background.
    Fill(m_pUngrouped, QStringLiteral("customerid not in (select customerid from groupinfo)"), QStringLiteral("SELECT COUNT(*) FROM Customer"),
         std::move(then));
}

void CCustomerGroupPage::FillMembers(int row)
{
    const int rows = m_pGroupList->topLevelItemCount();
    if (rows == 0) {
        m_nMembersFill = 0;
        m_pMembers->clear();
        ShowFilling();
        return;
    }
    // A row number from before the groups were reread may lie past the end; row 4 of a list now
    // holding 3 groups falls back to row 0.
    if (row >= rows)
        row = 0;
    const LONG group = LONG(m_pGroupList->topLevelItem(row)->data(0, Qt::UserRole).toLongLong());
    Fill(m_pMembers, QStringLiteral("customerid in (select customerid from groupinfo where groupid = %1)").arg(group),
         QStringLiteral("SELECT COUNT(*) FROM GroupInfo WHERE GroupID = %1").arg(group), {});
}

// An office's customers are read on a thread of their own under the wait cursor, so the page
// keeps answering; a few are read in place. A box refilled before its read came drops that read.
void CCustomerGroupPage::Fill(QListWidget* box, const QString& condition, const QString& countSql, std::function<void()> then)
{
    box->clear();
    // The connection data is fetched here and captured by value with the condition, so the reading
    // thread uses nothing that belongs to the page.
    const vl::db::ConnectInfo source = ::GetDefaultConnect();
    const bool small = CListFill::FewRows(source, countSql, s_nInPlaceRows);
    std::function<BoxCustomers()> read =
        CListFill::HeldApart<BoxCustomers>([source, condition] { return ReadCustomers(source, condition); }, small);
    // Numbers only rise, so a newer fill of the same box outdates the older one. If read 7 is
    // under way and another group is chosen, the box waits for 8; when 7 arrives it is removed
    // from m_reads and its customers are ignored.
    const int id = ++m_nLastFill;
    PendingFill(box) = id;
    ShowFilling();
    auto handle = vl::db::BackgroundRead::Start<BoxCustomers>(
        this, std::move(read),
        [this, box, id, then = std::move(then)](BoxCustomers& customers) {
            // Taking the entry out of the map, not erasing it, keeps the read's handle alive until
            // this function returns, on every path out of it.
            const auto finished = m_reads.extract(id);   // the read ends with this step
            if (PendingFill(box) != id)
                return;
            // Cleared before `then` and ShowFilling run, since both should see the box as filled.
            // ShowFilling comes last so that the buttons follow the final contents.
            PendingFill(box) = 0;
            if (customers.failed)
                LogDatabaseError(QStringLiteral("CCustomerGroupPage"), customers.error);
            ListCustomers(box, customers);
            if (then)
                then();
            ShowFilling();
        },
        small);
    // The plain pointer is taken before the handle moves into the map. The entry must be there
    // before the wait, because the result may be delivered during it and looks itself up in
    // m_reads by number.
    vl::db::BackgroundRead* started = handle.get();
    m_reads.emplace(id, std::move(handle));
    started->WaitBriefly(0);   // hands a read made in place over now
}

// Returns a reference so that callers can set the number as well as read it. Any box other than
// m_pUngrouped is taken for the members box.
int& CCustomerGroupPage::PendingFill(const QListWidget* box) { return box == m_pUngrouped ? m_nUngroupedFill : m_nMembersFill; }

bool CCustomerGroupPage::IsFilling() const { return m_nUngroupedFill != 0 || m_nMembersFill != 0; }

void CCustomerGroupPage::FinishFills()
{
    // Both numbers are copied into the list before the first wait, as delivery sets the members to
    // 0. The map is searched anew for each, because a delivered read has removed its own entry.
    for (const int id : {m_nUngroupedFill, m_nMembersFill}) {
        const auto read = m_reads.find(id);
        if (id != 0 && read != m_reads.end())
            read->second->WaitBriefly(-1);   // may end the read's handle
    }
}

// Qt keeps override cursors on a stack, so each one set must be restored exactly once. m_bCursor
// remembers whether this page has set one: two fills running together set it once, and it goes
// when the second ends.
void CCustomerGroupPage::ShowFilling()
{
    const bool filling = IsFilling();
    if (filling != m_bCursor) {
        if (filling)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
        m_bCursor = filling;
    }
    UpdateButtons();
}

CCustomerGroupPage::~CCustomerGroupPage()
{
    // Done here in the body, while the boxes and counters the reads refer to still exist. The wait
    // cursor is then taken back, as it belongs to the whole application and would outlast the
    // page.
    m_reads.clear();   // waits for the reads still running
    if (m_bCursor)
        QApplication::restoreOverrideCursor();
}

// The current item is null when the list has been emptied; the chosen group's number then stays as
// it was.
void CCustomerGroupPage::OnGroupChanged()
{
    QTreeWidgetItem* item = m_pGroupList->currentItem();
    if (!item)
        return;
    m_nCurGroup = m_pGroupList->indexOfTopLevelItem(item);
    FillMembers(m_nCurGroup);
}

void CCustomerGroupPage::OnSetActive()
{
    if (m_pEditor->m_bReloadMembers) {
        // The chosen group is found again by its key: the groups read anew may stand in another
        // order, or fewer of them (another desk deleted one).
        const QTreeWidgetItem* chosen = m_pGroupList->topLevelItem(m_nCurGroup);
        // The key is copied because FillGroups deletes the item it comes from. With keys 3, 8, 12
        // and 8 chosen, a new order of 8, 3, 12 gives row 0; a key that is gone also ends at row
        // 0.
        const QVariant key = chosen ? chosen->data(0, Qt::UserRole) : QVariant();
        FillGroups();
        m_nCurGroup = 0;
        for (int i = 0; i < m_pGroupList->topLevelItemCount(); ++i)
            if (m_pGroupList->topLevelItem(i)->data(0, Qt::UserRole) == key)
                m_nCurGroup = i;
        if (QTreeWidgetItem* row = m_pGroupList->topLevelItem(m_nCurGroup)) {
            // Signals are held back since the members are read explicitly below; otherwise the
            // change of row would start that same read a second time.
            const QSignalBlocker block(m_pGroupList);
            m_pGroupList->setCurrentItem(row);
        }
        FillUngrouped();
        FillMembers(m_nCurGroup);
        m_pEditor->m_bReloadMembers = FALSE;
    }
    UpdateButtons();
}

void CCustomerGroupPage::UpdateButtons()
{
    // A move waits for both boxes: it looks for the customer in the other one.
    const bool filled = !IsFilling();
    m_pAdd->setEnabled(filled && m_pUngrouped->count() > 0);
    m_pRemove->setEnabled(filled && m_pMembers->count() > 0);
}

// Moves the selected customers between the boxes for the group at m_nCurGroup, one INSERT or
// DELETE each. Both fills are finished first, so that the check for the customer in the target box
// sees its full contents.
void CCustomerGroupPage::Move(bool add)
{
    QListWidget* from = add ? m_pUngrouped : m_pMembers;
    QListWidget* to = add ? m_pMembers : m_pUngrouped;
    FinishFills();
    if (from->count() == 0)
        return;
    QTreeWidgetItem* groupRow = m_pGroupList->topLevelItem(m_nCurGroup);
    if (groupRow) {
        const LONG group = LONG(groupRow->data(0, Qt::UserRole).toLongLong());
        CCustomerGroupSet connection;   // a connection of its own for the statements
        // The selection is asked for again in each round because the moved item was deleted in the
        // last one. The inner loop takes the topmost selected row, so customers move in the order
        // shown.
        while (!from->selectedItems().isEmpty()) {
            QListWidgetItem* item = nullptr;
            for (int i = 0; i < from->count() && !item; ++i)
                if (from->item(i)->isSelected())
                    item = from->item(i);
            const qlonglong customer = item->data(Qt::UserRole).toLongLong();
            const QString sql = add ? QStringLiteral("INSERT INTO GroupInfo(GroupID, CustomerID) VALUES(%1, %2)").arg(group).arg(customer)
                                    : QStringLiteral("DELETE FROM GroupInfo WHERE GroupID = %1 and CustomerID = %2").arg(group).arg(customer);
            // The statement runs before either box changes. When it fails, this customer and the
            // rest of the selection stay where they are, while those already moved remain moved.
            if (!connection.ExecuteSQL(sql)) {
                LogDatabaseError(QStringLiteral("CCustomerGroupPage"), connection.GetLastError());
                break;
            }
            // The same customer is shown once; another customer of the same name is shown too.
            if (!HoldsCustomer(to, customer))
                AddEntry(to, item->text(), LONG(customer));
            // Deleting a QListWidgetItem also takes it out of its box. It has to come after
            // AddEntry, which still needs the item's text, and it is what lets the loop reach its
            // end.
            delete item;
        }
    }
    UpdateButtons();
    m_pBook->m_bChanged = TRUE;
}

void CCustomerGroupPage::OnAddMembers() { Move(true); }

void CCustomerGroupPage::OnRemoveMembers() { Move(false); }
