// Outbound calls: the dial frame of every outgoing call, the alarm calls and their window, the
// voice-mail notification and queued-message delivery calls, and the customer lookup by number.
#include "callproc/CallThread.h"

#include "callproc/CallRules.h"
#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "audio/Wave.h"
#include "data/CustomerSet.h"
#include "device/DeviceMessages.h"
#include "platform/msg/Clock.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QDir>

namespace {

constexpr int kAnswerTicks = 50;    // answer waits: given up after this many ticks
constexpr LONG kResultDelivered = 1, kResultConfirmed = 2, kResultNotAnswered = 102;
constexpr LONG kNotifiedByPhone = 1, kNotifyFailed = 101;

QDateTime Now() { return vl::currentClock().localNow(); }

bool IsAutomatedCall(int state) { return state == LINE_ALARM || state == LINE_STAMPMAIL || state == LINE_NOTIFY; }

void ShowHint(IMainWindow* w, unsigned id)
{
    if (w)
        w->ShowHint(vl::strings::LoadString(id));
}

QString HookLetter(const CGlobalEnv& env) { return env.m_strProtocolVer.get() >= QLatin1String("2.0") ? QStringLiteral("U") : QStringLiteral("I"); }

void SetStampMailResult(const CGlobalEnv& env, LONG result)
{
    IStampMailSender* sender = g_pStampMailSender.load();
    if (!sender)
        return;
    CStampMailSet set;
    if (!set.SetResult(sender->CurrentMessageId(), result))
        WriteLog(env.m_strAppPath, QStringLiteral("STAMPMAIL - result %1 of message %2 not stored").arg(result).arg(sender->CurrentMessageId()));
}

void SetNotifiedByPhone(LONG value)
{
    IVoiceMailNotifier* notifier = g_pVoiceMailNotifier.load();
    if (!notifier)
        return;
    CVMSInfoSet set;
    set.SetNotified(notifier->CurrentCallInfoId(), FALSE, value);
}

}   // namespace

// ---- the dial frame

void CCallThread::OutboundDial(int mode, WPARAM hintOwner)
{
    LineState& line = m_env.m_line;
    m_env.m_call.strNumber = QString();
    m_strOutboundNumber = mode == LINE_TRANSFER ? line.strTransferNumber.get() : line.strDialNumber.get();
    QString callNumber;
    const QString dial = linecmd::DialText(m_strOutboundNumber, &callNumber);
    if (const QString refusal = linecmd::DialRefusal(m_strOutboundNumber, m_env.m_strProtocolVer.get()); !refusal.isEmpty()) {
        // Nothing the telephone can dial: the line is not held for it.
        WriteLog(m_env.m_strAppPath, QStringLiteral("OUTBOUND DIAL - %1, call ended").arg(refusal));
        EndCallProcessing();
        return;
    }
    m_player.SetMode(WAVE_MODE_LOAD);
    if (mode == LINE_DIAL) {
        // A new outgoing call: its history row is due when it ends.
        m_env.m_call.strNumber = callNumber;
        m_env.m_call.tmStart = vl::currentClock().localNow();
        m_env.m_call.bHistoryDue = 1;
    }
    SetPhoneText(IDS_PHONE_DIALING);
    StatusEvent(IDS_EVENT_DIALING, IDS_EVENT_START, {m_strOutboundNumber});

    // On protocol 3.0 and later the seizing letters leave the line to the dial frame, so what
    // follows the dialling (the answer wait, or the hand-over to the user) starts now.
    if (line.m_chStatusP == 'p')
        OnPlayEnd();
    if (IsAutomatedCall(line.nLineState)) {
        line.nRingbackReports = 0;
        line.bAwaitAnswer = 1;
    }

    const BYTE prefix = mode == LINE_TRANSFER && m_env.m_strProtocolVer.get() >= QLatin1String("3.0") ? 'F' : 'O';
    const QByteArray bytes = dial.toLatin1();
    if (m_device.SendData(reinterpret_cast<const BYTE*>(bytes.constData()), int(bytes.size()), DEVCMD_DIAL, prefix) <= 0) {
        WriteLog(m_env.m_strAppPath, QStringLiteral("OUTBOUND DIAL - the dial frame could not be sent, call ended"));
        EndCallProcessing();
        return;
    }
    if (line.nLineState == LINE_PICKUP && line.m_chStatusP == 'p')
        SendDeviceCommand(QStringLiteral("P"), TRUE);
    SetPhoneText(IDS_PHONE_END_DIALING);
    IMainWindow* window = MainWindow();
    if (window && hintOwner && line.m_chStatusI == 'I')
        window->ShowDialingHint(hintOwner);
    m_env.m_dwOutcallTick = 0;
    m_env.WriteStatusLog(QStringLiteral("OUTBOUND DIAL [%1]").arg(dial));
    if (window)
        window->SetTimer(IMainWindow::IDT_OUTCALL_TIMER, 1000);
}

