#include "callproc/CallThread.h"

#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "device/DeviceReport.h"
#include "platform/msg/MessageThread.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <algorithm>
#include <iterator>

std::atomic<IStampMailSender*> g_pStampMailSender{nullptr};
std::atomic<IVoiceMailNotifier*> g_pVoiceMailNotifier{nullptr};

namespace {

class ProgramPoster final : public ICallPoster {
public:
    void PostCallThread(UINT message, WPARAM wParam) override
    {
        // The thread id is read at each post, so the poster can be created before the thread has
        // one.
        vl::PostThreadMessage(theApp.m_nCallThreadId, message, wParam, 0);
    }
    void PostNotifier(UINT message, WPARAM wParam) override
    {
        vl::PostThreadMessage(theApp.m_dwNotifyThreadId, message, wParam, 0);
    }
};

// An automated call with no ring-back tone heard by this tick counts as answered.
constexpr int kAnsweredWithoutRingbackTick = 26;

// Touch-tone timers and the answer waits; the id of a touch-tone timer is the step it serves.
constexpr UINT kArsDigitTimers[] = {STEP_GREETING_MENU, STEP_NUMBER_ENTRY, STEP_PASSWORD_ENTRY, STEP_MAIN_MENU_KEY,
                                    STEP_MESSAGE_MENU_KEY, STEP_NEW_PASSWORD_ENTRY, STEP_REPEAT_PASSWORD_ENTRY};
bool IsArsDigitTimer(UINT id) { return std::find(std::begin(kArsDigitTimers), std::end(kArsDigitTimers), id) != std::end(kArsDigitTimers); }
bool IsOutboundDigitTimer(UINT id) { return id == STEP_STAMPMAIL_MENU_KEY || id == STEP_NOTIFY_CONFIRM_KEY; }
bool IsAnswerTimer(UINT id) { return id == STEP_ALARM_ANSWER_WAIT || id == STEP_STAMPMAIL_ANSWER_WAIT || id == STEP_NOTIFY_ANSWER_WAIT; }
// The number and password waits end a time-out with "*", so the decision sees a closed entry.
bool AppendsStarOnTimeout(UINT id)
{
    return id == STEP_NUMBER_ENTRY || id == STEP_PASSWORD_ENTRY || id == STEP_NEW_PASSWORD_ENTRY || id == STEP_REPEAT_PASSWORD_ENTRY;
}

// The step and the message an answered (or given-up) automated call goes on with.
struct AnswerSteps {
    int answered, givenUp;
    UINT message;
};
AnswerSteps StepsOfAnswerTimer(UINT id)
{
    switch (id) {
    case STEP_ALARM_ANSWER_WAIT: return {STEP_ALARM_MESSAGE, 0, TM_ALARM_STEP};
    case STEP_STAMPMAIL_ANSWER_WAIT: return {STEP_STAMPMAIL_ANSWERED, STEP_STAMPMAIL_NO_ANSWER, TM_STAMPMAIL_STEP};
    default: return {STEP_NOTIFY_ANSWERED, STEP_NOTIFY_NO_ANSWER, TM_NOTIFY_STEP};
    }
}

}   // namespace

ICallPoster& ThreadPoster()
{
    // One object without state, built on the first call and kept to the end of the program,
    // because a CCallThread made with the default poster holds a reference to it.
    static ProgramPoster poster;
    return poster;
}

void CCallProcessWnd::StartDigitWait(LineState& line, int digitsWanted, int /*unusedMs*/, int ticksAllowed)
{
    line.nDigitWanted = digitsWanted;
    line.nDigitTimeLimit = ticksAllowed;
    line.nDigitTicks = 0;
    line.strDigits = QString();
    line.nDigitMode = DIGIT_MODE_WAIT;
}

CCallThread::CCallThread(CGlobalEnv& env, ICallDevice& device, ICallPlayer& player, ICallRecorder& recorder,
                         CCallProcessWnd& processWnd, ICallPoster& poster)
    : m_env(env), m_device(device), m_poster(poster), m_pProcessWnd(&processWnd), m_player(player), m_recorder(recorder)
{
    m_strTempWave = theApp.GetSysMentPath() + QStringLiteral("/temp.wav");
}

