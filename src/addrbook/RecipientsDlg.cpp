#include "addrbook/RecipientsDlg.h"

#include "addrbook/AddrListModel.h"
#include "addrbook/ListFill.h"
#include "controls/HeaderStatic.h"
#include "core/Log.h"
#include "data/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/TextRows.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <vector>
#include <QStyle>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

using vl::strings::LoadString;

QIcon AddrBookIcon(int image)
{
    static const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_FileIcon, QStyle::SP_DirIcon,
                                                     QStyle::SP_FileDialogInfoView};
    // Made once and kept by the application (a list of an office's customers would load the
    // image once per row otherwise).
    const int i = image < 0 || image > 2 ? 2 : image;
    const QByteArray key = "vl_addrbook_icon" + QByteArray::number(i);
    const QVariant kept = qApp->property(key.constData());
    if (kept.isValid())
        return kept.value<QIcon>();
    const QIcon icon = QApplication::style()->standardIcon(pixmaps[i]);
    qApp->setProperty(key.constData(), QVariant::fromValue(icon));
    return icon;
}

// ---- CAddressCombo

CAddressCombo::CAddressCombo(QWidget* parent) : QComboBox(parent)
{
    // With NoInsert Qt adds no item of its own on Enter. Such an item would have no value or kind
    // and would shift the side arrays against the entries.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Typed keys go to the inner line edit, not to the combo box, so they have to be caught there.
    lineEdit()->installEventFilter(this);
}

// An empty value makes the entry a typed one whatever kind was passed: text "Team" with no value
// and kind 'G' is stored as value "Team", kind '?'. A kPlain box stores no values or kinds at all,
// so m_nMode has to be set before the first entry. Changing it later would leave the arrays out of
// step with the items.
int CAddressCombo::AddEntry(const QString& text, const QString& value, BYTE kind)
{
    if (m_nMode != kPlain) {
        if (!value.isEmpty()) {
            m_arrValues << value;
            m_arrKinds.append(char(kind));
        } else {
            m_arrValues << text;
            m_arrKinds.append('?');
        }
    }
    addItem(text);
    setCurrentIndex(count() - 1);
    return count() - 1;
}

void CAddressCombo::RemoveAllEntries()
{
    clear();
    m_arrValues.clear();
    m_arrKinds.clear();
}

// In the mail modes the text must contain '@', so a bare "kim" is ignored; other modes take any
// text that is not empty. The text of a picked entry is already in the box and is therefore not
// added a second time. The comparison respects case, so "A@b" and "a@b" are two entries.
void CAddressCombo::CommitTypedText()
{
    const QString text = currentText();
    if (text.isEmpty())
        return;
    if (m_nMode == kMailTo || m_nMode == kMailCc) {
        if (text.contains(QLatin1Char('@')) && !HasEntry(text))
            AddEntry(text);
    } else if (!HasEntry(text)) {
        AddEntry(text);
    }
}

void CAddressCombo::OnEnter()
{
    const QString text = currentText();
    switch (m_nMode) {
    case kMailTo:
    case kMailCc:
        // The shortest mail text taken on Enter has four characters: "a@bc" is added, "a@b" is
        // not.
        if (text.size() >= 4 && text.contains(QLatin1Char('@')) && !HasEntry(text))
            AddEntry(text);
        break;
    case kPhone:
        if (text.size() >= 2)
            AddEntry(text);
        break;
    default:
        break;
    }
}

void CAddressCombo::OnDeleteKey()
{
    // The index is read before removeItem, which changes the current index; the same position must
    // then be cut from both arrays.
    const int index = currentIndex();
    if (currentText().isEmpty() || index < 0)
        return;
    removeItem(index);
    if (m_nMode != kPlain && index < m_arrValues.size()) {
        m_arrValues.removeAt(index);
        m_arrKinds.remove(index, 1);
    }
    if (count() > 0)
        setCurrentIndex(0);
}

