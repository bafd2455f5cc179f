/*
 * Lets the user compose a voice message and stores it as rows of the outgoing queue, for e-mail or
 * for delivery calls. The sheet creates its two pages in OnInitDialog, after the opener has set
 * the mode and row id, and passes Send and Save to the page on show. A page copies its controls
 * into members with TakeFields, works on those, and writes them back with ShowFields. AddRow
 * stores the result, and the send flag decides its fate: 2 is picked up by the queue sender, 0 is
 * merely saved, 1 is already sent. After queuing, the page wakes the sender through the poster.
 */
#include "messaging/VoiceMessageDlg.h"

#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "data/GroupSet.h"
#include "mainwnd/WaveDialogSupport.h"
#include "messaging/MailSend.h"
#include "messaging/NotifierWindows.h"
#include "platform/msg/Clock.h"
#include "platform/profile/Profile.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimeEdit>
#include <QVBoxLayout>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {

// The argument to GetWaveFileName: a page asks with 3 when it opens, to show a name, and with 4
// when it stores.
constexpr int kTakeWaveName = 4;
constexpr int kPeekWaveName = 3;
constexpr std::uint32_t kMailWakeMs = 2000;
constexpr std::uint32_t kPhoneWakeMs = 1000;
// Stored in fsendkind; the queue sender mails a row of kind 0 and dials for any other.
constexpr LONG kKindMail = 0, kKindPhone = 1;

constexpr unsigned kMobileNotice = 1089;   // dialog 383's static under the numbers

// An empty name would give the folder's path with a trailing '/', so a caller that may get no name
// has to test the name itself.
QString VoiceMailFile(const QString& name) { return theApp.GetVoiceMailPath() + QLatin1Char('/') + name; }

// The parent owns the button. The object name carries the control id, for example "button1" for
// the id 1.
QPushButton* Button(const QString& caption, int id, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    return b;
}

}   // namespace

// ---- the set-time dialog

CSetTimeDlg::CSetTimeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetTimeDlg"));
    setWindowTitle(DialogText(IDD, 0));
    setModal(true);
    // Starts from the present moment at each opening, not from a time chosen before.
    const QDateTime now = vl::currentClock().localNow();
    m_tmDate = m_tmTime = now;
    m_date = new QDateEdit(now.date(), this);
    m_date->setObjectName(QStringLiteral("date%1").arg(IDC_DATE));
    m_date->setCalendarPopup(true);
    m_time = new QTimeEdit(now.time(), this);
    m_time->setObjectName(QStringLiteral("time%1").arg(IDC_TIME));
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* ok = Button(DialogText(IDD, 1), 1, this);
    ok->setDefault(true);
    auto* cancel = Button(DialogText(IDD, 2), 2, this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_date, 0, 0);
    layout->addWidget(m_time, 0, 1);
    layout->addWidget(ok, 1, 0);
    layout->addWidget(cancel, 1, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CSetTimeDlg::accept()
{
    // Each value takes just its own half from the controls. Opened on 1 March at 10:00 and set to
    // 3 March, 14:30, m_tmDate becomes 3 March 10:00 and m_tmTime 1 March 14:30, so the caller has
    // to combine the date of one with the time of the other. After Cancel both keep the opening
    // time.
    m_tmDate = QDateTime(m_date->date(), m_tmDate.time());
    m_tmTime = QDateTime(m_tmTime.date(), m_time->time());
    QDialog::accept();
}

// ---- what both pages share

CVoicePage::CVoicePage(CVoiceMessageDlg* sheet, ICallPoster& poster, int messageFileId)
    : QWidget(sheet), m_pSheet(sheet), m_poster(poster)
{
    // The shared controls are created here without a layout; each derived page places them in its
    // own grid and sets the button texts.
    m_editSubject = new QLineEdit(this);
    m_editSubject->setObjectName(QStringLiteral("edit%1").arg(IDC_SUBJECT));
    m_editSubject->setMaxLength(kSubjectLimit);
    m_editText = new QPlainTextEdit(this);
    m_editText->setObjectName(QStringLiteral("edit%1").arg(IDC_TEXT));
    m_editFile = new QLineEdit(this);
    m_editFile->setObjectName(QStringLiteral("edit%1").arg(messageFileId));
    // Read-only, because the path is meant to come from the recorder or a stored row, and
    // TakeFields reads it back from here as the message file.
    m_editFile->setReadOnly(true);
    m_editSendTime = new QLineEdit(this);
    m_editSendTime->setObjectName(QStringLiteral("edit%1").arg(IDC_SEND_TIME));
    m_editSendTime->setReadOnly(true);
    // Their texts are the page's own (each page is a dialog of its own).
    m_btnRecord = Button(QString(), IDC_RECORD, this);
    m_btnSetTime = Button(QString(), IDC_SET_TIME, this);
    connect(m_btnRecord, &QPushButton::clicked, this, &CVoicePage::OnRecord);
    connect(m_btnSetTime, &QPushButton::clicked, this, &CVoicePage::OnSetTime);
    // The text box keeps to the column's size as the user types.
    connect(m_editText, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editText->toPlainText();
        if (text.size() > kTextLimit) {
            // Without the blocker setPlainText would raise textChanged again from inside this
            // handler. It also puts the cursor at the start, so the cursor is moved to the end for
            // the user to go on typing.
            const QSignalBlocker blocker(m_editText);
            m_editText->setPlainText(text.left(kTextLimit));
            m_editText->moveCursor(QTextCursor::End);
        }
    });
}