CCallThread::~CCallThread() = default;

// ---- helpers

IMainWindow* CCallThread::MainWindow() const { return m_env.m_pBackMainWnd.load(); }

void CCallThread::StatusEvent(unsigned modeId, unsigned statusId, const QStringList& texts) const
{
    if (IMainWindow* w = MainWindow())
        w->AddStatusEvent(vl::strings::LoadString(modeId), vl::strings::LoadString(statusId), texts);
    WriteLogEntry(m_env.m_strAppPath, modeId, statusId, texts);
}

void CCallThread::SetPhoneText(unsigned stringId) const
{
    if (IMainWindow* w = MainWindow())
        w->SetPhoneText(vl::strings::LoadString(stringId));
}

bool CCallThread::IsNewerDevice(const QString& version) { return IsNewerModel(version); }

// ---- messages

bool CCallThread::OnThreadMessage(UINT message, WPARAM wParam)
{
    switch (message) {
    case TM_CALL_RESET: ResetCall(); break;
    case TM_CALL_DIAL: SeizeLineAndDial(wParam); break;
    case TM_CALL_DIAL_INUSE:
    case TM_CALL_PICKUP: SeizeLineAndDial(0); break;
    case TM_ALARM_TIMER_ON: m_pProcessWnd->SetTimer(IDT_ALARM_CHECK, kAlarmCheckMs); break;
    case TM_ALARM_TIMER_OFF: m_pProcessWnd->KillTimer(IDT_ALARM_CHECK); break;
    case TM_ALARM_START: StartAlarmCall(int(wParam)); break;
    case TM_ALARM_STEP: OnAlarmStep(); break;
    case TM_THREAD_QUIT: return false;
    case TM_CALL_STEP: OnCallStepMessage(wParam); break;
    case TM_CALL_END: EndCallProcessing(); break;
    case TM_CALL_STOP: OnCallStop(); break;
    case TM_RING_PLAY: PlayRingSound(); break;
    case TM_TRANSFER_DIAL: RemoteDial(); break;
    case TM_STAMPMAIL_STEP: OnStampMailStep(wParam); break;
    case TM_NOTIFY_STEP: OnNotifyStep(wParam); break;
    case TM_STATUS_CONNECTED: SetPhoneText(IDS_PHONE_CONNECTED); break;
    case TM_TRANSFER_RELEASE:
    case TM_MSGREC_START:
    case TM_MSGREC_STOP:
    case TM_CALLREC_START:
    case TM_CALLREC_STOP:
    case TM_LISTEN_ALONE:
    case TM_LISTEN_TOGETHER: SwitchLine(int(message)); break;
    case TM_RING_STOP: OnRingStop(); break;
    default: break;   // not ours
    }
    return true;
}

void CCallThread::OnCallStepMessage(WPARAM wParam)
{
    // The main window's timer 511 counts this up and ends a call that has had no step for 600 s.
    m_env.m_nArsSeconds.exchange(1);
    if (wParam == CALLSTEP_STOP_PROMPT) {
        // A key during a prompt: the prompt stops and its end notice moves the step on.
        if (m_player.IsPlaying())
            m_player.Stop();
        return;
    }
    SendDeviceCommand(m_env.m_strProtocolVer.get() >= QLatin1String("2.0") ? QStringLiteral("U") : QStringLiteral("I"),
                      FALSE);
    CallStep(wParam);
}

void CCallThread::OnCallStop()
{
    LineState& line = m_env.m_line;
    m_player.Stop();
    line.nSubState = STEP_LINE_TAKEN_OVER;
    SwitchLine(SWITCH_LINE_TAKEN);
    m_player.DetachListener();
    m_recorder.DetachListener();
    if (m_recorder.IsRecording())
        m_recorder.Stop();
    m_recorder.FreeBlocks();
    if (line.nLineState == LINE_ARS) {
        // The user took the call over from the answering machine: its limit, its count and its
        // touch-tone waits end, and the call is the user's from now on.
        if (IMainWindow* window = MainWindow())
            window->KillTimer(IMainWindow::IDT_INARS_TIMER);
        m_env.m_nArsSeconds.exchange(0);
        for (UINT id : kArsDigitTimers)
            m_pProcessWnd->KillTimer(id);
        line.nDigitMode = DIGIT_MODE_NONE;
        line.nLineState = LINE_STOPPED;
    }
}

