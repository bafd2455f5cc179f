// The voice-mail notifier: new voice mail is announced by e-mail and by a notification call.
#include "messaging/NotifierWindows.h"

#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "messaging/MailSend.h"
#include "platform/msg/Clock.h"
#include "platform/msg/MessageThread.h"

#include <QFileInfo>
#include <algorithm>

namespace {

constexpr std::uint32_t kPauseMs = 1000;
constexpr LONG kMailed = 2, kNotifyFailed = 101;

// A server that cannot take a notice now is tried again after 30 s, 1, 2, 4 ... minutes (at most
// 30), eight tries in all (about an hour). A server that stops answering is given up on after
// 20 s without a reply, and one send never takes more than 90 s.
constexpr int kMailTries = 8;
constexpr std::uint32_t kFirstRetryMs = 30000, kLongestRetryMs = 30 * 60 * 1000;
constexpr int kNoticeReplySeconds = 20, kNoticeTotalSeconds = 90;
// Notices sent one after another in one round, so that a backlog goes out once the server is back.
constexpr int kNoticesPerRound = 50;

// Year first and zero-padded, so comparing it as text with StartDate follows the order of the
// days.
QString Today() { return vl::currentClock().localNow().toString(QStringLiteral("yyyyMMdd")); }

// Opens `set` on its own statement alone.
bool OpenOn(CVMSInfoSet& set, const QString& sql, const QVariantList& params)
{
    set.Close();
    set.m_strFilter.clear();
    set.m_strSort.clear();
    set.m_params = params;
    return set.Open(vl::db::OpenType::Dynaset, sql);
}

}   // namespace

CVmsNotifyWnd::CVmsNotifyWnd(ICallPoster& poster)
    : m_poster(poster),
      m_timers(std::make_unique<vl::TimerHost>([this](std::uintptr_t id) { OnTimer(UINT(id)); }))
{
    setObjectName(QStringLiteral("MsgNotify"));
}

CVmsNotifyWnd::~CVmsNotifyWnd()
{
    // Clears each global only if it still names this object, so a notifier created later stays
    // registered.
    IVoiceMailNotifier* self = this;
    g_pVoiceMailNotifier.compare_exchange_strong(self, nullptr);
    QObject* window = this;
    theApp.m_pVmsNotifyWnd.compare_exchange_strong(window, nullptr);
    m_timers.reset();
}

void CVmsNotifyWnd::SetTimer(UINT id, UINT ms) { m_timers->SetTimer(id, ms); }
void CVmsNotifyWnd::KillTimer(UINT id) { m_timers->KillTimer(id); }
bool CVmsNotifyWnd::IsTimerSet(UINT id) const { return m_timers->isActive(id); }

// The main window, if there is one, gets the pending count before the first scan. The reset
// message goes to the call thread last, whether or not that scan found anything.
BOOL CVmsNotifyWnd::Create()
{
    g_pVoiceMailNotifier = this;
    theApp.m_pVmsNotifyWnd = this;
    if (g_env.m_pBackMainWnd.load()) {
        Sleep(kPauseMs);
        const int pending = m_vmsSet.CountPending();
        // The main window may have gone during the pause.
        if (IMainWindow* window = g_env.m_pBackMainWnd.load())
            window->SetMessageCount(pending);
    }
    CheckNewMessages();
    m_poster.PostCallThread(TM_CALL_RESET, 0);
    return TRUE;
}

// Takes today's lowest CallInfoID that still lacks a mail or call notice, mails at once and leaves
// the call to the timer. The timer is stopped first, so a failed or empty query leaves no call
// waiting.
void CVmsNotifyWnd::CheckNewMessages()
{
    KillTimer(IDT_NOTIFY_CALL);
    if (!OpenOn(m_vmsSet,
                QStringLiteral("SELECT * FROM VmsInfo WHERE StartDate >= ? AND (NotifiedTel = 0 OR NotifiedEmail = 0) "
                               "ORDER BY CallInfoID"),
                {Today()})) {
        m_vmsSet.LogError(QStringLiteral("CVmsNotifyWnd::CheckNewMessages"));
        return;
    }
    if (m_vmsSet.IsEOF()) {
        m_vmsSet.Close();
        return;
    }
    m_lCurCallInfoID = m_vmsSet.m_CallInfoID;
    m_NotifiedEmail = m_vmsSet.m_NotifiedEmail;
    m_NotifiedTel = m_vmsSet.m_NotifiedTel;
    m_fVoice = m_vmsSet.m_fVoice;
    m_vmsSet.Close();

    // The row's own mail flag need not be tested: SendNotifyMail runs its own query and returns if
    // no mail is outstanding.
    if (g_env.m_ars.fEmailAlarm)
        SendNotifyMail();
    if (g_env.m_ars.fCallAlarm && m_NotifiedTel == 0)
        SetTimer(IDT_NOTIFY_CALL, kNotifierTimerMs);
}

void CVmsNotifyWnd::SendNotifyMail()
{
    // While a notice waits to be tried again the others wait with it: it is the server that
    // failed, and each of them would only hold this thread as long again.
    if (IsTimerSet(IDT_NOTIFY_MAIL))
        return;
    for (int n = 0; n < kNoticesPerRound && SendOneNotice(); ++n) {
    }
}