CVoicePage::~CVoicePage() = default;

void CVoicePage::PeekVoiceFile()
{
    m_strWaveName = theApp.GetWaveFileName(kPeekWaveName);
    m_strVoiceFile = VoiceMailFile(m_strWaveName);
}

bool CVoicePage::OpenSheetRow()
{
    // An empty or non-numeric row id counts as no row. On success the set stays open on the row
    // for LoadStored and the page's own reads; the page closes it at the end of its OnInitDialog.
    bool number = false;
    const LONG id = m_pSheet->m_strRowId.toLong(&number);
    return number && m_stampSet.OpenById(id);
}

void CVoicePage::LoadStored()
{
    // Needs m_stampSet to be on a row. The date and time members both get the full stored value,
    // from which SendTimeValue can put the same moment together again.
    m_strSendTime = FormatSendTime(m_stampSet.m_fsendtime);
    m_tmSendDate = m_tmSendTime = m_stampSet.m_fsendtime;
    m_strSubject = m_stampSet.m_ftitle;
    m_strText = m_stampSet.m_ftext;
}

void CVoicePage::TakeFields()
{
    // Must run before any step that ends in ShowFields, which would otherwise overwrite what the
    // user has typed with older member values.
    m_strSubject = m_editSubject->text();
    m_strText = m_editText->toPlainText().left(kTextLimit);
    m_strSendTime = m_editSendTime->text();
    m_strMessageFile = m_editFile->text();
}

void CVoicePage::ShowFields()
{
    m_editSubject->setText(m_strSubject);
    m_editText->setPlainText(m_strText);
    m_editSendTime->setText(m_strSendTime);
    m_editFile->setText(m_strMessageFile);
}

QDateTime CVoicePage::SendTimeValue() const
{
    // The clock is read at the call, so callers that store several rows call this once and share
    // the value.
    if (IsSendNow())
        return vl::currentClock().localNow();
    return QDateTime(m_tmSendDate.date(), m_tmSendTime.time());
}

void CVoicePage::OnRecord()
{
    TakeFields();
    QString recorded;
    // The recorder's path is taken over only when it reports success; otherwise the former message
    // file stays.
    if (RunVoiceRecorder(nullptr, m_strMessageFile, true, &recorded))
        m_strMessageFile = recorded;
    ShowFields();
}

void CVoicePage::OnSetTime()
{
    TakeFields();
    CSetTimeDlg dlg;
    if (dlg.exec() == QDialog::Accepted) {
        m_tmSendDate = dlg.m_tmDate;
        m_tmSendTime = dlg.m_tmTime;
        // The text in the field is rebuilt from the same two halves that SendTimeValue combines,
        // so what is shown and what is stored agree.
        m_strSendTime = FormatSendTime(QDateTime(m_tmSendDate.date(), m_tmSendTime.time()));
    }
    ShowFields();
}

