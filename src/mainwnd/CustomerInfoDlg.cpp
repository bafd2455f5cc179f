#include "mainwnd/CustomerInfoDlg.h"

#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "mainwnd/BackMainWnd.h"
#include "mainwnd/RecorderDlg.h"
#include "platform/msg/MessageThread.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {

using vl::strings::LoadString;

// Not owned here. While it is null customers are still saved and only the notices to other windows
// are dropped, so each use has to test it.
ICallerPopupLink* g_link = nullptr;

// Held inside a function so that it exists whenever SetRecorderRunner is first called, whatever
// the order in which globals are built. An empty runner selects the real recorder dialog.
CCustomerInfoDlg::RecorderRunner& Recorder()
{
    static CCustomerInfoDlg::RecorderRunner runner;
    return runner;
}

// A null result means that nothing was chosen. Callers test isNull, not isEmpty, so an empty but
// non-null name would be taken over as the new file.
QString RunRecorder(QWidget* parent, const QString& file)
{
    if (Recorder())
        return Recorder()(parent, file);
    auto* dlg = new CRecorderDlg(parent);
    dlg->SetFileName(file);
    dlg->m_bAllowRecord = TRUE;
    QString result;
    if (dlg->DoModal() == IDOK)
        result = dlg->GetFileName();
    // The form is the dialog's parent and would delete it only at its own end; deleting here keeps
    // recorder dialogs from piling up while the form stays open.
    delete dlg;
    return result;
}

// A multi-line edit that takes at most `limit` characters as typed.
void LimitPlainText(QPlainTextEdit* edit, int limit)
{
    // Connect once per edit, since each call adds another handler. Text set by code raises
    // textChanged too, so a longer stored text is cut as soon as it is shown.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit)
            return;
        // setPlainText would raise textChanged again and re-enter this handler. It also puts the
        // cursor at the start, hence the move to the end, where typing goes on.
        QSignalBlocker block(edit);
        edit->setPlainText(text.left(limit));
        QTextCursor c = edit->textCursor();
        c.movePosition(QTextCursor::End);
        edit->setTextCursor(c);
    });
}

