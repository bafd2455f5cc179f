// Status letters of command and query reports into call state.
#include "device/DeviceReport.h"
#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "device/CallThreadLink.h"
#include "device/DeviceMessages.h"
#include "device/UsbDevice.h"
#include "platform/msg/Clock.h"
#include "platform/msg/MessageThread.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

CDeviceReport g_deviceReport{g_env};

namespace {

// Longest pause before the next digit still counts as dialling: the first value applies while one
// digit is held, the second once there are more. TouchTone compares them.
constexpr DWORD kFirstDigitGapMs = 15000;
constexpr DWORD kNextDigitGapMs = 5000;
constexpr DWORD kOwnEchoMs = 2000;   // a hook letter's echo comes well within this

// The application's device comes first, then the global one. Without a device the model is empty,
// which IsNewerModel takes as not newer.
QString Model()
{
    CUsbDevice* usb = theApp.m_usb ? theApp.m_usb : g_pUsbDevice.load();
    return usb ? usb->GetVersion() : QString();
}

// Compares as text, character by character: "1.9" is below "2.0", and an empty version fails the
// test.
bool ProtocolAtLeast(const CGlobalEnv& env, const char* version) { return env.m_strProtocolVer.get() >= QLatin1String(version); }

QDateTime Now() { return vl::currentClock().localNow(); }

}   // namespace

// Digits are masked while keys are being collected and in the LINE_ARS and LINE_NOTIFY states,
// whatever the digit mode: "P12#" is logged as "Pxx#". Other letters stay readable, so the order
// of events can still be followed.
QString LoggableReportText(const QString& text, const LineState& line)
{
    const int state = line.nLineState;
    if (line.nDigitMode != DIGIT_MODE_WAIT && state != LINE_ARS && state != LINE_NOTIFY)
        return EscapeLogText(text);
    QString masked = text;
    for (QChar& c : masked) {
        if (c.isDigit())
            c = QLatin1Char('x');
    }
    return EscapeLogText(masked);
}

// VLMR0503 is named on its own because it sorts below VLMR0802; VLMR0601, for example, is not
// newer.
bool IsNewerModel(const QString& version)
{
    return version == QLatin1String("VLMR0503") || version >= QLatin1String("VLMR0802");
}

CDeviceReport::CDeviceReport(CGlobalEnv& env) : m_env(env) {}

IMainWindow* CDeviceReport::MainWindow() const { return m_env.m_pBackMainWnd.load(); }

void CDeviceReport::PostCall(UINT message, WPARAM wParam)
{
    vl::PostThreadMessage(theApp.m_nCallThreadId, message, wParam, 0);
}

// The link functions hold the same lock for the whole of their call. Once this returns, no call is
// still running through the previous link, so its owner may then destroy it. An implementation
// must not call back into these functions on the same thread, as the mutex is not recursive.
void CDeviceReport::SetCallThreadLink(ICallThreadLink* link)
{
    std::lock_guard<std::mutex> g(m_linkLock);
    m_callThread = link;
}

// The tick is stored before the flag, because LineTaken tests the flag first and then the age.
// Call this before the echo can arrive.
void CDeviceReport::ExpectOwnLineTaken()
{
    m_dwOwnLineTakenTick = GetTickCount();
    m_bOwnLineTaken = true;
}

// Without a link, or with no letters, nothing is sent.
void CDeviceReport::SendDeviceCommand(const QString& letters)
{
    std::lock_guard<std::mutex> g(m_linkLock);
    if (m_callThread && !letters.isEmpty())
        m_callThread->SendDeviceCommand(letters, FALSE);
}

// Runs on the caller's thread and holds the link lock until the lookup is done. Without a link the
// answer is 0, the same as for an unknown number.
LONG CDeviceReport::LookupCustomer(const QString& number)
{
    std::lock_guard<std::mutex> g(m_linkLock);
    return m_callThread ? m_callThread->LookupCustomer(number) : 0;
}

void CDeviceReport::KillCallTimer(UINT id)
{
    std::lock_guard<std::mutex> g(m_linkLock);
    if (m_callThread)
        m_callThread->KillCallTimer(id);
}

void CDeviceReport::SetModeText(unsigned id)
{
    if (IMainWindow* w = MainWindow())
        w->SetModeText(vl::strings::LoadString(id));
}

// The interpreter's "sends" to the main window are posts: the library's thread never waits for
// the UI thread.
void CDeviceReport::SendCommandToMainWindow(UINT id)
{
    if (IMainWindow* w = MainWindow())
        w->PostCommand(id);
}