QString CVoicePage::TakeStoredFile()
{
    // For a new message the file in the field is the one stored, and the name returned by the call
    // is not used.
    if (m_nOpenMode == 0) {
        theApp.GetWaveFileName(kTakeWaveName);
        return m_strMessageFile;
    }
    // An opened message keeps its file: the new rows get a copy of their own.
    const QString name = theApp.GetWaveFileName(kTakeWaveName);
    // The empty result tells StoreMessage and StoreRows that there is no name to store under, and
    // they give up before adding a row.
    if (name.isEmpty())
        return QString();
    m_strWaveName = name;
    m_strVoiceFile = VoiceMailFile(name);
    if (QFileInfo(m_strMessageFile).isFile()) {
        // QFile::copy refuses to overwrite, so a leftover file of that name has to go first. A
        // failed copy is logged and does not stop the storing.
        QFile::remove(m_strVoiceFile);
        if (!QFile::copy(m_strMessageFile, m_strVoiceFile))
            WriteLog(theApp.m_strAppPath, QStringLiteral("voice message copy failed: ") + m_strVoiceFile);
    }
    return m_strVoiceFile;
}

bool CVoicePage::AddRow(const std::function<void(CStampMailSet&)>& fill)
{
    CStampMailSet& set = m_stampSet;
    // The set is shared with the page's loading code, so its filter, sort and parameters are
    // cleared before the statement here is opened. The query serves as a place to append to, not
    // to read rows.
    set.Close();
    set.m_strFilter.clear();
    set.m_strSort.clear();
    set.m_params.clear();
    if (!set.Open(vl::db::OpenType::Dynaset, QStringLiteral("SELECT * FROM VStampMail WHERE ID = 0")) || !set.AddNew()) {
        set.LogError(QStringLiteral("CVoicePage::AddRow"));
        return false;
    }
    // Set before fill runs, so a caller's fill could still replace it.
    set.m_CustomerID = 1;
    fill(set);
    if (!set.Update()) {
        set.LogError(QStringLiteral("CVoicePage::AddRow"));
        set.CancelUpdate();
        return false;
    }
    // The new row's ID is known only once it is stored; the set moves to that row to read it. The
    // outcome of SetReplyId does not change the result, because the message itself is stored by
    // then.
    set.MoveLast();
    set.SetReplyId(set.m_ID);
    return true;
}

void CVoicePage::WakeSender(std::uint32_t afterMs)
{
    // Blocks the calling thread for the whole pause, so the sheet does not react meanwhile. Call
    // it after the row is stored, since the message makes the sender look at the queue.
    Sleep(afterMs);
    m_poster.PostNotifier(TM_CHECK_STAMPMAIL, 0);
}

// ---- the mail compose page

CMailComposeDlg::CMailComposeDlg(CVoiceMessageDlg* sheet, ICallPoster& poster)
    : CVoicePage(sheet, poster, IDC_MESSAGE_FILE)
{
    setObjectName(QStringLiteral("MailComposeDlg"));
    m_btnRecord->setText(DialogText(IDD, IDC_RECORD));
    m_btnSetTime->setText(DialogText(IDD, IDC_SET_TIME));
    auto* btnTo = Button(DialogText(IDD, IDC_TO_PICK), IDC_TO_PICK, this);
    auto* btnCc = Button(DialogText(IDD, IDC_CC_PICK), IDC_CC_PICK, this);
    m_boxTo = MakeRecipientBox(this, kBoxTo);
    m_boxTo->Widget()->setObjectName(QStringLiteral("combo%1").arg(IDC_TO));
    m_boxCc = MakeRecipientBox(this, kBoxCc);
    m_boxCc->Widget()->setObjectName(QStringLiteral("combo%1").arg(IDC_CC));
    auto* btnAttach = Button(DialogText(IDD, IDC_ATTACH), IDC_ATTACH, this);
    m_boxAttach = MakeRecipientBox(this, kBoxPlain);
    m_boxAttach->Widget()->setObjectName(QStringLiteral("combo%1").arg(IDC_ATTACHMENTS));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress%1").arg(IDC_PROGRESS));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    auto* grid = new QGridLayout(this);
    grid->addWidget(btnTo, 0, 0);
    grid->addWidget(m_boxTo->Widget(), 0, 1, 1, 2);
    grid->addWidget(btnCc, 1, 0);
    grid->addWidget(m_boxCc->Widget(), 1, 1, 1, 2);
    grid->addWidget(m_btnRecord, 2, 0);
    grid->addWidget(m_editFile, 2, 1, 1, 2);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_SUBJECT)), this), 3, 0);
    grid->addWidget(m_editSubject, 3, 1, 1, 2);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_TEXT)), this), 4, 0);
    grid->addWidget(m_editText, 4, 1, 1, 2);
    grid->addWidget(btnAttach, 5, 0);
    grid->addWidget(m_boxAttach->Widget(), 5, 1, 1, 2);
    grid->addWidget(m_btnSetTime, 6, 0);
    grid->addWidget(m_editSendTime, 6, 1, 1, 2);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_PROGRESS)), this), 7, 0);
    grid->addWidget(m_progress, 7, 1, 1, 2);

    // Both buttons open the same picker, which is handed the To and Cc boxes together.
    connect(btnTo, &QPushButton::clicked, this, &CMailComposeDlg::OnPickRecipients);
    connect(btnCc, &QPushButton::clicked, this, &CMailComposeDlg::OnPickRecipients);
    connect(btnAttach, &QPushButton::clicked, this, &CMailComposeDlg::OnAttach);
}

