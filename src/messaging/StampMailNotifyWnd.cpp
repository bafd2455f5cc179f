// The queued-message sender: picks the due row of the outgoing queue and sends it by e-mail or
// hands it to the call thread for a delivery call.
#include "messaging/NotifierWindows.h"

#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "messaging/MailSend.h"
#include "platform/msg/Clock.h"
#include "platform/msg/MessageThread.h"
#include "platform/strings/StringTable.h"

namespace {

// At 18:00 a row due at 09:59 is marked failed by CheckQueue, while one due at exactly 10:00 can
// still go out, since the test there is strictly earlier.
constexpr qint64 kExpirySeconds = 8 * 60 * 60;   // a row this much overdue is never sent
constexpr UINT kNextMailMs = 10000;              // the next due e-mail after one was sent
constexpr std::uint32_t kAfterMailPauseMs = 5000;
constexpr LONG kSendByMail = 0;
constexpr LONG kDelivered = 1, kMailFailed = 101, kPhoneFailed = 102;
constexpr unsigned kCaptionId = 515;   // "보이스메일"

// Stricter than IsDue, which looks at nLineState alone. OnTimer asks this before it knows the kind
// of the row, so a busy line holds back e-mail as well as calls.
bool LineFree()
{
    const LineState& line = g_env.m_line;
    return line.nLineState == LINE_IDLE && line.m_chStatusP != 'P';
}

}   // namespace

CStampMailNotifyWnd::CStampMailNotifyWnd(ICallPoster& poster)
    : m_poster(poster),
      m_timers(std::make_unique<vl::TimerHost>([this](std::uintptr_t id) { OnTimer(UINT(id)); }))
{
    setObjectName(QStringLiteral("MsgNotify"));
}

CStampMailNotifyWnd::~CStampMailNotifyWnd()
{
    // Each global is cleared only while it still names this window, so a successor that has
    // registered itself stays. A failed exchange writes the value it found into its first
    // argument, hence the local copies.
    IStampMailSender* self = this;
    g_pStampMailSender.compare_exchange_strong(self, nullptr);
    QObject* window = this;
    theApp.m_pStampMailNotifyWnd.compare_exchange_strong(window, nullptr);
    // The timer callback captures this, so the timers go before the other members.
    m_timers.reset();
}

BOOL CStampMailNotifyWnd::Create()
{
    g_pStampMailSender = this;
    theApp.m_pStampMailNotifyWnd = this;
    CheckQueue();
    return TRUE;
}

void CStampMailNotifyWnd::SetTimer(UINT id, UINT ms) { m_timers->SetTimer(id, ms); }
void CStampMailNotifyWnd::KillTimer(UINT id) { m_timers->KillTimer(id); }
bool CStampMailNotifyWnd::IsTimerSet(UINT id) const { return m_timers->isActive(id); }

QString CStampMailNotifyWnd::CurrentRecipient() const
{
    // The copy is made under the lock because Select replaces the row's fields one by one, and a
    // reader on another thread could otherwise see half of two rows.
    std::lock_guard<std::mutex> guard(m_rowLock);
    return m_strTo;
}

QString CStampMailNotifyWnd::CurrentMessageFile() const
{
    std::lock_guard<std::mutex> guard(m_rowLock);
    const QStringList files = SplitAddressList(m_strAttachFile);
    return files.isEmpty() ? QString() : files.first();
}

QStringList CStampMailNotifyWnd::SplitAddressList(const QString& list, QChar separator)
{
    const QChar sep = separator.isNull() ? QChar(u';') : separator;
    QStringList out;
    for (const QString& part : list.split(sep)) {
        const QString entry = part.trimmed();
        if (!entry.isEmpty())
            out << entry;
    }
    return out;
}

int CStampMailNotifyWnd::SplitAddressListInto(const QString& list, QChar separator)
{
    // Overwrites m_arrAddresses, so a caller must finish with one list before splitting the next.
    m_arrAddresses = SplitAddressList(list, separator);
    return int(m_arrAddresses.size());
}

