#include "messaging/SendMailDlg.h"

#include "core/StringIds.h"
#include "platform/strings/StringTable.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/DataSet.h"
#include "messaging/MailSend.h"
#include "messaging/NotifierWindows.h"
#include "platform/mail/MailClient.h"
#include "platform/msg/Clock.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {

constexpr int kClientTextLimit = 259;   // each text handed to the mail program
// Also bounds the renaming in RecordSentMail: after 999 new names that are all taken, it stops
// trying.
constexpr int kMaxCopyNumber = 999;     // the copy's three-digit number

// A LIKE pattern matching `text` anywhere, with its own wildcards taken literally.
QString ContainsPattern(const QString& text)
{
    return QLatin1Char('%') + EscapeLike(text) + QLatin1Char('%');
}

// The path without the extension of its file name.
QString WithoutExtension(const QString& path)
{
    // A dot counts only after the last separator of either kind, so a dotted folder is left alone:
    // in C:/rec.d/a the dot is at 6 and the slash at 8, and the path comes back whole.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.left(dot) : path;
}

}   // namespace

CSendMailDlg::CSendMailDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SendMailDlg"));
    setWindowTitle(DialogText(IDD, 0));
    setModal(true);

    auto* btnTo = new QPushButton(DialogText(IDD, IDC_TO_PICK), this);
    btnTo->setObjectName(QStringLiteral("button%1").arg(IDC_TO_PICK));
    auto* btnCc = new QPushButton(DialogText(IDD, IDC_CC_PICK), this);
    btnCc->setObjectName(QStringLiteral("button%1").arg(IDC_CC_PICK));
    m_boxTo = MakeRecipientBox(this, kBoxTo);
    m_boxTo->Widget()->setObjectName(QStringLiteral("combo%1").arg(IDC_TO));
    m_boxCc = MakeRecipientBox(this, kBoxCc);
    m_boxCc->Widget()->setObjectName(QStringLiteral("combo%1").arg(IDC_CC));
    m_editSubject = new QLineEdit(this);
    m_editSubject->setObjectName(QStringLiteral("edit%1").arg(IDC_SUBJECT));
    m_editBody = new QPlainTextEdit(this);
    m_editBody->setObjectName(QStringLiteral("edit%1").arg(IDC_BODY));
    m_editBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_comboAttach = new QComboBox(this);
    m_comboAttach->setObjectName(QStringLiteral("combo%1").arg(IDC_ATTACHMENTS));
    m_btnPlay = new QPushButton(DialogText(IDD, IDC_PLAY), this);
    m_btnPlay->setObjectName(QStringLiteral("button%1").arg(IDC_PLAY));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress%1").arg(IDC_PROGRESS));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_btnSend = new QPushButton(DialogText(IDD, IDC_SEND), this);
    m_btnSend->setObjectName(QStringLiteral("button%1").arg(IDC_SEND));
    auto* btnCancel = new QPushButton(DialogText(IDD, 2), this);
    btnCancel->setObjectName(QStringLiteral("button2"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(btnTo, 0, 0);
    grid->addWidget(m_boxTo->Widget(), 0, 1, 1, 2);
    grid->addWidget(btnCc, 1, 0);
    grid->addWidget(m_boxCc->Widget(), 1, 1, 1, 2);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_SUBJECT)), this), 2, 0);
    grid->addWidget(m_editSubject, 2, 1, 1, 2);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_BODY)), this), 3, 0);
    grid->addWidget(m_editBody, 3, 1, 1, 2);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_ATTACHMENTS)), this), 4, 0);
    grid->addWidget(m_comboAttach, 4, 1);
    grid->addWidget(m_btnPlay, 4, 2);
    grid->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_PROGRESS)), this), 5, 0);
    grid->addWidget(m_progress, 5, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSend);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 6, 0, 1, 3);

    connect(btnTo, &QPushButton::clicked, this, &CSendMailDlg::OnPickRecipients);
    connect(btnCc, &QPushButton::clicked, this, &CSendMailDlg::OnPickRecipients);
    connect(m_comboAttach, &QComboBox::currentIndexChanged, this, &CSendMailDlg::OnAttachmentSelected);
    connect(m_btnPlay, &QPushButton::clicked, this, &CSendMailDlg::OnPlay);
    connect(m_btnSend, &QPushButton::clicked, this, &CSendMailDlg::Send);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CSendMailDlg::~CSendMailDlg() = default;