// The handlers run before the line edit sees the key, so they work on the text as it stood before
// the key press. The event then goes on to the base class.
bool CAddressCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            OnEnter();
        else if (key == Qt::Key_Delete)
            OnDeleteKey();
    }
    return QComboBox::eventFilter(watched, event);
}

// ---- CDeletableListCtrl

CDeletableListCtrl::CDeletableListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
}

// Reads the tree by position, so the result follows the current sorting. The tree keeps ownership
// of the items.
QList<QTreeWidgetItem*> CDeletableListCtrl::Rows() const
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        rows << topLevelItem(i);
    return rows;
}

// Filters Rows() rather than asking Qt for its selection, which promises no order; AddTarget
// depends on the order shown.
QList<QTreeWidgetItem*> CDeletableListCtrl::SelectedRows() const
{
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItem* item : Rows())
        if (item->isSelected())
            rows << item;
    return rows;
}

void CDeletableListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        if (!m_bDeletable) {
            emit deleteKeyPressed();
            return;
        }
        // Deleting an item takes it out of the tree. The pointers are collected first, so the loop
        // does not walk a tree that is shrinking under it.
        const QList<QTreeWidgetItem*> rows = SelectedRows();
        for (qsizetype i = rows.size() - 1; i >= 0; --i)
            delete rows[i];
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---- CRecipientsDlg

namespace {

CDeletableListCtrl* MakeList(QWidget* parent, int id, bool header)
{
    auto* list = new CDeletableListCtrl(parent);
    list->setObjectName(QString::number(id));
    list->setHeaderHidden(!header);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    return list;
}

// A shown column is never narrower than its heading, which is longer in some languages.
void SetWidths(QTreeView* list, const QList<int>& widths)
{
    for (int i = 0; i < widths.size(); ++i) {
        list->setColumnWidth(i, widths[i] == 0 ? 0 : std::max(widths[i], list->header()->sectionSizeHint(i)));
        list->setColumnHidden(i, widths[i] == 0);
    }
}

void SetColumns(QTreeWidget* list, const QStringList& headers, const QList<int>& widths)
{
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    SetWidths(list, widths);
}

void SetColumns(CAddrListView* list, const QStringList& headers, const QList<int>& widths)
{
    list->Model()->SetHeaders(headers);
    SetWidths(list, widths);
}

// Turns the kind letter into the number AddrBookIcon expects; anything but "U" or "G" counts as
// typed.
int KindImage(const QString& kind)
{
    if (kind == QLatin1String("U"))
        return 0;
    if (kind == QLatin1String("G"))
        return 1;
    return 2;
}

}   // namespace

