/*
 * Runs the tabbed record editor of the address book and its customer page. DoModal prepares the
 * pages and tabs, and PageOfTab decides by mode and kind which page a tab shows. The customer page
 * moves data between its fields, m_form and the record set m_set. A successful save stores the
 * record at once, so closing the dialog saves nothing more. An added customer is put straight into
 * the book's list, while an edit sets the book's m_bChanged, which makes the book read its list
 * again after OK.
 */
#include "addrbook/AddressEditDlg.h"

#include "addrbook/AddrBookLink.h"
#include "addrbook/AddressBookDlg.h"
#include "addrbook/AddrListModel.h"
#include "addrbook/RecipientsDlg.h"
#include "core/Log.h"
#include "mainwnd/RecorderDlg.h"
#include "platform/profile/Profile.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

using vl::strings::LoadString;

namespace {

const QString kUi = QStringLiteral("UI");

// The id becomes the object name by which CCustomerPage::Field finds the edit. A typingLimit of 0
// sets no limit of its own; the customer page checks lengths in UpdateData instead.
QLineEdit* AddField(QWidget* page, QFormLayout* form, int id, const QString& label, int typingLimit = 0)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::number(id));
    if (typingLimit)
        edit->setMaxLength(typingLimit);
    form->addRow(label, edit);
    return edit;
}