CMailComposeDlg::~CMailComposeDlg() = default;

void CMailComposeDlg::OnInitDialog()
{
    PeekVoiceFile();
    m_nOpenMode = m_pSheet->m_nOpenMode;
    // Mode 1 reopens a stored mail with its recipients and attachments. Mode 2 belongs to the
    // phone page, so here it loads the shared fields but no recipients. Any other mode starts a
    // new message.
    if (m_nOpenMode == 1) {
        if (OpenSheetRow()) {
            LoadStored();
            for (const QString& to : CStampMailNotifyWnd::SplitAddressList(m_stampSet.m_fto))
                m_boxTo->AddEntry(to, QString(), '?');
            for (const QString& cc : CStampMailNotifyWnd::SplitAddressList(m_stampSet.m_fmailcc))
                m_boxCc->AddEntry(cc, QString(), '?');
            // Undoes the order used by StoreMessage: for "a.wav;b.pdf;c.doc" the message file is
            // a.wav, and the other two go to the attachment box.
            const QStringList files = CStampMailNotifyWnd::SplitAddressList(m_stampSet.m_fattatchfile);
            m_strMessageFile = files.isEmpty() ? QString() : files.first();
            for (qsizetype i = 1; i < files.size(); ++i)
                m_boxAttach->AddEntry(files.at(i), QString(), '?');
            if (!m_strMessageFile.isEmpty())
                m_strVoiceFile = m_strMessageFile;
        }
    } else if (m_nOpenMode == 2) {
        if (OpenSheetRow()) {
            LoadStored();
            m_strMessageFile = m_stampSet.m_fattatchfile;
        }
    } else {
        m_strSendTime = SendNowText();
        m_strMessageFile = m_strVoiceFile;
        m_boxTo->RemoveAll();
        if (m_pSheet->m_nMode == CVoiceMessageDlg::kFromAddressBook) {
            const AddressBookSelection& sel = m_pSheet->m_addrSelection;
            if (sel.kind != QLatin1String("U")) {
                // Every member's address, each followed by ';' (also the empty ones).
                CAddrListSet members;
                QString value;
                if (members.Open()) {
                    for (; !members.IsEOF(); members.MoveNext())
                        if (members.m_GName == sel.name)
                            value += members.m_Email + QLatin1Char(';');
                } else {
                    members.LogError(QStringLiteral("CMailComposeDlg::OnInitDialog"));
                }
                m_boxTo->AddEntry(sel.name, value, 'G');
            } else {
                m_boxTo->AddEntry(sel.name, sel.email, 'U');
            }
            // The address-book selection is used up here, so the sheet no longer counts as opened
            // from the address book.
            m_pSheet->m_nMode = 0;
        }
    }
    m_stampSet.Close();
    ShowFields();
}

void CMailComposeDlg::OnPickRecipients()
{
    PickRecipients(this, 0, m_boxTo.get(), m_boxCc.get());
}

