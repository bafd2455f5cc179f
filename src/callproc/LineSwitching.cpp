// The line's wiring: letter strings to the telephone, seizing the line, the hook flash and the
// end of call processing.
#include "callproc/CallThread.h"

#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "core/StringIds.h"
#include "data/CallHistory.h"
#include "device/DeviceMessages.h"
#include "device/UsbDevice.h"
#include "platform/msg/Clock.h"

#include <vector>

namespace {

constexpr std::uint32_t kLetterPauseMs = 100;
constexpr std::uint32_t kFlashToDialMs = 1000;
constexpr std::uint32_t kOldSeizePauseMs = 2000;

// Versions are compared as text, character by character: "2.9" sorts before "3.0". That ordering
// holds as long as the major number has one digit.
bool ProtocolAtLeast(const QString& protocol, const char* version) { return protocol >= QLatin1String(version); }

// The letters a verified send checks against: the switches the query report describes.
bool IsReportedLetter(const LineState& l, char c)
{
    for (const AChar* s : {&l.m_chStatusP, &l.m_chStatusR, &l.m_chStatusB, &l.m_chStatusM, &l.m_chStatusH, &l.m_chStatusN,
                           &l.m_chStatusI, &l.m_chStatusT, &l.m_chStatusK})
        if (s->load() == c)
            return true;
    return false;
}

}   // namespace

// ---- pure rules

namespace linecmd {

QString LettersToSend(const QString& letters, bool newer, char statusP, char statusS)
{
    if (!newer)
        return letters;
    // Only the newer telephone has letters taken out: 'B' always, and 'P' when the line is already
    // held. With status P at 'P', "PTK" goes out as "TK", and the verification then looks for
    // those two letters only.
    QString out = letters;
    out.remove(u'B');
    if (out.contains(u'P') && (statusP == 'P' || statusS == 'S'))
        out.remove(u'P');
    return out;
}

bool SkipsP(bool newer, char statusP, char statusS)
{
    // Asked again for each letter just before it is sent, because the status letters can change
    // during the pauses of a longer string. An older telephone skips 'P' only when P is on and S
    // is reported as 's'.
    return newer ? (statusP == 'P' || statusS == 'S') : (statusP == 'P' && statusS == 's');
}

Switch SwitchLetters(int event, bool newer, char statusP, char statusS, int lineState, int recordState)
{
    switch (event) {
    case STEP_RECORDING: return {"PTK", true};
    case STEP_CALLER_GONE: return {"pmt", true};
    case SWITCH_LINE_TAKEN: return {statusP == 'P' && recordState == IMainWindow::kRecording ? "TK" : "", true};
    case STEP_ALARM_ANSWER_WAIT:
    case STEP_STAMPMAIL_ANSWER_WAIT: return {"T", true};
    case LINE_ARS: return {"PMk", true};
    case TM_MSGREC_START: return {"PTK", false};
    case TM_MSGREC_STOP: return {"Pmk", true};
    case TM_CALLREC_START: return {(newer && statusS == 'S') || statusP == 'P' ? "mTK" : "PmTK", true};
    case TM_CALLREC_STOP: {
        const bool lineFree = statusP != 'P' && !(newer && statusS == 'S');
        return {lineState == LINE_STOPPED && lineFree ? "" : "mk", true};
    }
    case TM_LISTEN_ALONE: return {"mk", true};
    case TM_LISTEN_TOGETHER: return statusP == 'P' ? Switch{"MK", false} : Switch{"PM", true};
    default: return {};
    }
}

// One 'f' stands for 100 ms of flash, rounded down: 350 gives "fff", and 99 or less gives an empty
// string.
QString FlashLetters(int flashMs) { return QString(flashMs > 0 ? flashMs / 100 : 0, u'f'); }

Seize SeizeLetters(const QString& protocol, int lineState)
{
    // These groups hold no 'P', since on this protocol the dial frame takes the line. The caller
    // sends the groups in order and takes over the returned state with the last one.
    if (ProtocolAtLeast(protocol, "3.0")) {
        switch (lineState) {
        case LINE_DIAL: return {{"iTK", "m"}, LINE_DIAL};
        case LINE_DIAL_INUSE: return {{"iT"}, LINE_DIAL};
        default: return {{"imTK"}, lineState};
        }
    }
    // The older protocol takes the line by letters, so each sequence here holds a 'P'.
    // SeizeLineAndDial recognizes the group "Bimt" by its text to add a pause; change both
    // together.
    switch (lineState) {
    case LINE_DIAL: return {{"Bimt", "bPiTK", "m"}, LINE_DIAL};
    case LINE_DIAL_INUSE: return {{"Bimt", "bPiT"}, LINE_DIAL};
    default: return {{"PimTK"}, lineState};
    }
}

QString DialText(const QString& number, QString* callNumber)
{
    QString dial, kept;
    for (QChar c : number) {
        if ((c >= u'0' && c <= u'9') || c == u'*' || c == u'#') {
            dial += c;
            kept += c;
        } else if (c == u',') {
            // A comma is doubled for the telephone but kept once in the number for the call
            // record: "12-3,4" gives "123,,4$" to dial and "123,4" to keep. The closing '$' is
            // added even when nothing else is left, so callers must test the kept number to find
            // an empty one.
            dial += QStringLiteral(",,");
            kept += c;
        }
    }
    if (callNumber)
        *callNumber = kept;
    return dial + u'$';
}

QString DialRefusal(const QString& number, const QString& protocol)
{
    QString kept;
    const QString dial = DialText(number, &kept);
    if (kept.remove(u',').isEmpty())
        return QStringLiteral("no number to dial");
    // The frame: kind, count, the prefix from protocol 3.0 on, then the text.
    const int room = int(CUsbDevice::kDataFrameSize) - 2 - (ProtocolAtLeast(protocol, "3.0") ? 1 : 0);
    if (dial.size() > room)
        return QStringLiteral("the dial text has %1 characters, the telephone takes %2").arg(dial.size()).arg(room);
    return {};
}

}   // namespace linecmd