// Clears this object's number and name only; the date and time stay, and the environment has a
// ClearCallerId of its own.
void CDeviceReport::ClearCallerId()
{
    m_strNumber = QString();
    m_strName = QString();
}

void CDeviceReport::PostDeviceRemoved()
{
    if (IMainWindow* w = MainWindow())
        w->PostWindowMessage(WM_DEVICE_REMOVED, 0, 0);
}

// Works through the letters of one report in order, as states after a query and as events
// otherwise. The report mode is read once, so one report is never split between the two readings.
void CDeviceReport::CheckCommand(const QString& text, int mode)
{
    if (text.isEmpty())
        return;
    const QString model = Model();
    const bool vlmr0503 = model == QLatin1String("VLMR0503");
    const bool newer = IsNewerModel(model);
    LineState& line = m_env.m_line;
    // The handset state is looked up in advance because the line letter may come before it. For
    // "PS" on the first query, 'P' must already know that the handset is up; otherwise it would
    // post TM_CALL_STOP and end the first query before 'S' is reached.
    if (m_bFirstQuery && vlmr0503)
        line.m_chStatusS = text.contains(QLatin1Char('S')) ? 'S' : 's';
    const bool query = line.nReportMode == REPORT_MODE_QUERY;
    m_env.WriteStatusLog(QStringLiteral("%1 REPORT [%2]").arg(query ? QStringLiteral("QUERY") : QStringLiteral("COMMAND"), LoggableReportText(text, line)));
    for (const QChar ch : text) {
        const char c = ch.toLatin1();
        if (query)
            QueryLetter(c, vlmr0503);
        else
            CommandLetter(c, mode, newer, vlmr0503);
    }
    // Set after the last letter, so a thread that wakes on it finds the whole report applied.
    m_env.m_hReportEvent.set();
}

// Stores the reported state, upper case and lower case being the two values of one flag. Calls are
// started or ended from here only while m_bFirstQuery is set, which brings the program in step
// with a telephone already in use; later changes come through CommandLetter.
void CDeviceReport::QueryLetter(char c, bool vlmr0503)
{
    LineState& line = m_env.m_line;
    const bool handsetUp503 = vlmr0503 && line.m_chStatusS == 'S';
    switch (c) {
    case 'B':
    case 'b': line.m_chStatusB = c; break;
    case 'H':
    case 'h': line.m_chStatusH = c; break;
    case 'K':
    case 'k': line.m_chStatusK = c; break;
    case 'M':
    case 'm': line.m_chStatusM = c; break;
    case 'N':
    case 'n': line.m_chStatusN = c; break;
    case 'Q':
    case 'q': line.m_chStatusQ = c; break;
    case 'R':
    case 'r': line.m_chStatusR = c; break;
    case 'T':
    case 't': line.m_chStatusT = c; break;
    case 'P':
        line.m_chStatusP = 'P';
        if (m_bFirstQuery && !handsetUp503) {
            PostCall(TM_CALL_STOP);
            SendCommandToMainWindow(report_ids::kHookChanged);
            m_bFirstQuery = 0;
        }
        break;
    case 'p':
        line.m_chStatusP = 'p';
        // While the line is in LINE_ARS a released line posts no call end, and the first query
        // stays open.
        if (m_bFirstQuery && line.nLineState != LINE_ARS && !handsetUp503) {
            PostCall(TM_CALL_END);
            SendCommandToMainWindow(report_ids::kHookChanged);
            m_bFirstQuery = 0;
        }
        break;
    case 'S':
        line.m_chStatusS = 'S';
        if (m_bFirstQuery && vlmr0503) {
            line.m_chSavedStatusI = line.m_chStatusI.load();
            // With the line held as well, "ip" is sent and m_bFirstQuery stays set, so a later
            // query that finds the line released does the posting.
            if (line.m_chStatusP == 'P') {
                SendDeviceCommand(QStringLiteral("ip"));
            } else {
                PostCall(TM_CALL_STOP);
                SendCommandToMainWindow(report_ids::kHookChanged);
                m_bFirstQuery = 0;
            }
        }
        break;
    case 's':
        line.m_chStatusS = 's';
        if (m_bFirstQuery && vlmr0503 && line.m_chStatusP != 'P') {
            PostCall(TM_CALL_END);
            SendCommandToMainWindow(report_ids::kHookChanged);
            m_bFirstQuery = 0;
        }
        break;
    case 'I':
    case 'i':
        line.m_chStatusI = c;
        // The exchange lets only the first mode letter set the text; later changes are shown by
        // CommandLetter.
        if (m_bFirstModeText.exchange(0))
            SetModeText(c == 'I' ? IDS_MODE_WEBTEL : IDS_MODE_NORMAL);
        break;
    case 'U':
    case 'u':
        SetModeText(c == 'U' ? IDS_MODE_MIC_MUTE : IDS_MODE_NORMAL);
        line.m_chStatusU = c;
        break;
    default:
        break;
    }
}