void CSendMailDlg::OnInitDialog()
{
    // An opener may call this before DoModal, which calls it again; a second run would add every
    // recipient and attachment twice and overwrite what was typed.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    for (const QString& to : CStampMailNotifyWnd::SplitAddressList(m_strTo))
        m_boxTo->AddEntry(to, QString(), '?');
    for (const QString& cc : CStampMailNotifyWnd::SplitAddressList(m_strCc))
        m_boxCc->AddEntry(cc, QString(), '?');
    const QStringList files = CStampMailNotifyWnd::SplitAddressList(m_strAttachments);
    // From here on the member holds the first file alone, as OnPlay and RecordSentMail expect; the
    // full list remains in the combo box.
    m_strAttachments = files.isEmpty() ? QString() : files.first();
    {
        // Filling an empty combo box selects its first item and emits the change. Blocking the
        // signals keeps that and the reset to -1 from reaching OnAttachmentSelected, which would
        // disable the play button at the start.
        const QSignalBlocker blocker(m_comboAttach);
        m_comboAttach->addItems(files);
        m_comboAttach->setCurrentIndex(-1);
    }
    m_editSubject->setText(m_strSubject);
    m_editBody->setPlainText(m_strBody);
}

int CSendMailDlg::DoModal()
{
    OnInitDialog();
    exec();
    // The result is the same whether the message was sent or cancelled, so callers can't learn the
    // outcome from it.
    return QDialog::Rejected;
}

void CSendMailDlg::OnPickRecipients()
{
    // Both buttons come here, because the picker edits the To and Cc lists together; 2 is its
    // send-mail mode.
    PickRecipients(this, 2, m_boxTo.get(), m_boxCc.get());
}

void CSendMailDlg::OnAttachmentSelected()
{
    // OnPlay plays the first attachment whatever is selected, so the button is on for index 0 and
    // off for other entries or none.
    m_btnPlay->setEnabled(m_comboAttach->currentIndex() == 0);
}

void CSendMailDlg::OnPlay()
{
    RunVoiceRecorder(this, m_strAttachments, false, nullptr);
}

// Covers the subject and body alone; the recipient strings and the list of further attachments are
// set by Send.
void CSendMailDlg::TakeControls()
{
    m_strSubject = m_editSubject->text();
    m_strBody = m_editBody->toPlainText();
}

void CSendMailDlg::Send()
{
    m_boxTo->CommitTypedText();
    m_boxCc->CommitTypedText();
    const QList<RecipientEntry> to = m_boxTo->Entries();
    const QList<RecipientEntry> cc = m_boxCc->Entries();
    m_strTo = JoinValues(to);
    m_strCc = JoinValues(cc);
    QStringList more;
    for (int i = 1; i < m_comboAttach->count(); ++i)
        more << m_comboAttach->itemText(i);
    m_strMoreAttachments = more.join(QLatin1Char(';'));

    if (g_env.m_mail.SMTPAddr.get().isEmpty()) {
        ShowMessageById(IDS_NO_MAIL_SERVER);
        return;
    }
    if (m_strTo.isEmpty()) {
        ShowMessageById(IDS_ENTER_RECIPIENT);
        return;
    }
    if (!QFileInfo(m_strAttachments).isFile())
        m_bFirstExists = 0;
    m_progress->setValue(0);
    TakeControls();

    MailRequest request;
    for (const QString& address : MailAddressesOf(to))
        request.recipients.append({address, vl::mail::kRecipientTo});
    for (const QString& address : MailAddressesOf(cc))
        request.recipients.append({address, vl::mail::kRecipientCc});
    request.mimeSettings = true;
    request.subject = m_strSubject;
    request.body = m_strBody;
    for (int i = 0; i < m_comboAttach->count(); ++i)
        request.attachments.append({m_comboAttach->itemText(i), vl::mail::kAttachUserFile});
    request.progress = &MailProgressToBar;
    request.progressUser = m_progress;

    const MailOutcome outcome = SendMailRequest(request);
    if (!outcome.sent()) {
        // A send that could not start (no component, a refused value) gets the unknown error's text.
        ShowMessageBox(MailResultText(outcome.completed ? outcome.result : vl::mail::kErrUnknown), MB_OK);
        m_progress->setValue(0);
        return;
    }
    RecordSentMail();
    done(QDialog::Rejected);
}

QString CSendMailDlg::NextCopyName(const QString& source)
{
    // The number is recognised when exactly three characters stand between the last underscore and
    // the dot: in rec_007.wav these are at 3 and 7, giving rec_008.wav. A name such as rec.mp3 has
    // no number and becomes rec_001.wav. The folder is kept.
    const qsizetype slash = std::max(source.lastIndexOf(QLatin1Char('/')), source.lastIndexOf(QLatin1Char('\\')));
    const QString folder = source.left(slash + 1);
    const QString name = source.mid(slash + 1);
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        dot = name.size();
    const qsizetype us = name.lastIndexOf(QLatin1Char('_'));
    if (us >= 0 && dot - us == 4) {
        bool digits = false;
        const int number = name.mid(us + 1, 3).toInt(&digits);
        if (digits)
            return folder + name.left(us + 1) + QString::asprintf("%03d", number + 1) + QStringLiteral(".wav");
    }
    return folder + name.left(dot) + QStringLiteral("_001.wav");
}