void CCallThread::OnOutboundPlayEnd()
{
    LineState& line = m_env.m_line;
    const int state = line.nLineState;
    if (IsAutomatedCall(state))
        SetPhoneText(IDS_PHONE_CONNECTED);
    // The wait for the answer of an automated call: its ticks count in the touch-tone fields.
    auto awaitAnswer = [&](int step, int letters, UINT timer, UINT ms) {
        line.nRingbackReports = 0;
        line.bAwaitAnswer = 1;
        CCallProcessWnd::StartDigitWait(line, 1, int(ms) * kAnswerTicks, kAnswerTicks);
        line.nSubState = step;
        SwitchLine(letters);
        m_pProcessWnd->SetTimer(timer, ms);
    };
    const int step = line.nSubState;
    switch (state) {
    case LINE_ALARM:
        if (step == STEP_ALARM_ANSWER_WAIT) {
            awaitAnswer(STEP_ALARM_ANSWER_WAIT, STEP_ALARM_ANSWER_WAIT, STEP_ALARM_ANSWER_WAIT, 1000);
        } else if (step == STEP_ALARM_MESSAGE) {
            StatusEvent(IDS_EVENT_ALARM, IDS_EVENT_END);
            EndCallProcessing();
        } else {
            line.nRingbackReports = 0;
        }
        break;
    case LINE_NOTIFY:
        if (step == STEP_NOTIFY_START) {
            awaitAnswer(STEP_NOTIFY_ANSWER_WAIT, STEP_STAMPMAIL_ANSWER_WAIT, STEP_NOTIFY_ANSWER_WAIT, 2000);
        } else if (step == STEP_NOTIFY_ANSWERED) {
            line.nSubState = STEP_NOTIFY_CONFIRM_KEY;
            m_pProcessWnd->KillTimer(STEP_NOTIFY_ANSWER_WAIT);
            m_pProcessWnd->SetTimer(STEP_NOTIFY_CONFIRM_KEY, 1000);
        } else {
            line.nRingbackReports = 0;
        }
        break;
    case LINE_STAMPMAIL:
        switch (step) {
        case STEP_STAMPMAIL_START: awaitAnswer(STEP_STAMPMAIL_ANSWER_WAIT, STEP_STAMPMAIL_ANSWER_WAIT, STEP_STAMPMAIL_ANSWER_WAIT, 2000); break;
        case STEP_STAMPMAIL_ANSWERED:
            line.nSubState = STEP_STAMPMAIL_MENU;
            PlayMent(STEP_STAMPMAIL_MENU);
            break;
        case STEP_STAMPMAIL_MENU:
            line.nSubState = STEP_STAMPMAIL_MENU_KEY;
            m_pProcessWnd->SetTimer(STEP_STAMPMAIL_MENU_KEY, 1000);
            break;
        case STEP_STAMPMAIL_CONFIRMED:
        case STEP_STAMPMAIL_REPLY_STORED:
            StatusEvent(IDS_EVENT_VOICE_MAIL, IDS_EVENT_END);
            EndCallProcessing();
            m_poster.PostNotifier(TM_CHECK_STAMPMAIL, 0);
            break;
        case STEP_STAMPMAIL_REPLY_PROMPT:
            line.nSubState = STEP_STAMPMAIL_REPLY_BEEP;
            PlayMent(STEP_BEEP);
            break;
        case STEP_STAMPMAIL_REPLY_BEEP:
            line.nSubState = STEP_STAMPMAIL_REPLY_RECORDING;
            SwitchLine(STEP_RECORDING);
            RecordVMail();
            break;
        default: line.nRingbackReports = 0; break;
        }
        break;
    case LINE_TRANSFER: EndCallProcessing(); break;
    case LINE_IDLE:
    case LINE_RINGING:
    case LINE_ARS: break;
    default: {
        // The user's call: dialling is over and the line is theirs.
        SendDeviceCommand(QStringLiteral("m"), TRUE);
        IMainWindow* window = MainWindow();
        const bool recording = window && window->GetRecordState() == IMainWindow::kRecording;
        if (!recording && line.m_chStatusP == 'P' && line.nHookSource != HOOK_TAKEN) {
            line.nHookSource = HOOK_TAKEN;
            if (window)
                window->PostCommand(report_ids::kHookChanged);
        }
        if (line.nLineState != LINE_PICKUP)
            line.nLineState = LINE_STOPPED;
        SetPhoneText(IDS_PHONE_END_DIALING);
        break;
    }
    }
}