// Handles letters that report a change. With line reversal switched on and protocol 2.0 or later,
// 'Q' alone decides that an outgoing call was answered, so 'g' and 'E' must not report it earlier.
void CDeviceReport::CommandLetter(char c, int mode, bool newer, bool vlmr0503)
{
    LineState& line = m_env.m_line;
    const bool reversalGuard = m_env.m_nLineReversal != 0 && ProtocolAtLeast(m_env, "2.0");
    switch (c) {
    case 'P': LineTaken(newer); break;
    case 'p': LineReleased(newer); break;
    case 'S':
        line.m_chStatusS = 'S';
        m_env.m_strRingbackMarks = QString();
        if (vlmr0503) {
            // Saved before "ip" goes out, so that LineReleased can send the earlier mode letter
            // back.
            line.m_chSavedStatusI = line.m_chStatusI.load();
            line.bAnswered = 1;
            if (line.m_chStatusP == 'P') {
                SendDeviceCommand(QStringLiteral("ip"));
            } else {
                line.nHookSource = HOOK_TAKEN;
                m_env.m_call.tmStart = Now();
                PostCall(TM_CALL_STOP);
                SendCommandToMainWindow(report_ids::kHookChanged);
            }
        }
        break;
    case 's':
        WriteLog(m_env.m_strAppPath, QStringLiteral("s received in CheckCommand"));
        line.m_chStatusS = 's';
        // With the line still held, replacing the handset does not end the call, so no reset is
        // sent.
        if (line.m_chStatusP != 'P')
            SendCommandToMainWindow(report_ids::kReset);
        break;
    case 'R': RingOn(); break;
    case 'r': RingOff(); break;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
    case '*':
    case '#':
        TouchTone(c);
        break;
    case 'Q': LineReversal(); break;
    case 'G':
        ++line.nRingbackTones;
        m_env.m_dwOutcallTick = GetTickCount();
        break;
    case 'g':
        if (!reversalGuard)
            OnOutcallConnected(line.nLineState);
        break;
    case 'E':
        ++line.nRingbackReports;
        // One report is not enough: the first 'E' only counts, the second connects.
        // OnOutcallConnected then clears bAwaitAnswer, so a third has no effect.
        if (!reversalGuard && m_env.m_bVoiceDetection && line.bAwaitAnswer && line.nRingbackReports > 1)
            OnOutcallConnected(line.nLineState);
        break;
    case 'F': {
        const int sub = line.nSubState;
        // These recording steps go on; the letter neither ends them nor moves the call forward.
        if (sub == STEP_RECORDING || sub == STEP_RECORDING_ENDED || sub == STEP_STAMPMAIL_REPLY_RECORDING)
            break;
        if (sub == STEP_NOTIFY_CONFIRM_KEY)
            vl::PostThreadMessage(theApp.m_dwNotifyThreadId, TM_CHECK_VOICEMAIL, 0, 0);
        // The step is changed before the message is posted, so the call thread finds the new step
        // when it handles the message.
        if (sub == STEP_OLD_RECORDING_1027 || sub == STEP_OLD_RECORDING_1029)
            line.nSubState = STEP_CALLER_GONE;
        if (line.m_chStatusP != 'P')
            PostCall(TM_CALL_STEP, 0);
        break;
    }
    case 'y': {
        // A recording in LINE_ARS ends as caller gone. In other cases a held line is marked as
        // hung up at the far end; with the line free the step stays and only the message goes out.
        const int sub = line.nSubState;
        if (line.nLineState == LINE_ARS && (sub == STEP_RECORDING || sub == STEP_OLD_RECORDING_1029))
            line.nSubState = STEP_CALLER_GONE;
        else if (line.m_chStatusP == 'P')
            line.nSubState = STEP_HUNG_UP_LINE_HELD;
        PostCall(TM_CALL_STEP, 0);
        break;
    }
    case 'A':
        if (mode == CB_COMMAND_REPORT_NOLOG)
            break;
        line.m_chSavedStatusI = line.m_chStatusI.load();
        // The mode cannot be switched during a call, so the user gets a notice instead.
        if (line.m_chStatusP == 'P' || line.m_chStatusH == 'H') {
            if (IMainWindow* w = MainWindow())
                w->PostWindowMessage(WM_SHOW_NOTICE, IDS_WEBTEL_AFTER_CALL, 0);
        } else if (CUsbDevice* usb = theApp.m_usb ? theApp.m_usb : g_pUsbDevice.load()) {
            // Asks the telephone for the opposite mode. m_chStatusI is not touched here; it
            // changes when the telephone reports 'I' or 'i'.
            const BYTE letter = line.m_chStatusI == 'I' ? 'i' : 'I';
            usb->SendData(&letter, 1, DEVCMD_LETTER, 'O');
        }
        break;
    case 'I':
        line.m_chStatusI = 'I';
        SetModeText(IDS_MODE_WEBTEL);
        break;
    case 'i':
        line.m_chStatusI = 'i';
        SetModeText(IDS_MODE_NORMAL);
        break;
    case 'N':
    case 'n': line.m_chStatusN = c; break;
    case 'U':
    case 'u': line.m_chStatusU = c; break;
    default:
        break;   // D, Y, f and anything else: no effect
    }
}