void CSendMailDlg::RecordSentMail()
{
    TakeControls();
    if (m_strAttachments.isEmpty()) {
        // Nothing to copy or number: a row of its own, never one found by an empty file name.
        m_stampSet.Close();
        m_stampSet.m_strFilter.clear();
        m_stampSet.m_strSort.clear();
        m_stampSet.m_params.clear();
        if (!m_stampSet.Open(vl::db::OpenType::Dynaset, QStringLiteral("SELECT * FROM VStampMail WHERE ID = 0")) ||
            !m_stampSet.AddNew()) {
            m_stampSet.LogError(QStringLiteral("CSendMailDlg::RecordSentMail"));
            m_stampSet.Close();
            return;
        }
        FileSentRow(QString(), true);
        return;
    }
    QString source = m_strAttachments;
    if (!m_bFirstExists) {
        // The file is gone: continue the numbering of the copies filed before.
        CStampMailSet earlier;
        earlier.m_strFilter = QStringLiteral("fattatchfile LIKE ? ESCAPE '\\'");
        earlier.m_strSort = QStringLiteral("ID");
        earlier.m_params = {ContainsPattern(WithoutExtension(m_strAttachments))};
        // Sorting by ID makes the last row the newest one filed. If C:/r/call.wav is gone and that
        // row names C:/r/call_002.wav first, the new name is C:/r/call_003.wav. With no matching
        // row, the numbering starts from the attachment's own name at _001.
        if (earlier.Open(vl::db::OpenType::Snapshot, QStringLiteral("SELECT * FROM VStampMail")) && !earlier.IsEOF()) {
            earlier.MoveLast();
            // A filed row names its further attachments after the first one.
            const QStringList files = CStampMailNotifyWnd::SplitAddressList(earlier.m_fattatchfile);
            if (!files.isEmpty())
                source = files.first();
        } else if (!earlier.IsOpen()) {
            earlier.LogError(QStringLiteral("CSendMailDlg::RecordSentMail"));
        }
    }
    QString fileName = NextCopyName(source);
    if (m_bFirstExists) {
        // Never over a copy that exists: the next number is tried instead, up to the last
        // three-digit one; any other failure ends the trying.
        for (int attempt = 0; !QFile::copy(m_strAttachments, fileName); ++attempt) {
            if (!QFileInfo::exists(fileName) || attempt >= kMaxCopyNumber) {
                WriteLog(theApp.m_strAppPath, QStringLiteral("CSendMailDlg::RecordSentMail: copy failed: ") + fileName);
                break;
            }
            fileName = NextCopyName(fileName);
        }
    }

    // The call's result becomes `added`, which decides whether FileSentRow looks up a new row's id
    // afterwards.
    FileSentRow(fileName, m_stampSet.EditOrAddByAttachment(fileName));
}

// Expects m_stampSet to be open with a row already being added or edited, and closes the set on
// every path.
void CSendMailDlg::FileSentRow(const QString& fileName, bool added)
{
    m_stampSet.m_CustomerID = 1;
    m_stampSet.m_fto = m_strTo;
    m_stampSet.m_fmailcc = m_strCc;
    m_stampSet.m_fsendflag = 1;
    m_stampSet.m_fsendtime = vl::currentClock().localNow();
    m_stampSet.m_fsendkind = 0;
    m_stampSet.m_ftitle = m_strSubject;
    m_stampSet.m_ftext = m_strBody;
    QStringList files;
    if (!fileName.isEmpty())
        files << fileName;
    // The further attachments are already joined with ';', so they go in as one piece: a_001.wav
    // and b.txt;c.txt are stored as a_001.wav;b.txt;c.txt. The first name stays in front, where
    // RecordSentMail looks for it later.
    if (!m_strMoreAttachments.isEmpty())
        files << m_strMoreAttachments;
    m_stampSet.m_fattatchfile = files.join(QLatin1Char(';'));
    m_stampSet.m_fCompressed = m_nCompressed;
    m_stampSet.m_fresult = 1;
    if (!m_stampSet.Update()) {
        m_stampSet.LogError(QStringLiteral("CSendMailDlg::RecordSentMail"));
        m_stampSet.CancelUpdate();
        m_stampSet.Close();
        return;
    }
    // A new row's id is read after the update, once the set has moved to its last row; an edited
    // row skips this step.
    if (added) {
        m_stampSet.MoveLast();
        m_stampSet.SetReplyId(m_stampSet.m_ID);
    }
    m_stampSet.Close();
}

BOOL SendViaMailClient(QWidget* window, const QString& filePath, const QString& subject, const QString& noteText)
{
    if (filePath.isEmpty() || !window)
        return FALSE;
    vl::mail::ClientMessage message;
    message.subject = subject.left(kClientTextLimit);
    message.noteText = noteText.left(kClientTextLimit);
    message.attachments = {filePath.left(kClientTextLimit)};
    const vl::mail::ULONG result = vl::mail::SendMailViaClient(message);
    return result == vl::mail::SUCCESS_SUCCESS || result == vl::mail::MAPI_USER_ABORT ||
            result == vl::mail::MAPI_E_LOGIN_FAILURE
        ? TRUE
        : FALSE;
}