// ---- alarm calls

void CCallThread::CheckAlarm()
{
    m_pProcessWnd->KillTimer(IDT_ALARM_CHECK);
    const QDateTime now = Now();
    const QString from = now.addSecs(-callrules::kAlarmWindowSeconds).toString(QStringLiteral("HH:mm:ss"));
    const QString to = now.addSecs(callrules::kAlarmWindowSeconds).toString(QStringLiteral("HH:mm:ss"));
    for (int i = 0; i < 3; ++i) {
        AlarmEntry& alarm = m_env.m_alarm[i];
        if (!alarm.fSentSet)
            continue;
        const QString at = QDateTime::fromSecsSinceEpoch(alarm.uSendDate.load()).toString(QStringLiteral("HH:mm:ss"));
        m_env.WriteStatusLog(QStringLiteral("CHECK ALARM(%1) [%2<=%3<=%4]").arg(i).arg(from, at, to));
        if (!callrules::AlarmDue(now, alarm.uSendDate, alarm.wDayMode)) {
            alarm.fIsSend = 0;
            continue;
        }
        if (!alarm.fIsSend && m_env.m_line.nLineState == LINE_IDLE) {
            // Taken now, whether the call is answered or not: one call per window.
            alarm.fIsSend = 1;
            m_poster.PostCallThread(TM_ALARM_START, WPARAM(i));
            return;   // the end of the call checks again
        }
    }
    m_pProcessWnd->SetTimer(IDT_ALARM_CHECK, kAlarmCheckMs);
}

void CCallThread::StartAlarmCall(int index)
{
    if (index < 0 || index > 2)
        return;
    LineState& line = m_env.m_line;
    AlarmEntry& alarm = m_env.m_alarm[index];
    StatusEvent(IDS_EVENT_ALARM, IDS_EVENT_START);
    ShowHint(MainWindow(), IDS_HINT_SENDING_ALARM);
    line.nSubState = STEP_ALARM_ANSWER_WAIT;
    line.nLineState = LINE_ALARM;
    line.nDialReason = LINE_ALARM;
    line.nAlarmIndex = std::int16_t(index);
    line.strDialNumber = alarm.strDialNo.get();
    alarm.fIsSend = 1;
    m_env.WriteStatusLog(QStringLiteral("START - [ALARM]"));
    if (SeizeLineAndDial(0) && line.nLineState == LINE_ALARM)
        SendDeviceCommand(HookLetter(m_env), FALSE);
}

void CCallThread::OnAlarmStep()
{
    LineState& line = m_env.m_line;
    if (line.nLineState != LINE_ALARM || line.nSubState != STEP_ALARM_MESSAGE)
        return;
    const int index = line.nAlarmIndex;
    if (index >= 0 && index < 3)
        m_env.m_alarm[index].fIsSend = 1;
    PlayMent(STEP_ALARM_MESSAGE);
}

// ---- notification calls

void CCallThread::OnNotifyStep(WPARAM /*wParam*/)
{
    LineState& line = m_env.m_line;
    if (line.nLineState != LINE_NOTIFY)
        return;
    switch (line.nSubState) {
    case STEP_NOTIFY_START:
        ShowHint(MainWindow(), IDS_HINT_ANNOUNCING_VOICE_MAIL);
        StatusEvent(IDS_EVENT_NOTIFY, IDS_EVENT_START);
        line.nDialReason = LINE_NOTIFY;
        m_env.WriteStatusLog(QStringLiteral("START - [NOTIFY]"));
        if (SeizeLineAndDial(0) && line.nLineState == LINE_NOTIFY)
            SendDeviceCommand(HookLetter(m_env), FALSE);
        break;
    case STEP_NOTIFY_ANSWERED: PlayMent(STEP_NOTIFY_ANSWERED); break;
    case STEP_NOTIFY_NO_ANSWER:
        SetNotifiedByPhone(kNotifyFailed);
        m_poster.PostNotifier(TM_CHECK_VOICEMAIL, 0);
        EndCallProcessing();
        break;
    default: break;
    }
}

// ---- queued-message delivery calls

