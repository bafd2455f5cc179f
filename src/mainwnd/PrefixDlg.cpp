/*
 * Lets the user add, change and delete stored prefixes, each with a describing text. Choosing a
 * row copies it into the two fields and sets m_nMode to 1, while OnNew empties the fields and sets
 * it to 0. OnSave uses the mode and the row's hidden id to tell a change from an addition. After a
 * successful write the list is read again from the store, so row positions do not last but ids do.
 * SetState enables the buttons from the table in PrefixButtonsFor.
 */
#include "mainwnd/PrefixDlg.h"

#include "mainwnd/MruStore.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {

// Drops every kind of white space, also inside the text: "9 0" becomes "90", and a text of blanks
// alone becomes empty.
QString WithoutBlanks(const QString& text)
{
    QString out;
    for (QChar ch : text)
        if (!ch.isSpace())
            out += ch;
    return out;
}

enum { kColPrefix,
       kColContent,
       kColId };

}   // namespace

PrefixButtons PrefixButtonsFor(int state)
{
    switch (state) {
    case kPrefixNew: return {false, false, false};
    case kPrefixChanged: return {false, false, true};
    case kPrefixSelected: return {true, true, false};
    // kPrefixNoSelection has no case of its own and ends up here.
    default: return {true, false, false};
    }
}

namespace {
constexpr unsigned kPrefixExample = 2001;   // dialog 405's hint beside the prefix
}   // namespace

CPrefixDlg::CPrefixDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrefixDlg"));
    setWindowTitle(DialogText(IDD, 0));
    setModal(true);

    m_editPrefix = new QLineEdit(this);
    m_editPrefix->setObjectName(QStringLiteral("edit%1").arg(IDC_PREFIX));
    m_editPrefix->setMaxLength(kPrefixLimit);
    m_editContent = new QLineEdit(this);
    m_editContent->setObjectName(QStringLiteral("edit%1").arg(IDC_CONTENT));
    m_editContent->setMaxLength(kContentLimit);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("list%1").arg(IDC_LIST));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({vl::strings::LoadString(IDS_PREFIX_COL_PREFIX), vl::strings::LoadString(IDS_PREFIX_COL_DESCRIPTION), QStringLiteral("id")});
    m_list->setColumnWidth(kColPrefix, 100);
    m_list->setColumnWidth(kColContent, 150);
    m_list->setColumnHidden(kColId, true);   // 0 pixels wide: the key only
    // Key presses reach the list itself but mouse presses reach its viewport, so the filter is
    // needed on both.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    m_btnNew = new QPushButton(DialogText(IDD, IDC_NEW), this);
    m_btnNew->setObjectName(QStringLiteral("button%1").arg(IDC_NEW));
    m_btnSave = new QPushButton(DialogText(IDD, 1), this);
    m_btnSave->setObjectName(QStringLiteral("button1"));
    // Makes Enter in one of the fields press save.
    m_btnSave->setDefault(true);
    m_btnDelete = new QPushButton(DialogText(IDD, IDC_DELETE), this);
    m_btnDelete->setObjectName(QStringLiteral("button%1").arg(IDC_DELETE));
    m_btnClose = new QPushButton(DialogText(IDD, 2), this);
    m_btnClose->setObjectName(QStringLiteral("button2"));
    m_checkDefault = new QCheckBox(DialogText(IDD, IDC_DEFAULT), this);
    m_checkDefault->setObjectName(QStringLiteral("check%1").arg(IDC_DEFAULT));
    m_checkDefault->hide();

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_PREFIX)), this), 0, 0);
    fields->addWidget(m_editPrefix, 0, 1);
    fields->addWidget(new QLabel(DialogText(IDD, kPrefixExample), this), 0, 2);
    fields->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_CONTENT)), this), 1, 0);
    fields->addWidget(m_editContent, 1, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_btnNew, m_btnSave, m_btnDelete, m_btnClose})
        buttons->addWidget(b);
    buttons->addWidget(m_checkDefault);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_btnNew, &QPushButton::clicked, this, &CPrefixDlg::OnNew);
    connect(m_btnSave, &QPushButton::clicked, this, &CPrefixDlg::OnSave);
    connect(m_btnDelete, &QPushButton::clicked, this, &CPrefixDlg::OnDelete);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited is raised by the user's typing only. With textChanged, the setText calls in
    // OnListSelect and the clearing in OnNew would themselves count as edits.
    connect(m_editPrefix, &QLineEdit::textEdited, this, &CPrefixDlg::OnPrefixEdited);
    connect(m_editContent, &QLineEdit::textEdited, this, &CPrefixDlg::OnContentEdited);

    // OnNew comes last, so the dialog opens in the state for a new entry with the cursor in the
    // prefix field.
    FillList();
    SetState(kPrefixNoSelection);
    OnNew();
}

CPrefixDlg::~CPrefixDlg() { m_rsMru.Close(); }