// Tells the user the limit when the text is too long. Length counts QChar units, so a Hangul
// syllable counts as one, like a Latin letter.
bool FitsLimit(const QString& text, int limit)
{
    if (text.size() <= limit)
        return true;
    ShowMessageBox(QStringLiteral("Enter no more than %1 characters.").arg(limit), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

}   // namespace

// The link stays the caller's and has to outlive its use here, or be replaced by null first.
void CCustomerInfoDlg::SetLink(ICallerPopupLink* link) { g_link = link; }
void CCustomerInfoDlg::SetRecorderRunner(RecorderRunner runner) { Recorder() = std::move(runner); }

CCustomerInfoDlg::CCustomerInfoDlg(QWidget* parent, LONG customerId)
    : QDialog(parent, Qt::Dialog), m_nCustomerId(customerId)
{
    setObjectName(QStringLiteral("CustomerInfoDlg"));
    setWindowTitle(DialogText(IDD, 0));
    setModal(false);
    BuildControls();
}

CCustomerInfoDlg::~CCustomerInfoDlg()
{
    // Needed besides the removal in DestroyWindow, because a parent deleting its children does not
    // go through that method and would leave a dangling pointer in the list.
    g_env.m_arrCallerPopups.removeAll(this);
    m_rsCustomer.Close();
}

// Null when there is no parent or the parent is another kind of widget; callers have to test it.
CBackMainWnd* CCustomerInfoDlg::MainWnd() const { return qobject_cast<CBackMainWnd*>(parentWidget()); }

void CCustomerInfoDlg::EnableSave() { m_pSave->setEnabled(true); }

void CCustomerInfoDlg::ClearPopupPending()
{
    if (CBackMainWnd* w = MainWnd())
        w->m_bPopupPending = FALSE;
}

void CCustomerInfoDlg::BuildControls()
{
    auto line = [this](int id, int limit) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("IDC_%1").arg(id));
        if (limit > 0)
            e->setMaxLength(limit);
        connect(e, &QLineEdit::textEdited, this, [this] { EnableSave(); });
        return e;
    };
    auto multi = [this](int id) {
        auto* e = new QPlainTextEdit(this);
        e->setObjectName(QStringLiteral("IDC_%1").arg(id));
        e->setTabChangesFocus(true);
        connect(e, &QPlainTextEdit::textChanged, this, [this] { EnableSave(); });
        return e;
    };
    auto button = [this](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("IDC_%1").arg(id));
        b->setAutoDefault(false);
        return b;
    };
    auto prefix = [this](int id) {
        auto* c = new QComboBox(this);
        c->setObjectName(QStringLiteral("IDC_%1").arg(id));
        c->setVisible(false);
        return c;
    };

    m_pName = line(IDC_NAME, kNameLimit);
    m_pJumin = line(IDC_JUMIN, kJuminLimit);
    m_pPhone = line(IDC_PHONE, kPhoneLimit);
    m_pFax = line(IDC_FAX, kFaxLimit);
    m_pMobile = line(IDC_MOBILE, kMobileLimit);
    m_pAddress = multi(IDC_ADDRESS);
    m_pHomePhone = line(IDC_HOMEPHONE, kHomePhoneLimit);
    m_pEmail = line(IDC_EMAIL, 0);
    m_pGreeting = line(IDC_GREETING, 0);
    m_pGreeting->setReadOnly(true);
    m_pBell = line(IDC_BELL, 0);
    m_pBell->setReadOnly(true);
    m_pBell->setVisible(false);
    m_pNotes = multi(IDC_NOTES);
    m_pReject = new QCheckBox(DialogText(IDD, IDC_REJECT), this);
    m_pReject->setObjectName(QStringLiteral("IDC_%1").arg(IDC_REJECT));
    connect(m_pReject, &QCheckBox::clicked, this, [this] { EnableSave(); });

    m_pGreetingRec = button(IDC_GREETING_REC, DialogText(IDD, IDC_GREETING_REC));
    m_pBellRec = button(IDC_BELL_REC, DialogText(IDD, IDC_BELL_REC));
    m_pSave = button(IDC_SAVE, DialogText(IDD, IDC_SAVE));
    m_pClear = button(IDC_CLEAR, DialogText(IDD, IDC_CLEAR));
    m_pDelete = button(IDC_DELETE, QString());
    m_pImport = button(IDC_IMPORT, QString());
    m_pDialPhone = button(IDC_DIAL_PHONE, QString());
    m_pDialMobile = button(IDC_DIAL_MOBILE, QString());
    m_pDialHome = button(IDC_DIAL_HOME, QString());
    m_pPrefixPhone = prefix(IDC_PREFIX_PHONE);
    m_pPrefixMobile = prefix(IDC_PREFIX_MOBILE);
    m_pPrefixHome = prefix(IDC_PREFIX_HOME);
    // The built-in form holds these hidden; their behaviour stays for a form that shows them.
    for (QWidget* w : {static_cast<QWidget*>(m_pClear), static_cast<QWidget*>(m_pDelete),
                       static_cast<QWidget*>(m_pImport), static_cast<QWidget*>(m_pDialPhone),
                       static_cast<QWidget*>(m_pDialMobile), static_cast<QWidget*>(m_pDialHome),
                       static_cast<QWidget*>(m_pBellRec)})
        w->setVisible(false);

    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_pClear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_pGreetingRec, &QPushButton::clicked, this, [this] { OnGreeting(); });
    connect(m_pBellRec, &QPushButton::clicked, this, [this] { OnBell(); });
    connect(m_pImport, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(m_pDialPhone, &QPushButton::clicked, this, [this] { OnDial(IDC_DIAL_PHONE); });
    connect(m_pDialMobile, &QPushButton::clicked, this, [this] { OnDial(IDC_DIAL_MOBILE); });
    connect(m_pDialHome, &QPushButton::clicked, this, [this] { OnDial(IDC_DIAL_HOME); });

    auto* grid = new QGridLayout;
    int row = 0;
    auto add = [&](int id, QWidget* field) {
        grid->addWidget(new QLabel(DialogText(IDD, LabelId(id)), this), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    add(IDC_NAME, m_pName);
    add(IDC_JUMIN, m_pJumin);
    add(IDC_PHONE, m_pPhone);
    add(IDC_FAX, m_pFax);
    add(IDC_MOBILE, m_pMobile);
    add(IDC_ADDRESS, m_pAddress);
    add(IDC_HOMEPHONE, m_pHomePhone);
    add(IDC_EMAIL, m_pEmail);
    auto* greeting = new QHBoxLayout;
    greeting->addWidget(m_pGreeting);
    greeting->addWidget(m_pGreetingRec);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_GREETING)), this), row, 0);
    grid->addLayout(greeting, row++, 1);
    grid->addWidget(m_pReject, row++, 1);
    add(IDC_NOTES, m_pNotes);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pSave);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
    // 196 x 202 dialog units.
    resize(294, 330);
}