void CMailComposeDlg::OnAttach()
{
    QString path;
    if (RunAttachFileDialog(this, &path))
        m_boxAttach->AddEntry(path, QString(), '?');
}

void CMailComposeDlg::JoinLists()
{
    // To and Cc take the entries' values, so a group contributes its members' addresses and not
    // its name. Attachments take the texts, which hold the file paths.
    m_strTo = JoinValues(m_boxTo->Entries());
    m_strCc = JoinValues(m_boxCc->Entries());
    m_strAttachments = JoinTexts(m_boxAttach->Entries());
}

BOOL CMailComposeDlg::OnSend()
{
    // Text typed but not yet turned into an entry must be committed before JoinLists, or that
    // recipient would be missing from the lists.
    m_boxTo->CommitTypedText();
    m_boxCc->CommitTypedText();
    JoinLists();
    TakeFields();
    // Tested for a later send too, although the mail then leaves through the queue sender; OnSave
    // makes neither this test nor the one for a recipient.
    if (g_env.m_mail.SMTPAddr.get().isEmpty()) {
        ShowMessageById(IDS_NO_MAIL_SERVER);
        return FALSE;
    }
    if (m_strTo.isEmpty()) {
        ShowMessageById(IDS_ENTER_RECIPIENT);
        return FALSE;
    }
    if (IsSendNow()) {
        // SendMail returns TRUE on failure, so this branch keeps the sheet open for another try.
        if (SendMail())
            return FALSE;
        // The mail is out: a row that cannot be stored loses only the copy in the queue.
        StoreMessage(1, 1);
        return TRUE;
    }
    // Flag 2 with result 0 is what the queue sender's query looks for; the 1 and 1 stored above
    // keep a mail already sent out of it.
    if (!StoreMessage(2, 0))
        return FALSE;   // nothing queued: the sheet stays for another try
    WakeSender(kMailWakeMs);
    return TRUE;
}

BOOL CMailComposeDlg::OnSave()
{
    // Same order as in OnSend, but flag 0 keeps the row out of the sender's query, so no sender is
    // woken.
    m_boxTo->CommitTypedText();
    m_boxCc->CommitTypedText();
    JoinLists();
    TakeFields();
    return StoreMessage(0, 0) ? TRUE : FALSE;
}

// Sends at once on the calling thread. TRUE means failure, after the user has seen the reason;
// FALSE means the mail was sent.
BOOL CMailComposeDlg::SendMail()
{
    MailRequest request;
    for (const QString& address : MailAddressesOf(m_boxTo->Entries()))
        request.recipients.append({address, vl::mail::kRecipientTo});
    for (const QString& address : MailAddressesOf(m_boxCc->Entries()))
        request.recipients.append({address, vl::mail::kRecipientCc});
    request.mimeSettings = true;
    request.subject = m_strSubject;
    request.body = m_strText;
    // The recording and the user's own files are passed with different attachment kinds, so keep
    // the two apart when adding a source of files.
    if (!m_strMessageFile.isEmpty())
        request.attachments.append({m_strMessageFile, vl::mail::kAttachProgramFile});
    for (const RecipientEntry& file : m_boxAttach->Entries())
        request.attachments.append({file.text, vl::mail::kAttachUserFile});
    request.progress = &MailProgressToBar;
    request.progressUser = m_progress;
    m_progress->setValue(0);

    const MailOutcome outcome = SendMailRequest(request);
    if (outcome.sent())
        return FALSE;
    // A send that could not start (no component, a refused value) gets the unknown error's text.
    ShowMessageBox(MailResultText(outcome.completed ? outcome.result : vl::mail::kErrUnknown), MB_OK);
    // Back to zero, so that a failed send does not leave a half-filled bar for the next try.
    m_progress->setValue(0);
    return TRUE;
}