void CCallThread::OnStampMailStep(WPARAM /*wParam*/)
{
    LineState& line = m_env.m_line;
    if (line.nLineState != LINE_STAMPMAIL)
        return;
    switch (line.nSubState) {
    case STEP_STAMPMAIL_START: {
        ShowHint(MainWindow(), IDS_HINT_SENDING_VOICE_MAIL);
        StatusEvent(IDS_EVENT_VOICE_MAIL, IDS_EVENT_START);
        line.nDialReason = LINE_STAMPMAIL;
        m_env.WriteStatusLog(QStringLiteral("START - [STAMPMAIL]"));
        m_env.WriteStatusLog(QStringLiteral("Voice Detection=%1 Ringback interval=%2 Retry count=%3")
                                 .arg(m_env.m_bVoiceDetection.load())
                                 .arg(m_env.m_nRingbackInterval.load())
                                 .arg(m_env.m_nRetryCount.load()));
        if (m_env.m_nDebugLevel >= 3) {
            // The line from now on, to study the call-progress tones.
            const QString folder = theApp.m_strAppPath + QStringLiteral("/Log");
            QDir().mkpath(folder);
            const QString path =
                folder + QStringLiteral("/CPTD_%1.wav").arg(Now().toString(QStringLiteral("yyyy_MM_dd HH_mm_ss")));
            m_env.WriteStatusLog(QStringLiteral("RECORD CPTD_TEST [%1]").arg(path));
            m_recorder.Start(path, m_env.m_strCallbackMethod.get() == QLatin1String("CALLBACK_THREAD"), false);
        }
        if (SeizeLineAndDial(0) && line.nLineState == LINE_STAMPMAIL)
            SendDeviceCommand(QStringLiteral("I"), FALSE);
        break;
    }
    case STEP_STAMPMAIL_ANSWERED:
        if (m_recorder.IsRecording())
            m_recorder.Stop();
        SetStampMailResult(m_env, kResultDelivered);
        PlayMent(STEP_STAMPMAIL_ANSWERED);
        break;
    case STEP_STAMPMAIL_NO_ANSWER:
        SetStampMailResult(m_env, kResultNotAnswered);
        EndCallProcessing();
        m_poster.PostNotifier(TM_CHECK_STAMPMAIL, 0);
        break;
    case STEP_STAMPMAIL_MENU: PlayMent(STEP_STAMPMAIL_MENU); break;
    case STEP_STAMPMAIL_CONFIRMED:
        SetStampMailResult(m_env, kResultConfirmed);
        PlayMent(STEP_STAMPMAIL_CONFIRMED);
        break;
    case STEP_STAMPMAIL_REPLY_PROMPT: PlayMent(STEP_STAMPMAIL_REPLY_PROMPT); break;
    case STEP_STAMPMAIL_REPLY_RECORDING:
        // '*' ended the reply: its end notice files it.
        SwitchLine(LINE_ARS);
        m_recorder.Stop();
        break;
    default: break;
    }
}

void CCallThread::OnOutboundDigitWaitEnd(UINT timerId, bool /*timedOut*/)
{
    LineState& line = m_env.m_line;
    const QString digits = line.strDigits.get();
    const QChar key = digits.isEmpty() ? QChar() : digits.front();
    if (timerId == STEP_NOTIFY_CONFIRM_KEY) {
        if (!digits.isEmpty()) {
            line.nWrongEntries = 0;
            line.nLineState = LINE_ARS;
            line.nSubState = STEP_NOTIFY_CONFIRMED;
            m_poster.PostCallThread(TM_CALL_STEP, 0);
        } else {
            line.nWrongEntries += 1;
            line.nSubState = STEP_NOTIFY_ANSWERED;
            CCallProcessWnd::StartDigitWait(line, 1, 5000, 5);
            m_poster.PostCallThread(TM_NOTIFY_STEP, 0);
        }
    } else if (timerId == STEP_STAMPMAIL_MENU_KEY) {
        if (key == u'1') {
            line.nWrongEntries = 0;
            line.nSubState = STEP_STAMPMAIL_CONFIRMED;
        } else if (key == u'2') {
            line.nWrongEntries = 0;
            line.nSubState = STEP_STAMPMAIL_REPLY_PROMPT;
        } else {
            line.nWrongEntries += 1;
            line.nSubState = STEP_STAMPMAIL_MENU;
            CCallProcessWnd::StartDigitWait(line, 1, STEP_GREETING, 3);
        }
        m_poster.PostCallThread(TM_STAMPMAIL_STEP, 0);
    }
}

// ---- the customer of a number

LONG CCallThread::LookupCustomer(const QString& number)
{
    // By the digits of any of the customer's numbers, as the caller's name is found.
    CCustomerSet set;
    const LONG id = set.FindNamedCustomerOfDialNumber(number, QStringLiteral("CCallThread::LookupCustomer"));
    if (id != 0) {
        m_env.m_line.strDialName = set.m_Name;
        m_env.m_line.strDialJuminID = set.m_JuminID;
        m_env.m_call.lCustomerID = id;
    }
    return id;
}