bool CVmsNotifyWnd::SendOneNotice()
{
    Sleep(kPauseMs);
    CVMSInfoSet set;
    if (!OpenOn(set, QStringLiteral("SELECT * FROM VmsInfo WHERE StartDate >= ? AND NotifiedEmail = 0 ORDER BY CallInfoID"),
                {Today()})) {
        set.LogError(QStringLiteral("CVmsNotifyWnd::SendNotifyMail"));
        return false;
    }
    if (set.IsEOF())
        return false;
    const LONG id = set.m_CallInfoID;

    MailRequest request;
    request.recipients = {{g_env.m_ars.strEmailID.get(), vl::mail::kRecipientTo}};
    request.subject = QStringLiteral("Velmora Notify Message!!");
    request.body = QStringLiteral("Recved Time : ") + set.m_StartDate + QLatin1Char(' ') + set.m_StartTime +
        QStringLiteral("\nCalling No. : ") + set.m_DialNumber;
    request.replyTimeout = kNoticeReplySeconds;
    request.totalTimeout = kNoticeTotalSeconds;
    // A call-back number alone has no recording; the notice goes without attachment. Only a
    // file of the voice-mail folder itself is sent, whatever the row names.
    const QString wave = set.m_WaveFile;
    if (!wave.isEmpty()) {
        if (QFileInfo(wave).fileName() == wave && wave != QLatin1String("..") && wave != QLatin1String("."))
            request.attachments = {{theApp.GetVoiceMailPath() + QLatin1Char('/') + wave, vl::mail::kAttachProgramFile}};
        else
            WriteLog(g_env.m_strAppPath, QStringLiteral("voice-mail notice %1: the recording is not a file of the "
                                                        "voice-mail folder and is not attached")
                                             .arg(id));
    }
    set.Close();

    const MailOutcome outcome = SendMailRequest(request);
    if (outcome.sent()) {
        set.SetNotified(id, TRUE, kMailed);
        set.Close();
        m_nMailRowId = 0;
        m_nMailTries = 0;
        return true;
    }
    const QString why = !outcome.completed ? QStringLiteral("the mail settings were refused")
        : outcome.reply.isEmpty()
        ? MailResultText(outcome.result)
        : MailResultText(outcome.result) + QStringLiteral(" (server: ") + outcome.reply + QLatin1Char(')');
    if (outcome.temporary()) {
        if (m_nMailRowId != id) {
            m_nMailRowId = id;
            m_nMailTries = 0;
        }
        if (++m_nMailTries < kMailTries) {
            const std::uint32_t pause = std::min(kLongestRetryMs, kFirstRetryMs << (m_nMailTries - 1));
            WriteLog(g_env.m_strAppPath, QStringLiteral("voice-mail notice %1 not sent, tried again in %2 s: %3").arg(QString::number(id), QString::number(pause / 1000), why));
            SetTimer(IDT_NOTIFY_MAIL, pause);
            return false;
        }
        WriteLog(g_env.m_strAppPath, QStringLiteral("voice-mail notice %1 given up after %2 tries: %3").arg(QString::number(id), QString::number(kMailTries), why));
    } else {
        WriteLog(g_env.m_strAppPath, QStringLiteral("voice-mail notice %1 refused: %2").arg(QString::number(id), why));
    }
    m_nMailRowId = 0;
    m_nMailTries = 0;
    set.SetNotified(id, TRUE, kNotifyFailed);
    set.Close();
    return true;
}

void CVmsNotifyWnd::OnTimer(UINT id)
{
    if (id == IDT_NOTIFY_MAIL) {
        KillTimer(IDT_NOTIFY_MAIL);
        if (g_env.m_ars.fEmailAlarm)
            SendNotifyMail();
        return;
    }
    if (id != IDT_NOTIFY_CALL)
        return;
    const LineState& line = g_env.m_line;
    if (line.nLineState != LINE_IDLE || line.m_chStatusP == 'P')
        return;   // the timer keeps running until the line is free
    KillTimer(IDT_NOTIFY_CALL);
    const LONG callInfoId = m_vmsSet.FindUnnotifiedToday();
    m_lCurCallInfoID = callInfoId;
    if (callInfoId == 0)
        return;

    const int day = vl::currentClock().localNow().date().dayOfWeek();   // 6 Saturday, 7 Sunday
    const int option = g_env.m_ars.nAlarmOpt;
    if ((day == Qt::Sunday && option > 0) || (day == Qt::Saturday && option == 1)) {
        m_vmsSet.MarkNotifyDone(callInfoId);
        m_vmsSet.Close();
        return;
    }

    LineState& state = g_env.m_line;
    state.nLineState = LINE_NOTIFY;
    state.nSubState = STEP_NOTIFY_START;
    state.strDialNumber = g_env.m_ars.strAlarmTelno.get();
    m_poster.PostCallThread(TM_NOTIFY_STEP, reinterpret_cast<WPARAM>(static_cast<QObject*>(this)));
}