// ---- letters

void CCallThread::SendDeviceCommand(const QString& letters, BOOL verify)
{
    LineState& line = m_env.m_line;
    const bool newer = IsNewerDevice();
    const QString sent = linecmd::LettersToSend(letters, newer, line.m_chStatusP, line.m_chStatusS);
    const QByteArray bytes = sent.toLatin1();
    for (char c : bytes) {
        if (c == 'P' && linecmd::SkipsP(newer, line.m_chStatusP, line.m_chStatusS))
            continue;
        if (c == 'P')
            m_device.ExpectOwnLineTaken();
        m_device.SendCommand(c, DEVCMD_LETTER);
        Sleep(kLetterPauseMs);
    }
    if (!verify)
        return;

    // The telephone's answer to "?" sets the status letters. We wait for that very report (a
    // ring or tone reported meanwhile is no answer) instead of handling this thread's queue
    // meanwhile: messages and ticks that come in wait their turn.
    auto queryStatus = [this] {
        m_device.QueryStatus(CUsbDevice::kQueryWaitMs);
        Sleep(kLetterPauseMs);
    };
    queryStatus();
    // One try counter for the whole string: at most one resend more than it has letters.
    int index = 0;
    int tries = 0;
    while (tries <= bytes.size() && index < bytes.size()) {
        const char c = bytes[index];
        if (IsReportedLetter(line, c)) {
            ++index;
            continue;
        }
        m_device.SendCommand(c, DEVCMD_LETTER);
        Sleep(kLetterPauseMs);
        queryStatus();
        ++tries;
    }

    IMainWindow* window = MainWindow();
    if (window && !window->IsListenAlone() && line.m_chStatusP == 'P') {
        m_device.SendCommand('M', DEVCMD_LETTER);
        Sleep(kLetterPauseMs);
        m_device.SendCommand('K', DEVCMD_LETTER);
        Sleep(kLetterPauseMs);
    }
    if (newer && line.m_chStatusS == 'S')
        m_device.SendCommand('P', DEVCMD_LETTER);
}