// Run once per form, before any customer is loaded. It also shows the window, by way of
// PlaceWindow.
BOOL CCustomerInfoDlg::OnInitDialog()
{
    PlaceWindow();
    if (m_nCustomerId == 1)
        m_pClear->setVisible(false);
    QStringList prefixes;
    if (CBackMainWnd* w = MainWnd())
        prefixes = w->m_arrPrefixes.mid(1);   // without the first, empty, entry
    // With no prefixes registered the boxes stay empty, their current text is empty and OnDial
    // dials the bare number.
    for (QComboBox* box : {m_pPrefixPhone, m_pPrefixMobile, m_pPrefixHome}) {
        box->clear();
        box->addItems(prefixes);
        if (box->count() > 0)
            box->setCurrentIndex(0);
    }
    LimitPlainText(m_pNotes, kNotesTyped);
    LimitPlainText(m_pAddress, kAddressTyped);
    m_pEmail->setMaxLength(kEmailLimit);
    // Id 0 means no customer yet: the form starts blank and is marked as new.
    if (m_nCustomerId == 0)
        OnClear();
    return TRUE;
}

// Tries the space right of the main window, then left of it, and otherwise centres the form over
// it. For a form 300 wide and a screen ending at 1920, a main window spanning 100 to 899 puts it
// at x = 900; one spanning 1200 to 1919 leaves no room on the right, so x = 1200 - 300 = 900 as
// well.
void CCustomerInfoDlg::PlaceWindow()
{
    QWidget* main = parentWidget();
    if (!main) {
        show();
        return;
    }
    const QRect m = main->frameGeometry();
    const QSize own = size().expandedTo(minimumSizeHint());
    resize(own);
    QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    // QRect::right() is the last column inside the rectangle, so one is added to get the first
    // free column.
    const int workWidth = screen ? screen->availableGeometry().right() + 1 : m.right() + 1;
    // Centred on the main window's height and lowered by 20: top 100, height 600 and a form 330
    // high give 100 + 135 + 20 = 255.
    const int y = m.top() + (m.height() - own.height()) / 2 + 20;
    int x;
    if (workWidth - (m.right() + 1) >= own.width())
        x = m.right() + 1;
    else if (m.left() > own.width())
        x = m.left() - own.width();
    else
        x = m.left() + (m.width() - own.width()) / 2;
    move(x, y);
    show();
}

// Returns a form that deletes itself on closing, so the caller must not keep the pointer beyond
// that.
CCustomerInfoDlg* CCustomerInfoDlg::ShowCallerPopup(QWidget* mainWnd, LONG customerId)
{
    auto* dlg = new CCustomerInfoDlg(mainWnd, customerId);
    dlg->OnInitDialog();
    dlg->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing a window flag hides a window that is already visible, so it has to be shown a
    // second time.
    dlg->show();
    g_env.m_arrCallerPopups.append(dlg);
    // For an unknown caller, or an id whose row is not found, the form offers the name and number
    // of the current call, ready to be saved.
    if (customerId == 0 || !dlg->LoadCustomer(customerId)) {
        dlg->m_pName->setText(g_env.m_call.strName.get());
        dlg->m_pPhone->setText(g_env.m_call.strNumber.get());
    }
    return dlg;
}