QPushButton* AddButton(QWidget* page, QHBoxLayout* row, int id, const QString& text)
{
    auto* b = new QPushButton(text, page);
    b->setObjectName(QString::number(id));
    // Keeps Enter from pressing a button, since the page takes that key as a save.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// The class library's prompt for a text longer than its field takes.
bool WithinLimit(const QString& text, int limit)
{
    // A text of exactly the limit passes: with 40, a name of 40 characters is taken and one of 41
    // brings the prompt. The count is in UTF-16 units.
    if (text.size() <= limit)
        return true;
    ShowMessageBox(QStringLiteral("Enter no more than %1 characters.").arg(limit), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// The recorder dialog for a greeting or ring file; true with the new name on OK.
bool PickSoundFile(QString* file)
{
    // The name is fetched before the dialog is deleted. On cancel *file keeps its old value.
    auto* dlg = new CRecorderDlg(nullptr);
    dlg->SetFileName(*file);
    dlg->m_bAllowRecord = TRUE;
    const bool ok = dlg->DoModal() == IDOK;
    if (ok)
        *file = dlg->GetFileName();
    delete dlg;
    return ok;
}

}   // namespace

// ---- CCustomerPage

CCustomerPage::CCustomerPage(CAddressEditDlg* editor, CAddressBookDlg* book)
    : QWidget(editor), m_pEditor(editor), m_pBook(book)
{
    setObjectName(QString::number(IDD));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_pName = AddField(this, form, IDC_NAME, DialogText(IDD, LabelId(IDC_NAME)));
    m_pJumin = AddField(this, form, IDC_JUMIN, DialogText(IDD, LabelId(IDC_JUMIN)));
    m_pPhone = AddField(this, form, IDC_PHONE, DialogText(IDD, LabelId(IDC_PHONE)));
    m_pFax = AddField(this, form, IDC_FAX, DialogText(IDD, LabelId(IDC_FAX)));
    m_pMobile = AddField(this, form, IDC_MOBILE, DialogText(IDD, LabelId(IDC_MOBILE)));
    m_pAddress = AddField(this, form, IDC_ADDRESS, DialogText(IDD, LabelId(IDC_ADDRESS)));
    m_pHome = AddField(this, form, IDC_HOME, DialogText(IDD, LabelId(IDC_HOME)));
    m_pEmail = AddField(this, form, IDC_EMAIL, DialogText(IDD, LabelId(IDC_EMAIL)));
    m_pGreeting = AddField(this, form, IDC_GREETING, DialogText(IDD, LabelId(IDC_GREETING)));
    m_pReject = new QCheckBox(DialogText(IDD, IDC_REJECT), this);
    m_pReject->setObjectName(QString::number(IDC_REJECT));
    form->addRow(QString(), m_pReject);
    m_pNotes = AddField(this, form, IDC_NOTES, DialogText(IDD, LabelId(IDC_NOTES)));
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    m_pRecord = AddButton(this, buttons, IDC_RECORD, DialogText(IDD, IDC_RECORD));
    m_pClear = AddButton(this, buttons, IDC_CLEAR, DialogText(IDD, IDC_CLEAR));
    m_pSave = AddButton(this, buttons, IDC_SAVE, DialogText(IDD, IDC_SAVE));
    m_pClear->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    m_pSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    // textEdited and clicked come from the user alone. ShowData fills the fields by setText and
    // setChecked, which do not trigger them, so loading a record does not enable the save button.
    for (QLineEdit* e : {m_pName, m_pJumin, m_pPhone, m_pFax, m_pMobile, m_pAddress, m_pHome, m_pEmail, m_pGreeting, m_pNotes})
        connect(e, &QLineEdit::textEdited, this, [this] { m_pSave->setEnabled(true); });
    connect(m_pReject, &QCheckBox::clicked, this, [this] { m_pSave->setEnabled(true); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(true); });
    connect(m_pClear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_pRecord, &QPushButton::clicked, this, [this] { OnGreetingFile(); });

    // Open on no row: a save opens the edited customer's row, a new one is added to the open set.
    m_set.FindById(0);
}

CCustomerPage::~CCustomerPage()
{
    m_set.Close();
    if (m_pBook && m_pBook->m_pHost)
        m_pBook->m_pHost->ClearPopupPending();
}

// Returns null when no line edit has that id; IDC_REJECT, for one, belongs to a check box.
QLineEdit* CCustomerPage::Field(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

void CCustomerPage::ShowData()
{
    m_pName->setText(m_form.name);
    m_pJumin->setText(m_form.juminId);
    m_pPhone->setText(m_form.phone);
    m_pFax->setText(m_form.fax);
    m_pMobile->setText(m_form.mobile);
    m_pAddress->setText(m_form.address);
    m_pHome->setText(m_form.homePhone);
    m_pEmail->setText(m_form.email);
    m_pGreeting->setText(m_form.greetingFile);
    m_pReject->setChecked(m_form.callReject);
    m_pNotes->setText(m_form.notes);
}

// Checks and copies the fields in order and stops at the first that is too long, with the focus in
// it. A phone of 31 characters stops after name and juminId are copied, and m_form keeps its
// former values from phone on. Limit 0, as for the greeting file, means no check.
bool CCustomerPage::UpdateData()
{
    const struct {
        QLineEdit* edit;
        QString* member;
        int limit;
    } fields[] = {{m_pName, &m_form.name, 40}, {m_pJumin, &m_form.juminId, 13}, {m_pPhone, &m_form.phone, 30}, {m_pFax, &m_form.fax, 20}, {m_pMobile, &m_form.mobile, 30}, {m_pAddress, &m_form.address, 80}, {m_pHome, &m_form.homePhone, 30}, {m_pEmail, &m_form.email, 40}, {m_pGreeting, &m_form.greetingFile, 0}, {m_pNotes, &m_form.notes, 95}};
    for (const auto& f : fields) {
        if (f.limit && !WithinLimit(f.edit->text(), f.limit)) {
            f.edit->setFocus();
            return false;
        }
        *f.member = f.edit->text();
    }
    m_form.callReject = m_pReject->isChecked();
    return true;
}

BOOL CCustomerPage::OnInitDialog()
{
    // An edited customer is read again from the database, so that the save does not write back
    // what the list showed of a row changed elsewhere since; the list's copy stands in when the
    // row is gone.
    const bool editsCustomer = m_pEditor->m_nMode == CAddressEditDlg::kEdit && m_pBook->m_strKind == QLatin1String("U");
    // For a group m_strRecId is a group's key, so it must not be used to load a customer; the test
    // on the kind comes first and skips the load.
    if (!editsCustomer || !m_form.Load(m_set, m_pBook->m_strRecId.toInt())) {
        m_form.id = m_pBook->m_strRecId.toInt();
        m_form.name = m_pBook->m_strRecName;
        m_form.juminId = m_pBook->m_strRecJuminID;
        m_form.phone = m_pBook->m_strRecPhone;
        m_form.fax = m_pBook->m_strRecFax;
        m_form.mobile = m_pBook->m_strRecMobile;
        m_form.address = m_pBook->m_strRecAddress;
        m_form.homePhone = m_pBook->m_strRecHomePhone;
        m_form.email = m_pBook->m_strRecEmail;
        m_form.greetingFile = m_pBook->m_strRecGreetingFile;
        m_form.callReject = m_pBook->m_nRecCallReject != 0;
        m_form.notes = m_pBook->m_strRecNotes;
    }
    ShowData();
    // With the clear button hidden an edit cannot turn into a new entry, since OnClear is what
    // sets m_bNew here.
    if (m_pEditor->m_nMode == CAddressEditDlg::kEdit)
        m_pClear->hide();
    if (m_pEditor->m_nMode == CAddressEditDlg::kNew)
        OnClear();
    // Comes after OnClear, which enables the button.
    m_pSave->setEnabled(false);
    return TRUE;
}

// Empties the form and puts the page in new mode, so the next save adds a customer.
void CCustomerPage::OnClear()
{
    m_form.Clear();
    ShowData();
    m_pClear->setEnabled(true);
    m_pSave->setEnabled(true);
    m_pName->setFocus();
    m_bNew = TRUE;
}

void CCustomerPage::OnSave(bool byButton)
{
    if (!UpdateData())
        return;
    if (m_form.name.isEmpty()) {
        ShowMessageById(IDS_NO_CUSTOMER_NAME);
        return;
    }
    m_pClear->setEnabled(true);
    m_pSave->setEnabled(true);
    // New mode adds a customer at every save; an edit goes to the edited customer alone.
    const bool adding = m_bNew;
    // Id 0 goes with a new customer. An edit whose record id is empty or no number also gives 0,
    // and the next line then refuses to store it, so it cannot be added by mistake.
    m_form.id = adding ? 0 : m_pBook->m_strRecId.toInt();
    const bool stored = (adding || m_form.id != 0) && m_form.Store(m_set);
    if (stored) {
        // An added customer is put into the list below, so just an edit asks the book to read its
        // rows again.
        if (!adding)
            m_pBook->m_bChanged = TRUE;
        m_pEditor->m_bReloadMembers = TRUE;
        NotifyAddrBookChanged(kAddrBookCustomerChanged);
        if (adding) {
            // The book chooses the row by name, whatever position is asked for, and first
            // completes a fill still running. The returned row is the one to give the other
            // columns to.
            const int row = m_pBook->SetListItem(m_pBook->m_pList->RowCount(), CAddressBookDlg::kName,
                                                 m_form.name, FALSE, TRUE);
            const QString texts[] = {m_form.email, m_form.homePhone, m_form.phone, m_form.mobile,
                                     QStringLiteral("U"), QString::number(m_form.id), m_form.juminId, m_form.fax,
                                     m_form.address, m_form.greetingFile};
            // texts[c] belongs to column c + 1, as the name is already in column 0: texts[0] is
            // the e-mail in column 1 and texts[9] the greeting file in column 10. The order must
            // follow the book's column enum.
            for (int c = 0; c < 10; ++c)
                m_pBook->SetListItem(row, c + 1, texts[c], FALSE, FALSE);
        }
    }
    if (byButton || !stored)
        m_pSave->setEnabled(false);
}

void CCustomerPage::OnGreetingFile()
{
    // The fields are read into m_form first, because ShowData writes all of them back from m_form
    // after a file was picked.
    UpdateData();
    if (PickSoundFile(&m_form.greetingFile)) {
        m_pSave->setEnabled(true);
        ShowData();
    }
}

void CCustomerPage::keyPressEvent(QKeyEvent* event)
{
    // Enter saves and is not passed on, so QDialog does not see it and press a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnSave(false);
        return;
    }
    if (event->key() == Qt::Key_Delete)
        m_pSave->setEnabled(true);
    QWidget::keyPressEvent(event);
}

// ---- CAddressEditDlg

CAddressEditDlg::CAddressEditDlg(CAddressBookDlg* book, int mode) : QDialog(book), m_nMode(mode), m_pBook(book)
{
    setWindowTitle(DialogText(IDD, 0));
    setObjectName(QString::number(IDD));
    auto* layout = new QVBoxLayout(this);
    m_tab = new QTabBar(this);
    m_tab->setObjectName(QString::number(IDC_TAB));
    m_pStack = new QStackedWidget(this);
    layout->addWidget(m_tab);
    layout->addWidget(m_pStack);
    // All three pages are made whatever the mode; PageOfTab decides which of them can be reached.
    m_pCustomerPage = new CCustomerPage(this, book);
    m_pGroupPage = new CGroupPage(this, book);
    m_pMemberPage = new CCustomerGroupPage(this, book);
    m_pStack->addWidget(m_pCustomerPage);
    m_pStack->addWidget(m_pGroupPage);
    m_pStack->addWidget(m_pMemberPage);
    auto* close = new QPushButton(DialogText(IDD, 1), this);
    close->setObjectName(QStringLiteral("1"));
    close->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    connect(close, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_tab, &QTabBar::currentChanged, this, [this](int tab) {
        // Adding the first tab to an empty bar already reports a change, before the pages are
        // ready to be shown; m_bInit holds that back. An emptied bar reports -1.
        if (m_bInit && tab >= 0)
            ShowPage(tab);
    });
}

CAddressEditDlg::~CAddressEditDlg() = default;

QStringList CAddressEditDlg::TabTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_tab->count(); ++i)
        texts << m_tab->tabText(i);
    return texts;
}