void CCallThread::SwitchLine(int event)
{
    LineState& line = m_env.m_line;
    if (event == TM_TRANSFER_RELEASE) {
        for (int i = 0; i < m_env.m_tel.nFwdCancel; ++i)
            HookFlash();
        line.nLineState = LINE_IDLE;
        return;
    }
    IMainWindow* window = MainWindow();
    const linecmd::Switch sw = linecmd::SwitchLetters(event, IsNewerDevice(), line.m_chStatusP, line.m_chStatusS,
                                                      line.nLineState, window ? window->GetRecordState() : 0);
    if (!sw.letters.isEmpty())
        SendDeviceCommand(sw.letters, sw.verify ? TRUE : FALSE);
    switch (event) {
    case STEP_RECORDING:
    case TM_CALLREC_START: StatusEvent(IDS_EVENT_RECORDING, IDS_EVENT_START); break;
    case STEP_CALLER_GONE: m_recorder.Stop(); break;
    case SWITCH_LINE_TAKEN:
        StatusEvent(IDS_EVENT_CALL, IDS_EVENT_CONNECTED);
        SetPhoneText(IDS_PHONE_HOOK_OFF);
        break;
    case LINE_ARS: SetPhoneText(IDS_PHONE_HOOK_OFF); break;
    case TM_CALLREC_STOP: StatusEvent(IDS_EVENT_RECORDING, IDS_EVENT_END); break;
    default: break;
    }
}

void CCallThread::SendFlashLetters()
{
    const QByteArray letters = linecmd::FlashLetters(m_env.m_tel.fHoofreshtime).toLatin1();
    m_device.SendData(reinterpret_cast<const BYTE*>(letters.constData()), int(letters.size()), DEVCMD_LETTER, 'O');
}

void CCallThread::HookFlash()
{
    // The flash needs its second to pass before the empty dial frame follows; the thread handles
    // nothing else in that time.
    SendFlashLetters();
    Sleep(kFlashToDialMs);
    m_device.SendData(nullptr, 0, DEVCMD_DIAL, 'O');
}

// ---- outgoing calls

BOOL CCallThread::SeizeLineAndDial(WPARAM hintOwner)
{
    LineState& line = m_env.m_line;
    // Nothing to dial, or more than the telephone can dial: the line is not held for it. A
    // request made while the user holds the line leaves the user's call alone.
    const QString refusal = linecmd::DialRefusal(line.strDialNumber.get(), m_env.m_strProtocolVer.get());
    if (!refusal.isEmpty()) {
        WriteLog(m_env.m_strAppPath, QStringLiteral("DIAL - %1 (line state %2), call ended").arg(refusal).arg(line.nLineState));
        if (line.nLineState == LINE_DIAL_INUSE)
            line.nLineState = LINE_IDLE;
        else
            EndCallProcessing();
        return FALSE;
    }
    line.m_chSavedStatusI = line.m_chStatusI.load();
    SendDeviceCommand(QStringLiteral("n"), TRUE);
    const linecmd::Seize seize = linecmd::SeizeLetters(m_env.m_strProtocolVer.get(), line.nLineState);
    for (int i = 0; i < seize.groups.size(); ++i) {
        if (i == seize.groups.size() - 1)
            line.nLineState = seize.lineState;
        SendDeviceCommand(seize.groups[i], TRUE);
        if (seize.groups[i] == QLatin1String("Bimt"))
            Sleep(kOldSeizePauseMs);
    }
    line.nDigitMode = DIGIT_MODE_DIAL;
    Sleep(kLetterPauseMs);
    OutboundDial(LINE_DIAL, hintOwner);
    return TRUE;
}

void CCallThread::RemoteDial()
{
    LineState& line = m_env.m_line;
    if (line.nLineState == LINE_ARS) {
        SendFlashLetters();
        SetPhoneText(IDS_PHONE_HOOK_OFF);
        QString digits;
        for (QChar c : line.strDigits.get()) {
            if (c == u'*')
                break;
            if (c >= u'0' && c <= u'9')
                digits += c;
        }
        line.strTransferNumber = digits;
    } else if (!ProtocolAtLeast(m_env.m_strProtocolVer.get(), "3.0")) {
        // From protocol 3.0 the dial frame's 'F' prefix flashes instead.
        SendFlashLetters();
    }
    OutboundDial(LINE_TRANSFER, 0);
}

// ---- the end of every call

void CCallThread::ResetCall()
{
    // Asks for a fresh report first, because EndCallProcessing skips switches that are reported at
    // rest. The send is unverified, so the answer has only the pause after the letter to arrive.
    SendDeviceCommand(QStringLiteral("?"), FALSE);
    EndCallProcessing();
}