// Compares exactly with what the telephone field shows now, so "02-123" does not match "02123" and
// an edited number is no longer found under its old form. The first match wins; null if there is
// none.
CCustomerInfoDlg* CCustomerInfoDlg::FindCallerPopup(const QString& number)
{
    for (CCustomerInfoDlg* dlg : g_env.m_arrCallerPopups)
        if (dlg->m_pPhone->text() == number)
            return dlg;
    return nullptr;
}

BOOL CCustomerInfoDlg::LoadCustomer(LONG id)
{
    const BOOL found = m_form.Load(m_rsCustomer, id);
    if (found)
        ShowData();
    m_rsCustomer.Close();
    return found;
}

void CCustomerInfoDlg::ShowData()
{
    m_pName->setText(m_form.name);
    m_pJumin->setText(m_form.juminId);
    m_pPhone->setText(m_form.phone);
    m_pFax->setText(m_form.fax);
    m_pMobile->setText(m_form.mobile);
    m_pAddress->setPlainText(m_form.address);
    m_pHomePhone->setText(m_form.homePhone);
    m_pEmail->setText(m_form.email);
    m_pGreeting->setText(m_form.greetingFile);
    m_pBell->setText(m_form.bellFile);
    m_pReject->setChecked(m_form.callReject != FALSE);
    m_pNotes->setPlainText(m_form.notes);
}

bool CCustomerInfoDlg::UpdateData()
{
    const struct {
        QString* member;
        QString text;
        int limit;
    } fields[] = {
        {&m_form.name, m_pName->text(), kNameLimit},
        {&m_form.juminId, m_pJumin->text(), kJuminLimit},
        {&m_form.phone, m_pPhone->text(), kPhoneLimit},
        {&m_form.fax, m_pFax->text(), kFaxLimit},
        {&m_form.mobile, m_pMobile->text(), kMobileLimit},
        {&m_form.address, m_pAddress->toPlainText(), kAddressLimit},
        {&m_form.homePhone, m_pHomePhone->text(), kHomePhoneLimit},
        {&m_form.email, m_pEmail->text(), kEmailLimit},
        {&m_form.greetingFile, m_pGreeting->text(), -1},
        {&m_form.bellFile, m_pBell->text(), -1},
        {&m_form.notes, m_pNotes->toPlainText(), kNotesLimit},
    };
    for (const auto& f : fields) {
        if (f.limit >= 0 && !FitsLimit(f.text, f.limit))
            return false;
        *f.member = f.text;
    }
    m_form.callReject = m_pReject->isChecked() ? TRUE : FALSE;
    return true;
}

void CCustomerInfoDlg::OnClear()
{
    m_form.Clear();
    ShowData();
    m_pClear->setEnabled(true);
    m_pSave->setEnabled(true);
    m_pName->setFocus();
    m_bNew = TRUE;
}

BOOL CCustomerInfoDlg::SaveCustomer()
{
    if (!UpdateData())
        return FALSE;
    if (m_form.name.isEmpty() || m_form.name == QLatin1String(" ")) {
        ShowMessageById(IDS_NO_CUSTOMER_NAME, MB_OK);
        return FALSE;
    }
    m_pClear->setEnabled(true);
    m_pSave->setEnabled(true);

    // A form that holds a stored customer saves into that one. A new form saves into the customer
    // already holding its telephone as any of its numbers; a telephone without digits matches
    // nobody, so that it never overwrites an unrelated customer.
    CCustomerSet& set = m_rsCustomer;
    if (m_form.id == 0) {
        const QString phone = StoredPhoneNumber(m_form.phone);
        if (const LONG found = set.FindIdByNumber(phone, phone, phone)) {
            m_bNew = FALSE;
            m_form.id = found;
        }
    }
    const bool adding = m_form.id == 0;
    if (!m_form.Store(set)) {
        set.LogError(QStringLiteral("CCustomerInfoDlg::SaveCustomer"));
        set.Close();
        return FALSE;
    }
    if (!adding && g_link)
        g_link->MarkCustomerChanged();
    if (theApp.m_pSearchFrame.load() && g_link)
        g_link->PostAddrBookChanged(3);
    if (adding && g_link)
        g_link->AppendCustomer({m_form.name, m_form.email, m_form.homePhone, m_form.phone, m_form.mobile,
                                QStringLiteral("U"), QString::asprintf("%d", int(m_form.id))});
    set.Close();
    return TRUE;
}

