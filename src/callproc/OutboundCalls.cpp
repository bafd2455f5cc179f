// Outbound calls: the dial frame of every outgoing call, the alarm calls and their window, the
// voice-mail notification and queued-message delivery calls, and the customer lookup by number.
#include "callproc/CallThread.h"

#include "callproc/CallRules.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "audio/Wave.h"
#include "data/CustomerSet.h"
#include "device/DeviceMessages.h"
#include "platform/msg/Clock.h"
#include "platform/strings/StringTable.h"

#include <QDir>

namespace {

constexpr int kRecordingCall = 9;   // the main window's record state while it records the call
constexpr int kAnswerTicks = 50;    // answer waits: given up after this many ticks
constexpr LONG kResultDelivered = 1, kResultConfirmed = 2, kResultNotAnswered = 102;
constexpr LONG kNotifiedByPhone = 1, kNotifyFailed = 101;

QDateTime Now() { return vl::currentClock().localNow(); }

bool IsAutomatedCall(int state) { return state == LINE_ALARM || state == LINE_STAMPMAIL || state == LINE_NOTIFY; }

void ShowHint(unsigned id)
{
    if (IMainWindow* w = g_env.m_pBackMainWnd.load())
        w->ShowHint(vl::strings::LoadString(id));
}

QString HookLetter() { return g_env.m_strProtocolVer.get() >= QLatin1String("2.0") ? QStringLiteral("U") : QStringLiteral("I"); }

void SetStampMailResult(LONG result)
{
    IStampMailSender* sender = g_pStampMailSender.load();
    if (!sender)
        return;
    CStampMailSet set;
    if (!set.SetResult(sender->CurrentMessageId(), result))
        WriteLog(g_env.m_strAppPath, QStringLiteral("STAMPMAIL - result %1 of message %2 not stored").arg(result).arg(sender->CurrentMessageId()));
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
    LineState& line = g_env.m_line;
    g_env.m_call.strNumber = QString();
    m_strOutboundNumber = mode == LINE_TRANSFER ? line.strTransferNumber.get() : line.strDialNumber.get();
    QString callNumber;
    const QString dial = linecmd::DialText(m_strOutboundNumber, &callNumber);
    if (const QString refusal = linecmd::DialRefusal(m_strOutboundNumber, g_env.m_strProtocolVer.get()); !refusal.isEmpty()) {
        // Nothing the telephone can dial: the line is not held for it.
        WriteLog(g_env.m_strAppPath, QStringLiteral("OUTBOUND DIAL - %1, call ended").arg(refusal));
        EndCallProcessing();
        return;
    }
    m_player.SetMode(WAVE_MODE_LOAD);
    if (mode == LINE_DIAL) {
        // A new outgoing call: its history row is due when it ends.
        g_env.m_call.strNumber = callNumber;
        g_env.m_call.tmStart = vl::currentClock().localNow();
        g_env.m_call.bHistoryDue = 1;
    }
    SetPhoneText(61531);
    StatusEvent(61633, 61642, {m_strOutboundNumber});

    // On protocol 3.0 and later the seizing letters leave the line to the dial frame, so what
    // follows the dialling (the answer wait, or the hand-over to the user) starts now.
    if (line.m_chStatusP == 'p')
        OnPlayEnd();
    if (IsAutomatedCall(line.nLineState)) {
        line.nRingbackReports = 0;
        line.bAwaitAnswer = 1;
    }

    const BYTE prefix = mode == LINE_TRANSFER && g_env.m_strProtocolVer.get() >= QLatin1String("3.0") ? 'F' : 'O';
    const QByteArray bytes = dial.toLatin1();
    if (m_device.SendData(reinterpret_cast<const BYTE*>(bytes.constData()), int(bytes.size()), DEVCMD_DIAL, prefix) <= 0) {
        WriteLog(g_env.m_strAppPath, QStringLiteral("OUTBOUND DIAL - the dial frame could not be sent, call ended"));
        EndCallProcessing();
        return;
    }
    if (line.nLineState == LINE_PICKUP && line.m_chStatusP == 'p')
        SendDeviceCommand(QStringLiteral("P"), TRUE);
    SetPhoneText(61546);
    IMainWindow* window = MainWindow();
    if (window && hintOwner && line.m_chStatusI == 'I')
        window->ShowDialingHint(hintOwner);
    g_env.m_dwOutcallTick = 0;
    g_env.WriteStatusLog(QStringLiteral("OUTBOUND DIAL [%1]").arg(dial));
    if (window)
        window->SetTimer(IDT_OUTCALL_TIMER, 1000);
}

void CCallThread::OnOutboundPlayEnd()
{
    LineState& line = g_env.m_line;
    const int state = line.nLineState;
    if (IsAutomatedCall(state))
        SetPhoneText(61530);
    // The wait for the answer of an automated call: its ticks count in the touch-tone fields.
    auto awaitAnswer = [&](int step, int letters, UINT timer, UINT ms) {
        line.nRingbackReports = 0;
        line.bAwaitAnswer = 1;
        CCallProcessWnd::StartDigitWait(1, int(ms) * kAnswerTicks, kAnswerTicks);
        line.nSubState = step;
        SwitchLine(letters);
        m_pProcessWnd->SetTimer(timer, ms);
    };
    const int step = line.nSubState;
    switch (state) {
    case LINE_ALARM:
        if (step == 1017) {
            awaitAnswer(1017, 1017, 1017, 1000);
        } else if (step == 3039) {
            StatusEvent(61631, 61643);
            EndCallProcessing();
        } else {
            line.nRingbackReports = 0;
        }
        break;
    case LINE_NOTIFY:
        if (step == 2200) {
            awaitAnswer(1019, 1018, 1019, 2000);
        } else if (step == 2201) {
            line.nSubState = 2204;
            m_pProcessWnd->KillTimer(1019);
            m_pProcessWnd->SetTimer(2204, 1000);
        } else {
            line.nRingbackReports = 0;
        }
        break;
    case LINE_STAMPMAIL:
        switch (step) {
        case 2100: awaitAnswer(1018, 1018, 1018, 2000); break;
        case 2101:
            line.nSubState = 2103;
            PlayMent(2103);
            break;
        case 2103:
            line.nSubState = 2113;
            m_pProcessWnd->SetTimer(2113, 1000);
            break;
        case 2104:
        case 2108:
            StatusEvent(61635, 61643);
            EndCallProcessing();
            m_poster.PostNotifier(TM_CHECK_STAMPMAIL, 0);
            break;
        case 2105:
            line.nSubState = 2106;
            PlayMent(3001);
            break;
        case 2106:
            line.nSubState = 2112;
            SwitchLine(1003);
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
        const bool recording = window && window->GetRecordState() == kRecordingCall;
        if (!recording && line.m_chStatusP == 'P' && line.nHookSource != 1) {
            line.nHookSource = 1;
            if (window)
                window->PostCommand(312);
        }
        if (line.nLineState != LINE_PICKUP)
            line.nLineState = LINE_STOPPED;
        SetPhoneText(61546);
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
        AlarmEntry& alarm = g_env.m_alarm[i];
        if (!alarm.fSentSet)
            continue;
        const QString at = QDateTime::fromSecsSinceEpoch(alarm.uSendDate.load()).toString(QStringLiteral("HH:mm:ss"));
        g_env.WriteStatusLog(QStringLiteral("CHECK ALARM(%1) [%2<=%3<=%4]").arg(i).arg(from, at, to));
        if (!callrules::AlarmDue(now, alarm.uSendDate, alarm.wDayMode)) {
            alarm.fIsSend = 0;
            continue;
        }
        if (!alarm.fIsSend && g_env.m_line.nLineState == LINE_IDLE) {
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
    LineState& line = g_env.m_line;
    AlarmEntry& alarm = g_env.m_alarm[index];
    StatusEvent(61631, 61642);
    ShowHint(61729);
    line.nSubState = 1017;
    line.nLineState = LINE_ALARM;
    line.nDialReason = LINE_ALARM;
    line.nAlarmIndex = std::int16_t(index);
    line.strDialNumber = alarm.strDialNo.get();
    alarm.fIsSend = 1;
    g_env.WriteStatusLog(QStringLiteral("START - [ALARM]"));
    if (SeizeLineAndDial(0) && line.nLineState == LINE_ALARM)
        SendDeviceCommand(HookLetter(), FALSE);
}

void CCallThread::OnAlarmStep()
{
    LineState& line = g_env.m_line;
    if (line.nLineState != LINE_ALARM || line.nSubState != 3039)
        return;
    const int index = line.nAlarmIndex;
    if (index >= 0 && index < 3)
        g_env.m_alarm[index].fIsSend = 1;
    PlayMent(3039);
}

// ---- notification calls

void CCallThread::OnNotifyStep(WPARAM /*wParam*/)
{
    LineState& line = g_env.m_line;
    if (line.nLineState != LINE_NOTIFY)
        return;
    switch (line.nSubState) {
    case 2200:
        ShowHint(61727);
        StatusEvent(61630, 61642);
        line.nDialReason = LINE_NOTIFY;
        g_env.WriteStatusLog(QStringLiteral("START - [NOTIFY]"));
        if (SeizeLineAndDial(0) && line.nLineState == LINE_NOTIFY)
            SendDeviceCommand(HookLetter(), FALSE);
        break;
    case 2201: PlayMent(2201); break;
    case 2202:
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
    LineState& line = g_env.m_line;
    if (line.nLineState != LINE_STAMPMAIL)
        return;
    switch (line.nSubState) {
    case 2100: {
        ShowHint(61728);
        StatusEvent(61635, 61642);
        line.nDialReason = LINE_STAMPMAIL;
        g_env.WriteStatusLog(QStringLiteral("START - [STAMPMAIL]"));
        g_env.WriteStatusLog(QStringLiteral("Voice Detection=%1 Ringback interval=%2 Retry count=%3")
                                 .arg(g_env.m_bVoiceDetection.load())
                                 .arg(g_env.m_nRingbackInterval.load())
                                 .arg(g_env.m_nRetryCount.load()));
        if (g_env.m_nDebugLevel >= 3) {
            // The line from now on, to study the call-progress tones.
            const QString folder = theApp.m_strAppPath + QStringLiteral("/Log");
            QDir().mkpath(folder);
            const QString path =
                folder + QStringLiteral("/CPTD_%1.wav").arg(Now().toString(QStringLiteral("yyyy_MM_dd HH_mm_ss")));
            g_env.WriteStatusLog(QStringLiteral("RECORD CPTD_TEST [%1]").arg(path));
            m_recorder.Start(path, g_env.m_strCallbackMethod.get() == QLatin1String("CALLBACK_THREAD"), false);
        }
        if (SeizeLineAndDial(0) && line.nLineState == LINE_STAMPMAIL)
            SendDeviceCommand(QStringLiteral("I"), FALSE);
        break;
    }
    case 2101:
        if (m_recorder.IsRecording())
            m_recorder.Stop();
        SetStampMailResult(kResultDelivered);
        PlayMent(2101);
        break;
    case 2102:
        SetStampMailResult(kResultNotAnswered);
        EndCallProcessing();
        m_poster.PostNotifier(TM_CHECK_STAMPMAIL, 0);
        break;
    case 2103: PlayMent(2103); break;
    case 2104:
        SetStampMailResult(kResultConfirmed);
        PlayMent(2104);
        break;
    case 2105: PlayMent(2105); break;
    case 2112:
        // '*' ended the reply: its end notice files it.
        SwitchLine(LINE_ARS);
        m_recorder.Stop();
        break;
    default: break;
    }
}

void CCallThread::OnOutboundDigitWaitEnd(UINT timerId, bool /*timedOut*/)
{
    LineState& line = g_env.m_line;
    const QString digits = line.strDigits.get();
    const QChar key = digits.isEmpty() ? QChar() : digits.front();
    if (timerId == 2204) {
        if (!digits.isEmpty()) {
            line.nWrongEntries = 0;
            line.nLineState = LINE_ARS;
            line.nSubState = 2203;
            m_poster.PostCallThread(TM_CALL_STEP, 0);
        } else {
            line.nWrongEntries += 1;
            line.nSubState = 2201;
            CCallProcessWnd::StartDigitWait(1, 5000, 5);
            m_poster.PostCallThread(TM_NOTIFY_STEP, 0);
        }
    } else if (timerId == 2113) {
        if (key == u'1') {
            line.nWrongEntries = 0;
            line.nSubState = 2104;
        } else if (key == u'2') {
            line.nWrongEntries = 0;
            line.nSubState = 2105;
        } else {
            line.nWrongEntries += 1;
            line.nSubState = 2103;
            CCallProcessWnd::StartDigitWait(1, 3000, 3);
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
        g_env.m_line.strDialName = set.m_Name;
        g_env.m_line.strDialJuminID = set.m_JuminID;
        g_env.m_call.lCustomerID = id;
    }
    return id;
}