bool CMailComposeDlg::StoreMessage(LONG sendFlag, LONG result)
{
    // Repeats the reading of the controls, so the row gets what they hold now. The To, Cc and
    // attachment lists are not part of it; the caller must have run JoinLists.
    TakeFields();
    const QDateTime sendTime = SendTimeValue();
    const QString file = TakeStoredFile();
    // An empty name is an error only for an opened message, which needs a copy of its own; a new
    // message may go without a recording.
    if (m_nOpenMode != 0 && file.isEmpty())
        return false;
    ShowFields();
    return AddRow([&](CStampMailSet& set) {
        set.m_fto = m_strTo;
        set.m_fmailcc = m_strCc;
        set.m_fsendflag = sendFlag;
        set.m_fsendtime = sendTime;
        set.m_fsendkind = kKindMail;
        set.m_ftitle = m_strSubject;
        set.m_ftext = m_strText;
        // The message file comes first, since both the reopened page and the sender's
        // CurrentMessageFile take the first entry as the recording: "rec.wav" with "b.pdf" is
        // stored as "rec.wav;b.pdf".
        set.m_fattatchfile = m_strAttachments.isEmpty() ? file : file + QLatin1Char(';') + m_strAttachments;
        set.m_fresult = result;
    });
}

// ---- the send-by-phone page

CSendByPhoneDlg::CSendByPhoneDlg(CVoiceMessageDlg* sheet, ICallPoster& poster)
    : CVoicePage(sheet, poster, IDC_MESSAGE_FILE)
{
    setObjectName(QStringLiteral("SendByPhoneDlg"));
    m_btnRecord->setText(DialogText(IDD, IDC_RECORD));
    m_btnSetTime->setText(DialogText(IDD, IDC_SET_TIME));
    auto* btnPick = Button(DialogText(IDD, IDC_NUMBER_PICK), IDC_NUMBER_PICK, this);
    m_comboPrefix = new QComboBox(this);
    m_comboPrefix->setObjectName(QStringLiteral("combo%1").arg(IDC_PREFIX));
    // Editable, so that a prefix not in the list can be typed; StoreRows reads the current text,
    // not the selected item.
    m_comboPrefix->setEditable(true);
    m_comboPrefix->setInsertPolicy(QComboBox::InsertAlphabetically);
    m_boxNumbers = MakeRecipientBox(this, kBoxPhone);
    m_boxNumbers->Widget()->setObjectName(QStringLiteral("combo%1").arg(IDC_NUMBERS));
    auto* notice = new QLabel(DialogText(IDD, kMobileNotice), this);
    notice->setObjectName(QStringLiteral("static1089"));
    notice->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(btnPick, 0, 0);
    grid->addWidget(m_comboPrefix, 0, 1);
    grid->addWidget(m_boxNumbers->Widget(), 0, 2);
    grid->addWidget(m_btnRecord, 1, 0);
    grid->addWidget(m_editFile, 1, 1, 1, 2);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_SUBJECT)), this), 2, 0);
    grid->addWidget(m_editSubject, 2, 1, 1, 2);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_TEXT)), this), 3, 0);
    grid->addWidget(m_editText, 3, 1, 1, 2);
    grid->addWidget(m_btnSetTime, 4, 0);
    grid->addWidget(m_editSendTime, 4, 1, 1, 2);
    grid->addWidget(notice, 5, 0, 1, 3);

    connect(btnPick, &QPushButton::clicked, this, &CSendByPhoneDlg::OnPickNumbers);
}

CSendByPhoneDlg::~CSendByPhoneDlg() = default;

void CSendByPhoneDlg::OnInitDialog()
{
    PeekVoiceFile();
    m_nOpenMode = m_pSheet->m_nOpenMode;
    // For mode 1 the stored row is a mail: the shared fields are loaded from it below, but its
    // recipients are not taken as numbers.
    const bool opened = m_nOpenMode != 0 && OpenSheetRow();
    if (opened && m_nOpenMode == 2)
        m_boxNumbers->AddEntry(m_stampSet.m_fto, QString(), '?');
    const QStringList prefixes = OutsideLinePrefixes();
    // Starts at the second prefix of the list and skips those already in the box.
    for (qsizetype i = 1; i < prefixes.size(); ++i)
        if (m_comboPrefix->findText(prefixes.at(i)) < 0)
            m_comboPrefix->addItem(prefixes.at(i));
    // Sorted before the first item is selected, so that index 0 is the first in order.
    m_comboPrefix->model()->sort(0);
    if (m_comboPrefix->count() > 0)
        m_comboPrefix->setCurrentIndex(0);
    if (opened) {
        LoadStored();
        m_strMessageFile = m_stampSet.m_fattatchfile;
        // Comes after setCurrentIndex, which would replace the edit text with the selected item's.
        m_comboPrefix->setEditText(m_stampSet.m_fPrefix);
        if (m_nOpenMode == 2)
            m_boxNumbers->SetEditText(m_stampSet.m_fto);
        if (!m_strMessageFile.isEmpty())
            m_strVoiceFile = m_strMessageFile;
    } else if (m_nOpenMode == 0) {
        m_strSendTime = SendNowText();
        m_strMessageFile = m_strVoiceFile;
    }
    m_stampSet.Close();
    ShowFields();
}