void CCallThread::WriteAutomatedCallHistory()
{
    LineState& line = m_env.m_line;
    CallRecord& call = m_env.m_call;
    const int reason = line.nDialReason;
    const bool answeringMachine = reason == LINE_ARS && line.nLineState == LINE_ARS;
    const bool outbound = reason == LINE_ALARM || reason == LINE_STAMPMAIL || reason == LINE_NOTIFY;
    if (!call.bHistoryDue || !(answeringMachine || outbound))
        return;
    // A caller the answering machine took is an incoming call (its flag settles to 3); the
    // calls the program placed are outgoing, named by why they were placed.
    call.tmEnd = vl::currentClock().localNow();
    if (answeringMachine)
        call.bLogIncoming = 1;
    WriteCallHistory(answeringMachine ? TRUE : FALSE, call, line);
    line.nDialReason = 0;
}

void CCallThread::EndCallProcessing(int /*unused*/)
{
    LineState& line = m_env.m_line;
    IMainWindow* window = MainWindow();
    if (window) {
        window->KillTimer(IMainWindow::IDT_OUTCALL_TIMER);
        window->KillTimer(IMainWindow::IDT_INARS_TIMER);
    }
    m_env.m_nArsSeconds.exchange(0);

    m_player.DetachListener();
    SaveVoiceMail();

    if (m_player.IsPlaying())
        m_player.Stop();
    m_recorder.DetachListener();
    if (m_recorder.IsRecording()) {
        m_recorder.Stop();
        m_recorder.FreeBlocks();
    }

    // Message lamp.
    if (line.nLineState == LINE_ARS) {
        const int pending = m_vmsSet.CountPending();
        if (window)
            window->SetMessageCount(pending);
        SendDeviceCommand(pending > 0 ? QStringLiteral("N") : QStringLiteral("n"), TRUE);
    } else if (line.nPendingVoiceMail > 0) {
        SendDeviceCommand(QStringLiteral("N"), TRUE);
    }

    if (m_vmsSet.IsOpen())
        m_vmsSet.Close();
    m_strVoiceFile.clear();
    // A message the call did not store is not carried into the next call.
    m_nMessageKind = 0;
    m_bArsPasswordGiven = false;

    // Every switch back to rest; those already at rest are not sent again.
    auto rest = [this](const AChar& status, char letter) {
        if (status.load() != letter)
            SendDeviceCommand(QString(QLatin1Char(letter)), FALSE);
    };
    rest(line.m_chStatusP, 'p');
    if (m_device.GetVersion() < QLatin1String("VLMR0802"))
        rest(line.m_chStatusB, 'b');
    if (const char saved = line.m_chSavedStatusI.load())
        SendDeviceCommand(QString(QLatin1Char(saved)), FALSE);
    line.m_chSavedStatusI = 'i';
    rest(line.m_chStatusM, 'm');
    rest(line.m_chStatusK, 'k');
    rest(line.m_chStatusT, 't');
    rest(line.m_chStatusU, 'u');

    line.strCallerGreeting = QString();
    for (const AlarmEntry& alarm : m_env.m_alarm) {
        if (alarm.fSentSet) {
            m_pProcessWnd->SetTimer(IDT_ALARM_CHECK, kAlarmCheckMs);
            break;
        }
    }

    if (IStampMailSender* sender = g_pStampMailSender.load(); sender && sender->IsSending()) {
        sender->ClearSending();
        m_poster.PostNotifier(TM_CHECK_STAMPMAIL, 0);
    }

    SetPhoneText(IDS_PHONE_WAITING);
    StatusEvent(IDS_EVENT_RESET, IDS_EVENT_OK);
    m_env.WriteStatusLog(QStringLiteral("END - [CALL PROCESSING]"));

    line.m_chStatusP = 'p';
    if (window)
        window->SendCommand(report_ids::kHookChanged);

    WriteAutomatedCallHistory();

    if (line.nLineState == LINE_ARS) {
        ResetCallState(m_env);
        if (!(window && window->IsCallInfoShown()))
            ResetCallRecord(m_env);
    }
    // Every call ends with the line free for the next one, whatever kind it was.
    line.nLineState = LINE_IDLE;
}