void CCallThread::OnRingStop()
{
    // Detached before the stop, so that the end of a ring sound is not taken for the end of a
    // prompt.
    m_player.DetachListener();
    if (m_player.IsPlaying())
        m_player.Stop();
    m_player.FreeBlocks();
}

// ---- timers

void CCallThread::KillCallTimer(UINT id) { m_pProcessWnd->KillTimer(id); }

CCallThread::DigitWait CCallThread::DigitWaitTick()
{
    LineState& line = m_env.m_line;
    const int ticks = ++line.nDigitTicks;
    if (line.strDigits.get().size() >= line.nDigitWanted.load())
        return DigitWait::Done;
    if (ticks >= line.nDigitTimeLimit.load())
        return DigitWait::TimedOut;
    return DigitWait::Waiting;
}

CCallThread::AnswerWait CCallThread::AnswerWaitTick()
{
    LineState& line = m_env.m_line;
    const int before = line.nDigitTicks.fetch_add(1);
    if (before >= line.nDigitTimeLimit.load())
        return AnswerWait::GiveUp;
    // No ring-back tone heard by the 26th tick: the far end picked up before the first one.
    if (before + 1 >= kAnsweredWithoutRingbackTick && line.nRingbackTones.load() == 0) {
        line.bAwaitAnswer = 0;
        return AnswerWait::Answered;
    }
    return AnswerWait::Waiting;
}

void CCallThread::OnTimer(UINT id)
{
    if (m_env.m_line.nLineState == LINE_IDLE) {
        if (id == IDT_ALARM_CHECK)
            CheckAlarm();
        else
            m_pProcessWnd->KillTimer(id);
        return;
    }
    if (id == IDT_ALARM_CHECK)
        CheckAlarm();
    else if (IsAnswerTimer(id))
        OnAnswerTimer(id);
    else if (IsArsDigitTimer(id) || IsOutboundDigitTimer(id))
        OnDigitTimer(id);
}

void CCallThread::OnDigitTimer(UINT id)
{
    DigitWait result = DigitWaitTick();
    // The call-back number is closed by '*' before its fifteen digits are in.
    if (id == STEP_NUMBER_ENTRY && result == DigitWait::Waiting && m_env.m_line.strDigits.get().contains(u'*'))
        result = DigitWait::Done;
    if (result == DigitWait::Waiting)
        return;
    m_pProcessWnd->KillTimer(id);
    const bool timedOut = result == DigitWait::TimedOut;
    if (timedOut && AppendsStarOnTimeout(id))
        m_env.m_line.strDigits.update([](QString& digits) { digits += u'*'; });
    if (IsArsDigitTimer(id))
        OnArsDigitWaitEnd(id, timedOut);
    else
        OnOutboundDigitWaitEnd(id, timedOut);
}

void CCallThread::OnAnswerTimer(UINT id)
{
    const AnswerWait result = AnswerWaitTick();
    if (result == AnswerWait::Waiting)
        return;
    m_pProcessWnd->KillTimer(id);
    const AnswerSteps steps = StepsOfAnswerTimer(id);
    if (result == AnswerWait::Answered) {
        m_env.m_dwOutcallTick = 0;
        m_env.m_line.nSubState = steps.answered;
        m_poster.PostCallThread(steps.message, 0);
    } else if (id == STEP_ALARM_ANSWER_WAIT) {
        // An unanswered alarm call ends silently.
        m_poster.PostCallThread(TM_CALL_END, 0);
    } else {
        m_env.m_line.nSubState = steps.givenUp;
        m_poster.PostCallThread(steps.message, 0);
    }
}