void CSendByPhoneDlg::OnPickNumbers()
{
    // The second argument tells the picker's use: 1 here with a single box, 0 on the mail page
    // with To and Cc.
    PickRecipients(this, 1, m_boxNumbers.get(), nullptr);
}

BOOL CSendByPhoneDlg::OnSend()
{
    m_boxNumbers->CommitTypedText();
    TakeFields();
    if (m_boxNumbers->Entries().isEmpty()) {
        ShowMessageById(IDS_ENTER_PHONE_NUMBER);
        return FALSE;
    }
    // A busy line matters only for a call wanted now; a later one is queued, and the sender itself
    // waits for the line.
    if (IsSendNow() && g_env.m_line.nLineState != LINE_IDLE) {
        ShowMessageById(IDS_TELEPHONE_IN_USE);
        return FALSE;
    }
    if (!StoreRows(2))
        return FALSE;
    WakeSender(kPhoneWakeMs);
    return TRUE;
}

BOOL CSendByPhoneDlg::OnSave()
{
    m_boxNumbers->CommitTypedText();
    TakeFields();
    return StoreRows(0) ? TRUE : FALSE;
}

bool CSendByPhoneDlg::StoreRows(LONG sendFlag)
{
    // The time and the file are fetched once before the loop, so all rows of one message share
    // them, and an opened message is copied once, not once per number.
    const QDateTime sendTime = SendTimeValue();
    const QString file = TakeStoredFile();
    if (m_nOpenMode != 0 && file.isEmpty())
        return false;
    ShowFields();
    const QString prefix = m_comboPrefix->currentText();
    bool stored = true;
    for (const RecipientEntry& number : m_boxNumbers->Entries()) {
        // AddRow stands before "&& stored" on purpose: with the operands swapped, one failed row
        // would keep the remaining numbers from being stored. For three numbers there are three
        // rows, each dialled on its own, and the result is true only if none failed.
        stored = AddRow([&](CStampMailSet& set) {
                     set.m_fto = number.value;
                     set.m_fsendflag = sendFlag;
                     set.m_fsendtime = sendTime;
                     set.m_fsendkind = kKindPhone;
                     set.m_ftitle = m_strSubject;
                     set.m_ftext = m_strText;
                     set.m_fattatchfile = file;
                     set.m_fresult = 0;
                     set.m_fPrefix = prefix;
                 }) &&
            stored;
    }
    return stored;
}

// ---- the sheet

CVoiceMessageDlg::CVoiceMessageDlg(QWidget* parent, ICallPoster& poster) : QDialog(parent), m_poster(poster)
{
    setObjectName(QStringLiteral("VoiceMessageDlg"));
    setWindowTitle(DialogText(IDD, 0));
    setModal(true);
    m_tab = new QTabBar(this);
    m_tab->setObjectName(QStringLiteral("tab%1").arg(IDC_TAB));
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("frame%1").arg(IDC_PAGE_FRAME));
    m_btnSend = Button(DialogText(IDD, IDC_SEND), IDC_SEND, this);
    m_btnSave = Button(DialogText(IDD, 1), 1, this);
    // Save is the default button, so Enter does not send by accident.
    m_btnSave->setDefault(true);
    m_btnCancel = Button(DialogText(IDD, 2), 2, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tab);
    layout->addWidget(m_frame, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSend);
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);

    connect(m_btnSend, &QPushButton::clicked, this, &CVoiceMessageDlg::OnSend);
    connect(m_btnSave, &QPushButton::clicked, this, &CVoiceMessageDlg::OnSave);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CVoiceMessageDlg::~CVoiceMessageDlg() = default;