QWidget* CAddressEditDlg::CurrentPage() const { return m_pStack->currentWidget(); }

// Tabs are numbered by what is shown, pages by a fixed order. When a group is edited there is no
// customer tab, so tab 0 is the group page and tab 1 the member page; in new mode tab and page
// numbers agree. Editing a customer has one page.
QWidget* CAddressEditDlg::PageOfTab(int tab) const
{
    const bool customerOnly = m_nMode == kEdit && m_pBook->m_strKind == QLatin1String("U");
    if (customerOnly)
        return m_pCustomerPage;
    const bool groupFirst = m_nMode == kEdit;
    QWidget* pages[] = {m_pCustomerPage, m_pGroupPage, m_pMemberPage};
    const int index = groupFirst ? tab + 1 : tab;
    return pages[qBound(0, index, 2)];
}

BOOL CAddressEditDlg::OnInitDialog()
{
    // The pages take their data before a tab can show them, as ShowPage activates the member page.
    m_pCustomerPage->OnInitDialog();
    m_pGroupPage->OnInitDialog();
    m_pMemberPage->OnInitDialog();
    vl::Profile& profile = vl::Profile::user();
    move(profile.GetProfileInt(kUi, QStringLiteral("nRegisterXPos"), 100),
         profile.GetProfileInt(kUi, QStringLiteral("nRegisterYPos"), 100));
    while (m_tab->count())
        m_tab->removeTab(0);
    QList<unsigned> tabs = {IDS_TAB_CUSTOMER, IDS_TAB_GROUP, IDS_TAB_MEMBERSHIP};
    // This choice and the one in PageOfTab must agree, or a tab would show another tab's page.
    if (m_nMode == kEdit)
        tabs = m_pBook->m_strKind == QLatin1String("U") ? QList<unsigned>{IDS_TAB_CUSTOMER} : QList<unsigned>{IDS_TAB_GROUP, IDS_TAB_MEMBERSHIP};
    for (unsigned id : tabs)
        m_tab->addTab(LoadString(id));
    m_bInit = true;
    ShowPage(0);
    return TRUE;
}

int CAddressEditDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CAddressEditDlg::ShowPage(int tab)
{
    m_nTab = tab;
    // When this changes the tab, the bar's signal calls ShowPage again with the same number. That
    // inner call changes nothing in the bar, so it goes no deeper.
    m_tab->setCurrentIndex(tab);
    QWidget* page = PageOfTab(tab);
    m_pStack->setCurrentWidget(page);
    // The member page is told each time it comes up, so it can take in what the other pages saved
    // meanwhile.
    if (page == m_pMemberPage)
        m_pMemberPage->OnSetActive();
}

// The close button ends here. IDOK is the result on which the book looks at m_bChanged; with
// IDCANCEL it leaves its list as it is.
void CAddressEditDlg::OnOK()
{
    m_pBook->ClearRecord();
    done(IDOK);
}

void CAddressEditDlg::OnCancel() { done(IDCANCEL); }

// OnOK and OnCancel both pass through here, so the position is kept for either result.
void CAddressEditDlg::done(int result)
{
    vl::Profile& profile = vl::Profile::user();
    profile.WriteProfileInt(kUi, QStringLiteral("nRegisterXPos"), x());
    profile.WriteProfileInt(kUi, QStringLiteral("nRegisterYPos"), y());
    QDialog::done(result);
}