void CPrefixDlg::SetState(int state)
{
    m_nState = state;
    const PrefixButtons b = PrefixButtonsFor(state);
    m_btnNew->setEnabled(b.add);
    m_btnDelete->setEnabled(b.remove);
    m_btnSave->setEnabled(b.save);
}

void CPrefixDlg::FillList()
{
    m_list->clear();
    for (const mru::PrefixRow& row : mru::LoadPrefixes(m_rsMru, mru::PrefixOrder::NewestFirst))
        m_list->addTopLevelItem(new QTreeWidgetItem({row.prefix, row.content, QString::number(row.id)}));
    // The old index could point at a different row after the reload. Until a row is chosen again,
    // SelectedId gives 0.
    m_nSel = -1;
}

// Leaves m_nSel and the highlighted row untouched. It is m_nMode being 0 that makes OnSave add an
// entry instead of changing that row.
void CPrefixDlg::OnNew()
{
    m_nMode = 0;
    m_strPrefix.clear();
    m_strContent.clear();
    m_editPrefix->clear();
    m_editContent->clear();
    // A new entry has nothing loaded to compare with, so any prefix typed counts as a change.
    m_strLoadedPrefix.clear();
    m_strLoadedContent.clear();
    m_editPrefix->setFocus();
    SetState(kPrefixNew);
}

bool CPrefixDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list || watched == m_list->viewport()) {
        const QEvent::Type t = event->type();
        // Handled after the list has moved its selection.
        if (t == QEvent::MouseButtonPress || t == QEvent::KeyPress)
            QMetaObject::invokeMethod(this, &CPrefixDlg::OnListSelect, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void CPrefixDlg::OnListSelect()
{
    // Null when the list has no current row, for example when it is empty. The fields then keep
    // their contents.
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    m_nMode = 1;
    m_nSel = m_list->indexOfTopLevelItem(item);
    // The loaded copies stay as they are while the user types, and the edit handlers compare
    // against them to notice a change.
    m_strPrefix = m_strLoadedPrefix = item->text(kColPrefix);
    m_strContent = m_strLoadedContent = item->text(kColContent);
    m_editPrefix->setText(m_strPrefix);
    m_editContent->setText(m_strContent);
    SetState(m_strPrefix.isEmpty() ? kPrefixNoSelection : kPrefixSelected);
}

// Blanks do not count as a change: with "9" loaded, typing "9 " leaves the state alone, while "90"
// sets kPrefixChanged.
void CPrefixDlg::OnPrefixEdited()
{
    const QString prefix = WithoutBlanks(m_editPrefix->text());
    if (prefix.isEmpty())
        SetState(kPrefixSelected);
    else if (prefix != m_strLoadedPrefix)
        SetState(kPrefixChanged);
}

void CPrefixDlg::OnContentEdited()
{
    // Here blanks do count. A changed description matters only when there is a prefix to go with
    // it, so typing a description first leaves a new entry in its present state.
    if (m_editContent->text() != m_strLoadedContent && !m_editPrefix->text().isEmpty() && m_nState != kPrefixNoSelection)
        SetState(kPrefixChanged);
}

// 0 means that no row is chosen, and OnSave and OnDelete both rely on that. toLong also gives 0
// for a text that is not a number.
LONG CPrefixDlg::SelectedId() const
{
    QTreeWidgetItem* item = m_nSel >= 0 ? m_list->topLevelItem(m_nSel) : nullptr;
    return item ? item->text(kColId).toLong() : 0;
}

void CPrefixDlg::SelectRowById(LONG id)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->text(kColId).toLong() == id) {
            m_list->setCurrentItem(item);
            // Called directly because setCurrentItem raises neither the mouse nor the key event
            // that the filter waits for.
            OnListSelect();
            return;
        }
    }
}

void CPrefixDlg::OnSave()
{
    m_strPrefix = m_editPrefix->text();
    m_strContent = m_editContent->text();
    LONG id = 0;
    // An id of 0 asks for a new row, any other id for a change to that row. After OnDelete the
    // mode is still 1 but no row is selected, so saving the texts left in the fields adds a new
    // entry.
    if (m_nMode == 1 && SelectedId() != 0)
        id = SelectedId();
    else
        m_nMode = 0;
    LONG saved = 0;
    if (!mru::SavePrefix(m_rsMru, id, m_strPrefix, m_strContent, &saved))
        return;   // not written: the texts stay for another try
    // The reload forgets the selection and may move the row, so it is found again by the id that
    // SavePrefix returned.
    FillList();
    // The saved row stays the one being edited, so saving again changes it instead of adding
    // another.
    SelectRowById(saved);
}

void CPrefixDlg::OnDelete()
{
    // The id is read before FillList, which resets the selection. With no row chosen, or when the
    // delete fails, the list and the state stay as they are.
    const LONG id = SelectedId();
    if (id == 0 || !mru::DeletePrefix(m_rsMru, id))
        return;
    FillList();
    SetState(kPrefixNoSelection);
}