void CVoiceMessageDlg::OnInitDialog()
{
    if (m_bInitialised)
        return;
    // The pages are made here and not in the constructor, because they read the mode, row id and
    // selection that the opener sets on the sheet in between. The flag lets the opener call this
    // ahead of DoModal without building the pages twice.
    m_bInitialised = true;
    m_pageMail = new CMailComposeDlg(this, m_poster);
    m_pagePhone = new CSendByPhoneDlg(this, m_poster);
    // Both pages lie over the frame, one shown at a time.
    auto* stack = new QGridLayout(m_frame);
    stack->setContentsMargins(0, 0, 0, 0);
    // The pages are constructed with the sheet as parent and then moved into the frame; their
    // pointer to the sheet is separate and stays valid.
    m_pageMail->setParent(m_frame);
    m_pagePhone->setParent(m_frame);
    stack->addWidget(m_pageMail, 0, 0);
    stack->addWidget(m_pagePhone, 0, 0);
    m_pageMail->OnInitDialog();
    m_pagePhone->OnInitDialog();

    vl::Profile& profile = vl::Profile::user();
    // The place saved by done() at the last closing, or 100, 100 the first time.
    move(profile.GetProfileInt(QStringLiteral("UI"), QStringLiteral("nVoiceMailXPos"), 100),
         profile.GetProfileInt(QStringLiteral("UI"), QStringLiteral("nVoiceMailYPos"), 100));
    m_tab->addTab(vl::strings::LoadString(IDS_SEND_BY_MAIL));
    m_tab->addTab(vl::strings::LoadString(IDS_SEND_BY_PHONE));
    // Mode 2 opens on the phone page, modes 0 and 1 on the mail page. The tabs must exist by now
    // for the index to take effect, and the signal is connected afterwards because adding the
    // first tab already raises it.
    ShowPage(m_nOpenMode != 0 && m_nOpenMode != 1);
    connect(m_tab, &QTabBar::currentChanged, this, [this](int index) { ShowPage(index == 1); });
    // The main window stays usable while the sheet is open.
    SetAppMainWindowEnabled(true);
}

int CVoiceMessageDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CVoiceMessageDlg::ShowPage(BOOL phone)
{
    m_pageMail->hide();
    m_pagePhone->hide();
    (phone ? static_cast<QWidget*>(m_pagePhone) : m_pageMail)->show();
    // Keeps setCurrentIndex from raising currentChanged, which is connected to this very method.
    const QSignalBlocker blocker(m_tab);
    m_tab->setCurrentIndex(phone ? 1 : 0);
}

CVoicePage* CVoiceMessageDlg::CurrentPage() const
{
    // Before OnInitDialog there are no pages, and OnSend and OnSave then do nothing.
    if (!m_pageMail)
        return nullptr;
    return m_tab->currentIndex() == 1 ? static_cast<CVoicePage*>(m_pagePhone) : m_pageMail;
}

void CVoiceMessageDlg::OnSend()
{
    CVoicePage* page = CurrentPage();
    if (!page)
        return;
    // Neither Cancel nor Save can be clicked while the page sends or stores. They come back only
    // when the page refuses or fails, as success closes the sheet.
    m_btnCancel->setEnabled(false);
    m_btnSave->setEnabled(false);
    if (page->OnSend()) {
        done(QDialog::Accepted);
        return;
    }
    m_btnCancel->setEnabled(true);
    m_btnSave->setEnabled(true);
}

void CVoiceMessageDlg::OnSave()
{
    CVoicePage* page = CurrentPage();
    if (page && page->OnSave())
        done(QDialog::Accepted);
}

void CVoiceMessageDlg::done(int result)
{
    // accept() and reject() both end up here, so the position is kept whichever way the sheet
    // closes. It is read before the base class hides the window.
    vl::Profile& profile = vl::Profile::user();
    profile.WriteProfileInt(QStringLiteral("UI"), QStringLiteral("nVoiceMailXPos"), x());
    profile.WriteProfileInt(QStringLiteral("UI"), QStringLiteral("nVoiceMailYPos"), y());
    QDialog::done(result);
}
