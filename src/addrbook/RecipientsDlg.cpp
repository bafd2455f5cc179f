#include "addrbook/RecipientsDlg.h"

#include "controls/HeaderStatic.h"
#include "core/Log.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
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
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->installEventFilter(this);
}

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

QList<QTreeWidgetItem*> CDeletableListCtrl::Rows() const
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        rows << topLevelItem(i);
    return rows;
}

QList<QTreeWidgetItem*> CDeletableListCtrl::SelectedRows() const
{
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItem* item : Rows())
        if (item->isSelected())
            rows << item;
    return rows;
}

QTreeWidgetItem* CDeletableListCtrl::FindPartial(const QString& text) const
{
    for (QTreeWidgetItem* item : Rows())
        if (item->text(0).startsWith(text, Qt::CaseInsensitive))
            return item;
    return nullptr;
}

void CDeletableListCtrl::SelectOnly(QTreeWidgetItem* item)
{
    clearSelection();
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setSelected(true);
    scrollToItem(item);
}

void CDeletableListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        if (!m_bDeletable) {
            emit deleteKeyPressed();
            return;
        }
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

void SetColumns(QTreeWidget* list, const QStringList& headers, const QList<int>& widths)
{
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i) {
        list->setColumnWidth(i, widths[i]);
        list->setColumnHidden(i, widths[i] == 0);
    }
}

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
    m_pSourceList = MakeList(this, IDC_SOURCE, true);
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
    connect(m_pSourceList, &QTreeWidget::itemDoubleClicked, this, [this] { OnAddTo(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CRecipientsDlg::~CRecipientsDlg() = default;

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
    if (m_nMode == kPhone) {
        m_pAddCc->setEnabled(false);
        m_pCcList->setEnabled(false);
        SetColumns(m_pSourceList,
                   {LoadString(61645), LoadString(61649), LoadString(61647), LoadString(61648),
                    QStringLiteral("kind"), QStringLiteral("content")},
                   {100, 150, 0, 0, 0, 0});
        SetColumns(m_pToList, {QStringLiteral("Name"), QStringLiteral("telno"), QStringLiteral("Kind")}, {150, 0, 0});
        SetColumns(m_pCcList, {QStringLiteral("Name"), QStringLiteral("telno"), QStringLiteral("Kind")}, {150, 0, 0});
        FillForPhone();
        CopyFromBox(m_pToBox, m_pToList, true);
    } else {
        SetColumns(m_pSourceList,
                   {LoadString(61645), LoadString(61646), LoadString(61647), LoadString(61648),
                    QStringLiteral("kind"), QStringLiteral("content")},
                   {100, 150, 100, 100, 0, 0});
        SetColumns(m_pToList, {QStringLiteral("Name"), QStringLiteral("Addr"), QStringLiteral("Kind")}, {150, 0, 0});
        SetColumns(m_pCcList, {QStringLiteral("Name"), QStringLiteral("Addr"), QStringLiteral("Kind")}, {150, 0, 0});
        FillForMail();
        CopyFromBox(m_pToBox, m_pToList, false);
        CopyFromBox(m_pCcBox, m_pCcList, false);
    }
    m_pSourceList->setSortingEnabled(true);
    m_pSourceList->sortByColumn(0, Qt::AscendingOrder);
    return TRUE;
}

void CRecipientsDlg::FillForMail()
{
    const bool any = m_addrSet.ForEachCustomerOnce([this] {
        if (m_addrSet.m_Email.isEmpty())
            return;
        auto* item = new QTreeWidgetItem(m_pSourceList);
        item->setIcon(0, AddrBookIcon(0));
        item->setText(0, m_addrSet.m_Name);
        item->setText(1, m_addrSet.m_Email);
        item->setText(2, m_addrSet.m_HomePhone);
        item->setText(3, m_addrSet.m_Phone);
        item->setText(4, QStringLiteral("U"));
    });
    if (!any)
        return;
    m_groupSet.m_strFilter.clear();
    m_groupSet.m_params.clear();
    if (!m_groupSet.IsOpen() && !m_groupSet.Open()) {
        m_addrSet.Close();
        return;
    }
    if (m_groupSet.IsEOF()) {
        m_groupSet.Close();
        m_addrSet.Close();
        return;
    }
    for (m_groupSet.MoveFirst(); !m_groupSet.IsEOF(); m_groupSet.MoveNext()) {
        const QString name = m_groupSet.m_Name;
        if (!m_addrSet.FilterByGroup(name))
            continue;
        auto* item = new QTreeWidgetItem(m_pSourceList);
        item->setIcon(0, AddrBookIcon(1));
        item->setText(0, name);
        QStringList addresses;
        for (m_addrSet.MoveFirst(); !m_addrSet.IsEOF(); m_addrSet.MoveNext())
            if (!m_addrSet.m_Email.isEmpty() && m_addrSet.m_GName == name)
                addresses << m_addrSet.m_Email;
        item->setText(1, addresses.join(QLatin1Char(';')));
        item->setText(4, QStringLiteral("G"));
    }
    m_groupSet.Close();
    m_addrSet.Close();
}

void CRecipientsDlg::FillForPhone()
{
    const bool any = m_addrSet.ForEachCustomerOnce([this] {
        const struct {
            const QString& number;
            unsigned label;
        } numbers[] = {{m_addrSet.m_HomePhone, 61243}, {m_addrSet.m_Mobile, 61242}, {m_addrSet.m_Phone, 61240}};
        for (const auto& n : numbers) {
            if (n.number.isEmpty())
                continue;
            auto* item = new QTreeWidgetItem(m_pSourceList);
            item->setIcon(0, AddrBookIcon(0));
            item->setText(0, m_addrSet.m_Name);
            item->setText(1, LoadString(n.label) + QLatin1Char(' ') + n.number);
            item->setText(4, QStringLiteral("U"));
        }
    });
    if (any)
        m_addrSet.Close();
}

void CRecipientsDlg::AppendTarget(CDeletableListCtrl* list, const QString& text, const QString& value, const QString& kind)
{
    auto* item = new QTreeWidgetItem(list);
    item->setIcon(0, AddrBookIcon(KindImage(kind)));
    item->setText(0, text);
    item->setText(1, value);
    item->setText(2, kind);
}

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
    if (QTreeWidgetItem* item = m_pSourceList->FindPartial(m_pFind->text()))
        m_pSourceList->SelectOnly(item);
}

void CRecipientsDlg::AddTarget(CDeletableListCtrl* list)
{
    const QList<QTreeWidgetItem*> rows = m_pSourceList->SelectedRows();
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const bool group = rows[i]->text(4) == QLatin1String("G");
        AppendTarget(list, rows[i]->text(0), rows[i]->text(1), group ? QStringLiteral("G") : QStringLiteral("U"));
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