QString CStampMailNotifyWnd::DialNumberOf(const QString& recipient)
{
    // Cuts off a leading name: "Kim 010-1234" gives "010-1234". Nothing after the first dialable
    // character is filtered, and an entry without one gives an empty string.
    for (qsizetype i = 0; i < recipient.size(); ++i) {
        const QChar c = recipient.at(i);
        if ((c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u',')
            return recipient.mid(i);
    }
    return QString();
}

void CStampMailNotifyWnd::Select()
{
    std::lock_guard<std::mutex> guard(m_rowLock);
    m_nCurId = m_stampSet.m_ID;
    m_strAttachFile = m_stampSet.m_fattatchfile;
    m_strTo = m_stampSet.m_fto;
    m_strCc = m_stampSet.m_fmailcc;
    m_strBcc = m_stampSet.m_fmailbcc;
    m_nSendKind = m_stampSet.m_fsendkind;
    m_tCurSendTime = m_stampSet.m_fsendtime;
    m_strTitle = m_stampSet.m_ftitle;
    m_strText = m_stampSet.m_ftext;
    m_strPrefix = m_stampSet.m_fPrefix;
}

void CStampMailNotifyWnd::CheckQueue()
{
    // The call thread reads the selected row during a delivery call: no scan until it ends.
    if (m_bSending) {
        SetTimer(IDT_QUEUE_CHECK, kNotifierTimerMs);
        return;
    }
    KillTimer(IDT_QUEUE_CHECK);
    {
        // An invalid time means that no row is selected. It is reset before the query, so after a
        // failed open or an empty queue IsDue stays false.
        std::lock_guard<std::mutex> guard(m_rowLock);
        m_tCurSendTime = QDateTime();
    }
    m_stampSet.Close();
    m_stampSet.m_strFilter.clear();
    m_stampSet.m_strSort.clear();
    m_stampSet.m_params.clear();
    // Rows stored by the message pages leave fIsReply at the table's default.
    if (!m_stampSet.Open(vl::db::OpenType::Dynaset,
                         QStringLiteral("SELECT * FROM VStampMail WHERE fsendtime IS NOT NULL AND COALESCE(fIsReply, 0) = 0 "
                                        "AND fsendflag = 2 AND fresult = 0 ORDER BY fsendtime DESC"))) {
        m_stampSet.LogError(QStringLiteral("CStampMailNotifyWnd::CheckQueue"));
        return;
    }
    if (m_stampSet.IsEOF()) {
        m_stampSet.Close();
        return;
    }

    const QDateTime now = vl::currentClock().localNow();
    const QDateTime expired = now.addSecs(-kExpirySeconds);
    bool selected = false, dueChosen = false;
    // With 12:00 now and rows at 15:00, 13:00, 11:00, 10:00 and 03:00, the first three are
    // selected in turn and 11:00 stays. The loop still runs to the end, because the expired rows
    // sort last and 03:00 must be marked failed.
    for (; !m_stampSet.IsEOF(); m_stampSet.MoveNext()) {
        const QDateTime sendTime = m_stampSet.m_fsendtime;
        if (sendTime < expired) {
            const LONG result = m_stampSet.m_fsendkind == kSendByMail ? kMailFailed : kPhoneFailed;
            if (m_stampSet.Edit()) {
                m_stampSet.m_fresult = result;
                if (!m_stampSet.Update()) {
                    m_stampSet.LogError(QStringLiteral("CStampMailNotifyWnd::CheckQueue"));
                    m_stampSet.CancelUpdate();
                }
            }
        } else if (!dueChosen) {
            // Latest first: a due row ends the choice; before it, each future row replaces the
            // one before, so the earliest future row stays when nothing is due.
            Select();
            selected = true;
            dueChosen = sendTime <= now;
        }
    }
    m_stampSet.Close();
    if (selected)
        SetTimer(IDT_QUEUE_CHECK, kNotifierTimerMs);
}

bool CStampMailNotifyWnd::IsDue() const
{
    QDateTime sendTime;
    {
        std::lock_guard<std::mutex> guard(m_rowLock);
        sendTime = m_tCurSendTime;
    }
    // The validity test comes first, as it is what tells "nothing selected" from a time in the
    // past.
    return sendTime.isValid() && sendTime <= vl::currentClock().localNow() && g_env.m_line.nLineState == LINE_IDLE;
}

void CStampMailNotifyWnd::OnTimer(UINT id)
{
    if (id != IDT_QUEUE_CHECK)
        return;
    if (m_bSending || !LineFree())
        return;   // the timer keeps running
    if (!IsDue())
        return;
    // Stopped before sending, since a send can last longer than the period. CheckQueue starts the
    // timer again if it selects a row.
    KillTimer(IDT_QUEUE_CHECK);
    LONG kind;
    {
        std::lock_guard<std::mutex> guard(m_rowLock);
        kind = m_nSendKind;
    }
    if (kind == kSendByMail)
        SendByMail();
    else
        SendByPhone();
}

void CStampMailNotifyWnd::SendByMail()
{
    MailRequest request;
    LONG id;
    {
        // The request is filled from the row under the lock, and the lock is released before the
        // send, so that readers of the row don't wait for the mail server.
        std::lock_guard<std::mutex> guard(m_rowLock);
        id = m_nCurId;
        SplitAddressListInto(m_strTo);
        for (const QString& to : m_arrAddresses)
            request.recipients.append({to, vl::mail::kRecipientTo});
        // Reuses m_arrAddresses, which is why the To entries were appended first.
        SplitAddressListInto(m_strCc);
        for (const QString& cc : m_arrAddresses)
            request.recipients.append({cc, vl::mail::kRecipientCc});
        // Blind copies are not sent.
        request.subject = m_strTitle;
        request.body = m_strText;
        for (const QString& file : SplitAddressList(m_strAttachFile))
            request.attachments.append({file, vl::mail::kAttachProgramFile});
    }

    const MailOutcome outcome = SendMailRequest(request);
    if (outcome.sent()) {
        // The result must be stored before CheckQueue runs below: its query takes rows with
        // fresult = 0, so an unmarked row would be picked and mailed again.
        m_stampSet.SetResult(id, kDelivered);
    } else {
        // A send that could not even start (no component, a refused value) fails like the
        // unknown error: the row's values would be refused again.
        const QString text = MailResultText(outcome.completed ? outcome.result : vl::mail::kErrUnknown);
        ShowMessageBox(text, MB_OK);
        const QString entry = vl::strings::LoadString(kCaptionId).leftJustified(20) + QLatin1Char(' ') +
            QStringLiteral("ERROR").leftJustified(10) + QLatin1Char(' ') + text;
        g_env.m_strError = entry;
        WriteLog(g_env.m_strAppPath, entry);
        m_stampSet.SetResult(id, kMailFailed);
    }

    Sleep(kAfterMailPauseMs);
    CheckQueue();
    bool selected;
    {
        std::lock_guard<std::mutex> guard(m_rowLock);
        selected = m_tCurSendTime.isValid();
    }
    // CheckQueue has just set this timer with its ordinary period; the same id is set again with
    // the longer wait between mails.
    if (selected)
        SetTimer(IDT_QUEUE_CHECK, kNextMailMs);
}

void CStampMailNotifyWnd::SendByPhone()
{
    // Set before the line is tested, so that the CheckQueue call below takes its early exit and
    // keeps the selected row.
    m_bSending = true;
    if (!LineFree()) {
        CheckQueue();   // with the flag set: only the timer again
        m_bSending = false;
        return;
    }
    const LONG id = m_nCurId;
    // The row may have been deleted since it was selected, so its existence is checked before
    // dialling. The flag is cleared before CheckQueue, which would otherwise not scan.
    const bool exists = m_stampSet.OpenById(id);
    m_stampSet.Close();
    if (!exists) {
        m_bSending = false;
        CheckQueue();
        return;
    }

    // Counts repeated attempts at the same row. With m_nRetryCount = 3 the row is dialled at
    // counts 0, 1 and 2, and the next attempt marks it failed; with 0 it is marked failed without
    // a call.
    if (id != m_nLastId) {
        m_nTries = 0;
        m_nLastId = id;
    } else {
        ++m_nTries;
    }

    if (m_nTries < g_env.m_nRetryCount) {
        QString number;
        {
            std::lock_guard<std::mutex> guard(m_rowLock);
            // The prefix is kept apart from the recipient in the row: "9" and "Kim 0101234" give
            // "90101234".
            number = m_strPrefix + DialNumberOf(m_strTo);
        }
        // The call thread reads these when the message arrives; m_bSending stays set until
        // the end of the call clears it.
        LineState& line = g_env.m_line;
        line.nLineState = LINE_STAMPMAIL;
        line.nSubState = STEP_STAMPMAIL_START;
        line.strDialNumber = number;
        // The pointer is converted to QObject* before it becomes a number, so the receiver must
        // read it back as QObject*. With several base classes, another type could mean another
        // address.
        m_poster.PostCallThread(TM_STAMPMAIL_STEP, reinterpret_cast<WPARAM>(static_cast<QObject*>(this)));
        return;
    }

    m_stampSet.SetResult(id, kPhoneFailed);
    m_bSending = false;
    CheckQueue();
}