CRecipientsDlg::CRecipientsDlg(QWidget* caller) : QDialog(caller), m_pCaller(caller)
{
    setWindowTitle(DialogText(IDD, 0));
    setObjectName(QString::number(IDD));
    auto* grid = new QGridLayout(this);
    m_pFind = new QLineEdit(this);
    m_pFind->setObjectName(QString::number(IDC_FIND));
    m_pSourceList = new CAddrListView(this);
    m_pSourceList->setObjectName(QString::number(IDC_SOURCE));
    m_pSourceList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pToList = MakeList(this, IDC_TO, false);
    m_pCcList = MakeList(this, IDC_CC, false);
    m_pToList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pCcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pAddTo = new QPushButton(QStringLiteral("->"), this);
    m_pAddTo->setObjectName(QString::number(IDC_ADD_TO));
    m_pAddCc = new QPushButton(QStringLiteral(" ->"), this);
    m_pAddCc->setObjectName(QString::number(IDC_ADD_CC));
    m_pSeparator = new CHeaderStatic(this);
    m_pSeparator->setObjectName(QStringLiteral("1311"));
    m_pSeparator->setMinimumHeight(4);
    auto* ok = new QPushButton(DialogText(IDD, 1), this);
    auto* cancel = new QPushButton(DialogText(IDD, 2), this);
    ok->setObjectName(QStringLiteral("1"));
    cancel->setObjectName(QStringLiteral("2"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_FIND)), this), 0, 0);
    grid->addWidget(m_pFind, 1, 0);
    grid->addWidget(m_pSourceList, 2, 0, 4, 1);
    grid->addWidget(m_pAddTo, 2, 1);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_TO)), this), 1, 2);
    grid->addWidget(m_pToList, 2, 2);
    grid->addWidget(m_pAddCc, 4, 1);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_CC)), this), 3, 2);
    grid->addWidget(m_pCcList, 4, 2);
    grid->addWidget(m_pSeparator, 6, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 7, 0, 1, 3);

    connect(m_pFind, &QLineEdit::textChanged, this, [this] { OnFindByName(); });
    connect(m_pAddTo, &QPushButton::clicked, this, [this] { OnAddTo(); });
    connect(m_pAddCc, &QPushButton::clicked, this, [this] { OnAddCc(); });
    connect(m_pSourceList, &CAddrListView::rowDoubleClicked, this, [this] { OnAddTo(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CRecipientsDlg::~CRecipientsDlg() = default;   // a read still running is dropped

// Only the pointers are kept, so the boxes must live until OnInitDialog has read them. Either may
// be null and is then skipped.
void CRecipientsDlg::SetCallerBoxes(CAddressCombo* to, CAddressCombo* cc)
{
    m_pToBox = to;
    m_pCcBox = cc;
}

int CRecipientsDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

BOOL CRecipientsDlg::OnInitDialog()
{
    if (m_bInitDone)
        return TRUE;
    m_bInitDone = true;
    m_pToList->m_bDeletable = TRUE;
    m_pCcList->m_bDeletable = TRUE;
    // Sorted ascending by name: the rows come so (the list itself never sorts them again). Set
    // before the widths, which leave room for the arrow.
    m_pSourceList->header()->setSortIndicatorShown(true);
    m_pSourceList->header()->setSortIndicator(0, Qt::AscendingOrder);
    if (m_nMode == kPhone) {
        m_pAddCc->setEnabled(false);
        m_pCcList->setEnabled(false);
        SetColumns(m_pSourceList,
                   {LoadString(IDS_COL_NAME), LoadString(IDS_COL_PHONE_NUMBER), LoadString(IDS_COL_HOME), LoadString(IDS_COL_PHONE),
                    QStringLiteral("kind"), QStringLiteral("content")},
                   {100, 150, 0, 0, 0, 0});
        SetColumns(m_pToList, {QStringLiteral("Name"), QStringLiteral("telno"), QStringLiteral("Kind")}, {150, 0, 0});
        SetColumns(m_pCcList, {QStringLiteral("Name"), QStringLiteral("telno"), QStringLiteral("Kind")}, {150, 0, 0});
        FillSource(true);
        CopyFromBox(m_pToBox, m_pToList, true);
    } else {
        SetColumns(m_pSourceList,
                   {LoadString(IDS_COL_NAME), LoadString(IDS_COL_EMAIL), LoadString(IDS_COL_HOME), LoadString(IDS_COL_PHONE),
                    QStringLiteral("kind"), QStringLiteral("content")},
                   {100, 150, 100, 100, 0, 0});
        SetColumns(m_pToList, {QStringLiteral("Name"), QStringLiteral("Addr"), QStringLiteral("Kind")}, {150, 0, 0});
        SetColumns(m_pCcList, {QStringLiteral("Name"), QStringLiteral("Addr"), QStringLiteral("Kind")}, {150, 0, 0});
        FillSource(false);
        CopyFromBox(m_pToBox, m_pToList, false);
        CopyFromBox(m_pCcBox, m_pCcList, false);
    }
    return TRUE;
}

namespace {

// The rows of the picker's source list, ordered by name as the sorted list orders them; made on
// the read's own thread. `labels` are the telephone labels (IDS_FIELD_HOME_PHONE, IDS_FIELD_MOBILE, IDS_FIELD_PHONE), read
// on the window's thread.
std::vector<AddrListRow> ReadRecipients(const vl::db::ConnectInfo& source, bool phone, const QStringList& labels)
{
    std::vector<AddrListRow> rows;
    vl::db::Database db;
    struct Entry {
        qint64 id;
        QString name, email, home, phone, mobile, group;
    };
    std::vector<Entry> entries;   // QryAddrList: a customer once for each of its groups
    QString error;
    const bool read = db.Open(source) &&
        vl::db::ReadTextRows(
                          source, db, {QStringLiteral("CustomerID, Name, Email, HomePhone, Phone, Mobile, GName"), QStringLiteral("QryAddrList"), {}, {}},
                          [&](const QStringList& t) { entries.push_back({t[0].toLongLong(), t[1], t[2], t[3], t[4], t[5], t[6]}); }, &error);
    if (!read) {
        LogDatabaseError(QStringLiteral("CRecipientsDlg"), error.isEmpty() ? db.LastError() : error);
        return rows;
    }
    if (entries.empty())
        return rows;   // no customer: no groups either
    QSet<qint64> listed;
    for (const Entry& e : entries) {
        if (listed.contains(e.id))
            continue;
        listed.insert(e.id);
        if (!phone) {
            if (!e.email.isEmpty())
                rows.push_back({{e.name, e.email, e.home, e.phone, QStringLiteral("U")}, 0});
            continue;
        }
        const QString* numbers[] = {&e.home, &e.mobile, &e.phone};
        for (int i = 0; i < 3; ++i)
            if (!numbers[i]->isEmpty())
                rows.push_back({{e.name, labels.value(i) + QLatin1Char(' ') + *numbers[i], QString(), QString(), QStringLiteral("U")}, 0});
    }
    if (!phone) {
        // A group with members, valued with the addresses of the members whose group name is
        // its own exactly; the members are found as the database compares names (ASCII letters
        // without regard to case).
        auto fold = [](QString name) {
            for (QChar& c : name)
                if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                    c = QChar(c.unicode() + 32);
            return name;
        };
        QHash<QString, std::vector<const Entry*>> members;
        for (const Entry& e : entries)
            if (!e.group.isEmpty())
                members[fold(e.group)].push_back(&e);
        if (!db.Select(QStringLiteral("SELECT Name FROM \"Group\""), {}, [&](const QSqlQuery& q) {
                const QString name = q.value(0).toString();
                const auto found = members.constFind(fold(name));
                if (found == members.cend())
                    return true;
                QStringList addresses;
                for (const Entry* e : *found)
                    if (!e->email.isEmpty() && e->group == name)
                        addresses << e->email;
                rows.push_back({{name, addresses.join(QLatin1Char(';')), QString(), QString(), QStringLiteral("G")}, 1});
                return true;
            }))
            LogDatabaseError(QStringLiteral("CRecipientsDlg"), db.LastError());
    }
    // The list's own order: by name, as its text compares, rows of one name as they came.
    std::stable_sort(rows.begin(), rows.end(), [](const AddrListRow& a, const AddrListRow& b) { return a.texts[0] < b.texts[0]; });
    return rows;
}

}   // namespace

void CRecipientsDlg::FillSource(bool phone)
{
    // An office's address book is read apart from the window and listed as it comes; the rows
    // come ordered, so the list keeps its order without sorting them again.
    const vl::db::ConnectInfo source = ::GetDefaultConnect();
    const QStringList labels{LoadString(IDS_FIELD_HOME_PHONE), LoadString(IDS_FIELD_MOBILE), LoadString(IDS_FIELD_PHONE)};
    const bool small = CListFill::FewRows(source, QStringLiteral("SELECT COUNT(*) FROM Customer"), s_nInPlaceRows);
    m_fill = std::make_unique<CListFill>(
        m_pSourceList->Model(), [source, phone, labels] { return ReadRecipients(source, phone, labels); }, small);
    m_fill->Then([this] {
        if (m_bFindPending)
            OnFindByName();
        m_bFindPending = false;
    });
}

bool CRecipientsDlg::IsFilling() const { return m_fill && !m_fill->IsDone(); }

// The column order text, value, kind is the one ReadList relies on; change both together.
void CRecipientsDlg::AppendTarget(CDeletableListCtrl* list, const QString& text, const QString& value, const QString& kind)
{
    auto* item = new QTreeWidgetItem(list);
    item->setIcon(0, AddrBookIcon(KindImage(kind)));
    item->setText(0, text);
    item->setText(1, value);
    item->setText(2, kind);
}

// Positions beyond the side arrays, as in a kPlain box, yield kind '?' and an empty value. Phone
// lists have no groups, so a 'G' is taken over there as '?'.
void CRecipientsDlg::CopyFromBox(const CAddressCombo* box, CDeletableListCtrl* list, bool phone)
{
    if (!box)
        return;
    for (int i = 0; i < box->count(); ++i) {
        const char kind = i < box->m_arrKinds.size() ? box->m_arrKinds[i] : '?';
        QString k = QStringLiteral("?");
        if (kind == 'U')
            k = QStringLiteral("U");
        else if (kind == 'G' && !phone)
            k = QStringLiteral("G");
        AppendTarget(list, box->itemText(i), i < box->m_arrValues.size() ? box->m_arrValues[i] : QString(), k);
    }
}

void CRecipientsDlg::OnFindByName()
{
    // The rows listed so far are the first of the list's order: a text found in none of them is
    // looked for again as more rows come.
    m_bFindPending = false;
    const int row = m_pSourceList->FindPartial(m_pFind->text());
    if (row >= 0)
        m_pSourceList->SelectOnly(row);
    else if (IsFilling())
        m_bFindPending = true;
}

void CRecipientsDlg::AddTarget(CDeletableListCtrl* list)
{
    const std::vector<int> rows = m_pSourceList->SelectedRows();
    for (auto i = rows.rbegin(); i != rows.rend(); ++i) {
        const bool group = m_pSourceList->Text(*i, 4) == QLatin1String("G");
        AppendTarget(list, m_pSourceList->Text(*i, 0), m_pSourceList->Text(*i, 1), group ? QStringLiteral("G") : QStringLiteral("U"));
    }
}

void CRecipientsDlg::OnAddTo() { AddTarget(m_pToList); }

void CRecipientsDlg::OnAddCc() { AddTarget(m_pCcList); }

void CRecipientsDlg::ReadList(const CDeletableListCtrl* list, QStringList* names, QStringList* addrs, QByteArray* kinds)
{
    for (QTreeWidgetItem* item : list->Rows()) {
        *names << item->text(0);
        *addrs << item->text(1);
        const QString kind = item->text(2);
        kinds->append(kind == QLatin1String("U") ? 'U' : kind == QLatin1String("G") ? 'G'
                                                                                    : '?');
    }
}

// The arrays are emptied first because ReadList only appends. Cancel does not come through here
// and leaves them as they were.
void CRecipientsDlg::OnOK()
{
    m_arrToNames.clear();
    m_arrToAddrs.clear();
    m_arrToKinds.clear();
    m_arrCcNames.clear();
    m_arrCcAddrs.clear();
    m_arrCcKinds.clear();
    ReadList(m_pToList, &m_arrToNames, &m_arrToAddrs, &m_arrToKinds);
    ReadList(m_pCcList, &m_arrCcNames, &m_arrCcAddrs, &m_arrCcKinds);
    done(IDOK);
}

// Works from the arrays filled by OnOK, not from the lists, so it belongs after an accepted
// dialog; before that it would just empty the boxes. In phone mode the Cc box keeps its entries.
void CRecipientsDlg::ApplyTo(CAddressCombo* to, CAddressCombo* cc) const
{
    if (to) {
        to->RemoveAllEntries();
        for (int i = 0; i < m_arrToNames.size(); ++i)
            to->AddEntry(m_arrToNames[i], m_arrToAddrs[i], BYTE(m_arrToKinds[i]));
    }
    if (cc && m_nMode != kPhone) {
        cc->RemoveAllEntries();
        for (int i = 0; i < m_arrCcNames.size(); ++i)
            cc->AddEntry(m_arrCcNames[i], m_arrCcAddrs[i], BYTE(m_arrCcKinds[i]));
    }
}