// Handles the line going into use. The order matters: the old m_chStatusP is compared before 'P'
// is stored, since only a change from 'p' that is not the program's own posts messages.
void CDeviceReport::LineTaken(bool newer)
{
    LineState& line = m_env.m_line;
    m_env.m_strRingbackMarks = QString();
    m_env.m_dwOutcallTick = 0;
    line.bAnswered = 1;
    line.m_chSavedStatusI = line.m_chStatusI.load();
    // On newer models with the handset up only the line state is noted; the 'S' letter handles the
    // handset.
    if (newer && line.m_chStatusS == 'S') {
        line.m_chStatusP = 'P';
        return;
    }
    // Normal mode is requested, except when a newer model is answering by itself.
    if (!(newer && line.nLineState == LINE_ARS))
        SendDeviceCommand(QStringLiteral("i"));
    m_env.m_call.tmStart = Now();
    // The echo of the program's own 'P' (its line switching took the line) is no change by anyone.
    const bool ownEcho = m_bOwnLineTaken.exchange(false) && GetTickCount() - m_dwOwnLineTakenTick <= kOwnEchoMs;
    // The expectation was used up by the exchange above, so one call of ExpectOwnLineTaken covers
    // one 'P' at most, and only within kOwnEchoMs.
    if (line.m_chStatusP == 'p' && !ownEcho) {
        line.nHookSource = HOOK_TAKEN;
        line.m_chStatusP = 'P';
        const int sub = line.nSubState;
        // During the start and greeting steps of answering, the call thread is not told to stop.
        if (sub != STEP_ARS_START && sub != STEP_GREETING)
            PostCall(TM_CALL_STOP);
        SendCommandToMainWindow(report_ids::kHookChanged);
    } else {
        line.m_chStatusP = 'P';
    }
}

// Handles the line becoming free. End time and customer are written before TM_CALL_END is posted,
// so the call thread finds them in the record. A repeated 'p' posts nothing, which keeps one call
// from ending twice.
void CDeviceReport::LineReleased(bool newer)
{
    LineState& line = m_env.m_line;
    m_env.m_dwOutcallTick = 0;
    m_env.ClearCallerId();
    if (newer && line.m_chStatusS == 'S') {
        line.m_chStatusP = 'p';
        return;
    }
    line.nHookSource = HOOK_RELEASED;
    // 0 means that no mode letter was saved; otherwise the telephone returns to the mode it had
    // before the line was taken.
    if (const char saved = line.m_chSavedStatusI; saved != 0)
        SendDeviceCommand(QString(QLatin1Char(saved)));
    if (line.m_chStatusP == 'P') {
        m_env.m_call.tmEnd = Now();
        m_env.m_call.lCustomerID = LookupCustomer(line.strDialNumber);
        line.m_chStatusP = 'p';
        // The call is over: the next ring is the first of the next call.
        line.nRingCount = 0;
        line.nRingEndCount = 0;
        PostCall(TM_CALL_END);
        SendCommandToMainWindow(report_ids::kHookChanged);
    } else {
        line.m_chStatusP = 'p';
    }
}