// The pending flag is cleared even when the save is refused and the form stays open.
void CCustomerInfoDlg::OnSave()
{
    const BOOL saved = SaveCustomer();
    ClearPopupPending();
    if (saved)
        DestroyWindow();
}

void CCustomerInfoDlg::OnOK()
{
    // Enter saves and closes; a refused save keeps the form, so that nothing typed is lost.
    if (SaveCustomer())
        DestroyWindow();
}

// Closes without saving and without asking; unsaved typing is lost.
void CCustomerInfoDlg::OnClose()
{
    ClearPopupPending();
    DestroyWindow();
}

void CCustomerInfoDlg::OnGreeting()
{
    const QString file = RunRecorder(this, m_pGreeting->text());
    if (file.isNull())
        return;
    m_form.greetingFile = file;
    m_pGreeting->setText(file);
    EnableSave();
}

void CCustomerInfoDlg::OnBell()
{
    const QString file = RunRecorder(this, m_pBell->text());
    if (file.isNull())
        return;
    m_form.bellFile = file;
    m_pBell->setText(file);
    EnableSave();
}

void CCustomerInfoDlg::OnDial(UINT buttonId)
{
    QLineEdit* number = buttonId == IDC_DIAL_MOBILE ? m_pMobile : buttonId == IDC_DIAL_HOME ? m_pHomePhone
                                                                                            : m_pPhone;
    QComboBox* prefix =
        buttonId == IDC_DIAL_MOBILE ? m_pPrefixMobile : buttonId == IDC_DIAL_HOME ? m_pPrefixHome
                                                                                  : m_pPrefixPhone;
    const QString text = number->text();
    if (text.isEmpty())
        return;
    LineState& line = g_env.m_line;
    if (line.nLineState != LINE_IDLE) {
        ShowMessageBox(QStringLiteral("Line is In Use.."), MB_OK);
        return;
    }
    line.strDialName = QString();
    line.strDialNumber = prefix->currentText() + text;
    line.nLineState = LINE_DIAL;
    vl::PostThreadMessage(theApp.m_nCallThreadId, TM_CALL_DIAL, WPARAM(reinterpret_cast<quintptr>(this)), 0);
    if (CBackMainWnd* w = MainWnd())
        w->m_dialCombo.AddNumber(text);
}

void CCustomerInfoDlg::OnImport()
{
    const QString folder = theApp.m_strAppPath.get();
    const QString program = QDir(folder).filePath(LoadString(IDS_ADDRIMPORT_PROGRAM));
    // Waited for without blocking the UI thread: the main window goes on showing calls meanwhile.
    // The process outlives the pop-up, which may be closed first.
    auto* process = new QProcess;
    process->setWorkingDirectory(folder);
    process->setProgram(program);
    QObject::connect(process, &QProcess::finished, process, [process] {
        if (theApp.m_pSearchFrame.load() && g_link)
            g_link->PostAddrBookChanged(3);
        process->deleteLater();
    });
    if (!QFileInfo(program).isExecutable() || !(process->start(), process->waitForStarted())) {
        delete process;
        ShowMessageById(IDS_ADDRIMPORT_FAILED, MB_OK);
    }
}

// May be called repeatedly; only the first call acts. It runs inside the form's own button and key
// handlers, so deletion is left to the event loop, while leaving the list at once keeps
// FindCallerPopup from returning a form that is going away.
void CCustomerInfoDlg::DestroyWindow()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    hide();
    g_env.m_arrCallerPopups.removeAll(this);
    deleteLater();
}

void CCustomerInfoDlg::closeEvent(QCloseEvent* event)
{
    // Refusing the event keeps Qt from closing the window its own way; OnClose hides it and
    // schedules its deletion.
    event->ignore();
    OnClose();
}

void CCustomerInfoDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape are kept from QDialog, which would click a default button or reject. Enter
    // typed in the address or notes is used up by that edit as a line break and does not get here.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnOK();
        return;
    case Qt::Key_Escape:
        OnCancel();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