// Counts a ring and, on the first one, prepares the call. The quiet-gap test must come before
// m_dwLastRingTick is renewed, or the gap would always be 0.
void CDeviceReport::RingOn()
{
    LineState& line = m_env.m_line;
    const DWORD now = GetTickCount();
    const bool brazil = theApp.m_nLanguage == 22;
    // A call that nobody answered leaves its ring count behind; once the line has been quiet past
    // the ring timeout this ring is the first of a new call, which starts with no caller.
    if (line.nRingCount != 0 && now - m_dwLastRingTick > kNewCallGapMs) {
        line.nRingCount = 0;
        line.nRingEndCount = 0;
    }
    m_dwLastRingTick = now;
    if (line.nRingCount == 0) {
        // A touch-tone caller ID arrives before the first ring and belongs to this call.
        const bool keepCallerId = brazil && m_bDtmfBeforeRing && now - m_dwRingEndTick <= kNewCallGapMs;
        // A kept caller ID needs language 22, the touch-tone flag and a ring within kNewCallGapMs
        // of its arrival. The flag is cleared either way, so it serves one call only.
        if (!keepCallerId) {
            ResetCallState(m_env);
            ResetCallRecord(m_env);
            ClearCallerId();
        }
        m_bCallerIdKept = keepCallerId;
        m_bDtmfBeforeRing = false;
    }
    line.bAnswered = 0;
    // A second 'R' without an 'r' between them is the same ring and is not counted again.
    if (line.m_chStatusR == 'R')
        return;
    m_dwRingStartTick = now;
    if (now - m_dwRingEndTick > kNewCallGapMs)
        ResetCallState(m_env);
    line.m_chStatusR = 'R';
    const int ring = ++line.nRingCount;
    if (ring == 1) {
        // A new call: its history row is due once it ends, from its first ring on unless a
        // caller ID before the ring started it.
        m_env.m_call.bHistoryDue = 1;
        if (!m_bCallerIdKept)
            m_env.m_call.tmStart = Now();
        m_bCallerIdKept = false;
    }
    if (!brazil && ring == 1)
        m_env.ClearCallerId();
    if (IMainWindow* w = MainWindow())
        w->PostCommand(report_ids::kRing);
    // With nRingCount at 3, the sound is played for rings 1 and 2; the third is left to the
    // answering machine.
    if (ring < m_env.m_ars.nRingCount && m_env.m_ars.bUseArs && line.nLineState != LINE_ARS && m_env.m_tel.fSoundNotify) {
        line.nLineState = LINE_RINGING;
        line.nSubState = STEP_RING_SOUND;
        PostCall(TM_RING_PLAY);
    }
}

// Counts ring ends to decide when the answering machine takes the line. With nRingCount at 3, the
// second end stops the ring sound and the third posts CALLSTEP_TAKE_LINE.
void CDeviceReport::RingOff()
{
    LineState& line = m_env.m_line;
    line.bAnswered = 0;
    m_dwLastRingTick = GetTickCount();
    if (line.m_chStatusR == 'r')
        return;
    m_dwRingEndTick = GetTickCount();
    const int ends = ++line.nRingEndCount;
    line.m_chStatusR = 'r';
    const int arsRings = m_env.m_ars.nRingCount;
    const bool ars = m_env.m_ars.bUseArs;
    if (ars && ends == arsRings - 1) {
        if (line.nLineState == LINE_ARS)
            return;
        PostCall(TM_RING_STOP);
    }
    if (ars && ends >= arsRings) {
        // Starting again from 0 keeps the next ring end from reaching the limit at once.
        line.nRingEndCount = 0;
        if (line.nLineState != LINE_ARS) {
            line.nLineState = LINE_ARS;
            line.nSubState = STEP_ARS_START;
            PostCall(TM_CALL_STEP, CALLSTEP_TAKE_LINE);
        }
    }
}

// Sorts a key into the dialled number, the collected digits or a signal to the current step,
// depending on the digit mode and the step.
void CDeviceReport::TouchTone(char c)
{
    LineState& line = m_env.m_line;
    const int sub = line.nSubState;
    if (c >= '0' && c <= '9') {
        const DWORD now = GetTickCount();
        const int held = line.strDialNumber.get().size();
        const DWORD quiet = now - m_dwLastDigitTick;
        // After one digit, a second one 12 seconds later is still dialled; after two, a digit 6
        // seconds later switches to collecting and goes to strDigits. With no digit held the pause
        // does not matter.
        if ((held == 1 && quiet > kFirstDigitGapMs) || (held > 1 && quiet > kNextDigitGapMs))
            line.nDigitMode = DIGIT_MODE_WAIT;
        m_dwLastDigitTick = now;
        const int digitMode = line.nDigitMode;
        if (digitMode == DIGIT_MODE_DIAL)
            line.strDialNumber.update([c](QString& s) { s += QLatin1Char(c); });
        else if (digitMode == DIGIT_MODE_WAIT)
            line.strDigits.update([c](QString& s) { s += QLatin1Char(c); });
        else if (line.nLineState == LINE_ARS)
            PostCall(TM_CALL_STEP, CALLSTEP_STOP_PROMPT);
    } else if (c == '*') {
        // '*' ends a recording and is then not collected as a digit. The step is set first, so the
        // posted message finds the recording ended.
        if (sub == STEP_RECORDING) {
            line.nSubState = STEP_RECORDING_ENDED;
            PostCall(TM_CALL_STEP, 0);
        } else if (sub == STEP_OLD_RECORDING_1029 || sub == STEP_OLD_RECORDING_1027) {
            PostCall(TM_CALL_STEP, 0);
        } else if (sub == STEP_STAMPMAIL_REPLY_RECORDING) {
            PostCall(TM_STAMPMAIL_STEP, 0);
        } else if (line.nDigitMode == DIGIT_MODE_WAIT) {
            line.strDigits.update([](QString& s) { s += QLatin1Char('*'); });
        }
    } else if (c == '#') {
        if (line.nDigitMode == DIGIT_MODE_WAIT)
            line.strDigits.update([](QString& s) { s += QLatin1Char('#'); });
    }
    const int state = line.nLineState;
    // In the answering and stamp-mail states the prompt is stopped when one key is held, so later
    // keys post nothing more from here.
    if (line.nSubState == STEP_NOTIFY_ANSWERED || ((state == LINE_ARS || state == LINE_STAMPMAIL) && line.strDigits.get().size() == 1))
        PostCall(TM_CALL_STEP, CALLSTEP_STOP_PROMPT);
}

// Counts the reversals of one call: the first means answered, the second hung up, and further ones
// are ignored. The count starts again when LineTaken or the letter 'S' clears the marks.
void CDeviceReport::LineReversal()
{
    LineState& line = m_env.m_line;
    if (m_env.m_nLineReversal == 0 && !ProtocolAtLeast(m_env, "2.0"))
        return;
    QString marks;
    // The copy is made inside the update, so the count belongs to the mark just added.
    m_env.m_strRingbackMarks.update([&marks](QString& s) {
        s += QLatin1Char('Q');
        marks = s;
    });
    const int count = marks.count(QLatin1Char('Q'));
    if (count == 1) {
        m_env.m_call.tmStart = Now();
        OnOutcallConnected(line.nLineState);
    } else if (count == 2) {
        m_env.m_call.tmEnd = Now();
        m_env.m_call.lCustomerID = LookupCustomer(line.strDialNumber);
        const int sub = line.nSubState;
        if (line.nLineState == LINE_ARS && (sub == STEP_RECORDING || sub == STEP_OLD_RECORDING_1029))
            line.nSubState = STEP_CALLER_GONE;
        PostCall(TM_CALL_STEP, 0);
    }
}

// Moves an outgoing call from waiting to answered. The wait timer, whose id is the number of the
// waiting step, is stopped before the step changes, and the message is posted last, so the call
// thread starts from the new step. Other line states only get TM_STATUS_CONNECTED.
void CDeviceReport::OnOutcallConnected(int lineState)
{
    LineState& line = m_env.m_line;
    m_env.m_dwOutcallTick = 0;
    line.bAwaitAnswer = 0;
    switch (lineState) {
    case LINE_ALARM:
        KillCallTimer(STEP_ALARM_ANSWER_WAIT);
        line.nSubState = STEP_ALARM_MESSAGE;
        PostCall(TM_ALARM_STEP);
        break;
    case LINE_STAMPMAIL:
        KillCallTimer(STEP_STAMPMAIL_ANSWER_WAIT);
        line.nSubState = STEP_STAMPMAIL_ANSWERED;
        PostCall(TM_STAMPMAIL_STEP);
        break;
    case LINE_NOTIFY:
        KillCallTimer(STEP_NOTIFY_ANSWER_WAIT);
        line.nSubState = STEP_NOTIFY_ANSWERED;
        PostCall(TM_NOTIFY_STEP);
        break;
    default:
        PostCall(TM_STATUS_CONNECTED);
        break;
    }
}
