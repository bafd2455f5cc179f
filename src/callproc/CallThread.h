#pragma once
// The call thread's logic: every conversation the program holds on the line (answering machine
// and remote access, the user's dials, pick-up and transfer, alarm, notification and delivery
// calls). CCallThread takes one thread message or one timer tick at a time and acts through the
// small interfaces below; the thread that delivers them is CCallThreadHost (CallThreadHost.h).
// Tests drive CCallThread directly with fakes and a vl::ManualClock.
//
// Files: CallThread.cpp (messages, timers, touch-tone and answer waits), LineSwitching.cpp
// (letters, seizing, hook flash, end of call processing), PromptPlayback.cpp (prompts, ring
// sound, the listening sequence), AnsweringMachine.cpp (answering machine and remote access),
// OutboundCalls.cpp (user dial, alarm, notification and delivery calls, customer lookup).
//
// Threads: everything runs on the call thread, except what ICallThreadLink offers, which the
// telephone library's thread and the UI thread call too. Timer ticks never send letters or wait
// for the telephone (they change call state and post), so KillCallTimer from the library's
// thread cannot wait on a tick that waits for that thread.
#include "callproc/PromptPlayer.h"
#include "data/MessageSets.h"
#include "device/CallThreadLink.h"
#include "platform/WinTypes.h"

#include <QDateTime>
#include <QStringList>
#include <QString>
#include <atomic>
#include <cstdint>

class CGlobalEnv;
class IMainWindow;
struct LineState;

// What a voice-mail row holds beside the date (m_nMessageKind).
constexpr int VMAIL_VOICE = 10;    // a voice message (maybe with a call-back number)
constexpr int VMAIL_NUMBER = 11;   // a call-back number only
// What DeleteVoiceMail does with the message being listened to.
constexpr int VMAIL_MARK_HEARD = 100;
constexpr int VMAIL_DELETE = 101;

// Timers of the timer window; a touch-tone timer's id is the step it serves.
constexpr UINT IDT_ALARM_CHECK = 1127;
constexpr UINT kAlarmCheckMs = 10000;

// ---- what the call thread acts through

// The telephone (CUsbDevice in the program).
class ICallDevice {
public:
    virtual ~ICallDevice() = default;
    virtual int SendCommand(char c, BYTE kind) = 0;
    virtual int SendData(const BYTE* data, int count, BYTE kind, BYTE prefix) = 0;
    virtual QString GetVersion() const = 0;
    // Sends "?" and waits at most `ms` for the status report that answers it (not for any report).
    virtual void QueryStatus(std::uint32_t ms) = 0;
    // The thread takes the line itself ('P' follows): the telephone's echo of it is no line taken
    // by anyone else.
    virtual void ExpectOwnLineTaken() = 0;
};

// The player (m_player): IPromptPlayer's queue plus the listener and block control. Play attaches
// the play listener, whose end notice calls CCallThread::OnPlayEnd on the call thread after the
// handler that started or stopped the playback has returned. Stop ends the playback and its end
// notice follows while the listener is attached (a key stops a prompt and the step goes on);
// after DetachListener no notice of the current playback arrives.
class ICallPlayer : public IPromptPlayer {
public:
    virtual void DetachListener() = 0;   // the end notice of what plays now is not delivered
    virtual void FreeBlocks() = 0;
    virtual void SetMode(int mode) = 0;   // WAVE_MODE_STREAM or WAVE_MODE_LOAD
};

// The recorder (m_recorder).
class ICallRecorder {
public:
    virtual ~ICallRecorder() = default;
    virtual bool IsRecording() const = 0;
    // Stops, frees the blocks and records the line into `path`: codec index 0 with 1500-byte
    // buffers, the telephone's wave-in device, buffers of the codec block size (1024 when 0), the
    // thread callback when asked, else the window callback; the file is compressed with the codec
    // only when asked. The record-done notice calls CCallThread::OnRecordEnd on the call thread,
    // after the handler that stopped it has returned. False when it cannot start.
    virtual bool Start(const QString& path, bool threadCallback, bool compress = false) = 0;
    // Stops recording; the end notice follows unless the listener was detached.
    virtual void Stop() = 0;
    // Stops a recording, also one stopped before whose file is not finished yet, and returns
    // once its file is finished (its size final).
    virtual void StopAndFinish() = 0;
    virtual void DetachListener() = 0;
    virtual void FreeBlocks() = 0;
};

// The hidden timer window ("CallProcess"): timers delivered to CCallThread::OnTimer on the call
// thread. SetTimer and KillTimer may be called from any thread.
class CCallProcessWnd {
public:
    virtual ~CCallProcessWnd() = default;
    virtual void SetTimer(UINT id, UINT ms) = 0;
    virtual void KillTimer(UINT id) = 0;
    virtual bool IsTimerSet(UINT id) const = 0;

    // Arms a touch-tone wait in the call's line state: digits wanted, ticks allowed, mode DIGIT_MODE_WAIT, no
    // digits yet. The second argument (a time in ms) is not used. The step arms the wait's timer.
    static void StartDigitWait(LineState& line, int digitsWanted, int unusedMs, int ticksAllowed);
};

// Where the call thread posts: its own queue and the notifier thread's.
class ICallPoster {
public:
    virtual ~ICallPoster() = default;
    virtual void PostCallThread(UINT message, WPARAM wParam) = 0;
    virtual void PostNotifier(UINT message, WPARAM wParam) = 0;
};
// The program's poster: theApp.m_nCallThreadId and theApp.m_dwNotifyThreadId.
ICallPoster& ThreadPoster();

// The notifier thread's two windows as the call thread sees them (they register themselves in
// g_pStampMailSender / g_pVoiceMailNotifier when created, and clear it when destroyed).
class IStampMailSender {
public:
    virtual ~IStampMailSender() = default;
    virtual void CheckQueue() = 0;        // TM_CHECK_STAMPMAIL, on the notifier thread
    virtual bool IsSending() const = 0;   // m_bSending
    virtual void ClearSending() = 0;
    virtual LONG CurrentMessageId() const = 0;        // the queued-message row being delivered
    virtual QString CurrentRecipient() const = 0;     // its recipient number
    virtual QString CurrentMessageFile() const = 0;   // its attachment, full path
};
class IVoiceMailNotifier {
public:
    virtual ~IVoiceMailNotifier() = default;
    virtual void CheckNewMessages() = 0;          // TM_CHECK_VOICEMAIL, on the notifier thread
    virtual LONG CurrentCallInfoId() const = 0;   // the voice message being announced
};
extern std::atomic<IStampMailSender*> g_pStampMailSender;
extern std::atomic<IVoiceMailNotifier*> g_pVoiceMailNotifier;

// ---- the call thread

class CCallThread : public ICallThreadLink {
public:
    // `env` is the call state the thread works on (g_env in the program); a test may give each
    // call thread a state of its own.
    CCallThread(CGlobalEnv& env, ICallDevice& device, ICallPlayer& player, ICallRecorder& recorder,
                CCallProcessWnd& processWnd, ICallPoster& poster = ThreadPoster());
    ~CCallThread() override;
    CCallThread(const CCallThread&) = delete;
    CCallThread& operator=(const CCallThread&) = delete;

    // ---- messages and timers (CallThread.cpp)

    // One thread message of the call thread; false for TM_THREAD_QUIT (the loop then ends, without
    // EndCallProcessing). Ids not listed are ignored.
    bool OnThreadMessage(UINT message, WPARAM wParam);
    // One tick of the timer window.
    void OnTimer(UINT id);
    // TM_CALL_STEP: m_nArsSeconds 1; CALLSTEP_STOP_PROMPT only stops the prompt; else "U"/"I" and CallStep.
    void OnCallStepMessage(WPARAM wParam);
    // TM_CALL_STOP: the line or handset was taken during a call of the program.
    void OnCallStop();
    // TM_RING_STOP: the ring sound ends.
    void OnRingStop();

    // The common touch-tone rule of one tick: counts it; Done when enough digits are in, TimedOut
    // when the ticks are used up, else Waiting.
    enum class DigitWait { Waiting,
                           Done,
                           TimedOut };
    DigitWait DigitWaitTick();
    // The common answer rule of one tick of 1017/1018/1019 (limit nDigitTimeLimit, 50).
    enum class AnswerWait { Waiting,
                            Answered,
                            GiveUp };
    AnswerWait AnswerWaitTick();

    // ---- ICallThreadLink (any thread)
    void SendDeviceCommand(const QString& letters, BOOL verify) override;   // LineSwitching.cpp
    LONG LookupCustomer(const QString& number) override;                    // OutboundCalls.cpp
    void KillCallTimer(UINT id) override;                                   // CallThread.cpp

    // ---- line switching (LineSwitching.cpp)
    void SwitchLine(int event);
    BOOL SeizeLineAndDial(WPARAM hintOwner);
    void RemoteDial();
    // "f" times fHoofreshtime / 100 as kind-1 letters with prefix 'O'.
    void SendFlashLetters();
    // The flash letters, then after 1000 ms an empty dial frame (kind 2, prefix 'O').
    void HookFlash();
    void EndCallProcessing(int unused = 0);
    // The history row of a call the program held itself (the answering machine's, an alarm,
    // notification or delivery call), once per call; the user's calls leave theirs through the
    // main window.
    void WriteAutomatedCallHistory();
    // TM_CALL_RESET: a status query, then EndCallProcessing.
    void ResetCall();

    // ---- prompts (PromptPlayback.cpp)
    void PlayMent(int step);
    void PlayRingSound();
    void SpeakMessageCount();
    void SpeakMessageOrdinal();
    void PlayCurrentMessage();
    void SpeakCallbackNumber();
    void SpeakReceivedTime();
    void PlayNoNextMessage();
    BOOL QueueDigitPrompts(const QString& text);
    // Plays the queue; when it cannot start, EndCallProcessing. True when it plays.
    bool PlayQueue();

    // ---- answering machine and remote access (AnsweringMachine.cpp)
    // The step of nSubState for TM_CALL_STEP (after "U"/"I"), STEP_ARS_START included.
    void CallStep(WPARAM wParam);
    void OnPlayEnd();     // the player's play-done notice
    void OnRecordEnd();   // the recorder's record-done notice
    // The decision of an answering-machine touch-tone timer (3002, 1007, 1010, 1011, 1012,
    // 1014, 1015) once its wait is complete or has timed out; the timer is already killed.
    void OnArsDigitWaitEnd(UINT timerId, bool timedOut);
    void RecordVMail();
    // First step of EndCallProcessing, before the recorder is stopped there: a recording still
    // running (cut short by the end of the call) is finished here so it is stored with its length.
    void SaveVoiceMail();
    void CheckArsPassword();
    void CheckNewPassword();
    void ConfirmNewPassword();
    void OnArsMenu();
    void DeleteVoiceMail(int mode);

    // ---- outbound calls (OutboundCalls.cpp)
    void OutboundDial(int mode, WPARAM hintOwner);
    void CheckAlarm();
    void StartAlarmCall(int index);        // TM_ALARM_START
    void OnAlarmStep();                    // TM_ALARM_STEP
    void OnStampMailStep(WPARAM wParam);   // TM_STAMPMAIL_STEP
    void OnNotifyStep(WPARAM wParam);      // TM_NOTIFY_STEP
    // The decision of timers 2113 and 2204 once the wait is complete or has timed out.
    void OnOutboundDigitWaitEnd(UINT timerId, bool timedOut);

    // ---- shared helpers (CallThread.cpp)
    // A status-window row (mode and status string ids, then the texts) and its daily-log entry.
    void StatusEvent(unsigned modeId, unsigned statusId, const QStringList& texts = {}) const;
    // CBackMainWnd::SetPhoneText with a string of the string table; nothing without a main window.
    void SetPhoneText(unsigned stringId) const;
    IMainWindow* MainWindow() const;                     // the state's main window, may be null
    static bool IsNewerDevice(const QString& version);   // "VLMR0503" or "VLMR0802" and later
    bool IsNewerDevice() const { return IsNewerDevice(m_device.GetVersion()); }

    // ---- what the thread acts through
    CGlobalEnv& m_env;
    ICallDevice& m_device;
    ICallPoster& m_poster;

    // ---- the call's data
    CCallProcessWnd* m_pProcessWnd;   // the timer window
    int m_nMessageKind = 0;           // 0, VMAIL_VOICE or VMAIL_NUMBER; 0 again once saved
    QString m_strOutboundNumber;      // the number OutboundDial works on
    QString m_strVoiceFile;           // "%08d.wav" of the last voice recording of this call
    ICallPlayer& m_player;            // greetings, prompts, ring sounds and messages
    ICallRecorder& m_recorder;        // voice mail, replies, the call-progress test recording
    int m_nRecordSeconds = 0;
    int m_nRecordBytes = 0;
    CVMSInfoSet m_vmsSet;   // voice-mail rows (its own connection, this thread only)
    QDateTime m_tmRecordStart, m_tmRecordEnd;
    QString m_strTempWave;   // <prompt folder>/temp.wav
    // Remote access: the caller gave the right password in this call (a notification call's
    // listener has not, and may only listen).
    bool m_bArsPasswordGiven = false;

    // ---- answering machine and outbound calls: what their steps keep between messages
    // (AnsweringMachine.cpp, OutboundCalls.cpp)
    bool m_bArsPasswordFailed = false;   // a wrong password in this call, the right one not given since
    char m_chArsPendingKey = 0;          // a listener's key that waits for the password ('2' or '3')
    QString m_strRecordingName;          // "%08d.wav" taken when the running voice recording started
    void OnOutboundPlayEnd();            // OnPlayEnd in the alarm, notification and delivery states
    void FinishVoiceRecording();         // takes the running recording's name, length and size
    void StoreStampMailReply();          // the reply just recorded, filed to the queued message
    void EndRemoteAccessCall();          // counts a call that ended on a wrong password

private:
    void OnDigitTimer(UINT id);
    void OnAnswerTimer(UINT id);
};

// The letter-sequence rules, pure (LineSwitching.cpp).
namespace linecmd {
// Step 1 of SendDeviceCommand: a newer model has no 'B', and no 'P' while the line is taken or the
// handset is up (it takes the line itself).
QString LettersToSend(const QString& letters, bool newer, char statusP, char statusS);
// Whether a 'P' is skipped when its turn comes (step 2).
bool SkipsP(bool newer, char statusP, char statusS);
// The letters of a SwitchLine event and whether they are verified; empty letters send nothing
// (1162 flashes the hook instead).
struct Switch {
    QString letters;
    bool verify = true;
};
Switch SwitchLetters(int event, bool newer, char statusP, char statusS, int lineState, int recordState);
// The hook flash letters for a flash length in ms: one 'f' per 100 ms.
QString FlashLetters(int flashMs);
// The seizing letters of an outgoing call, in their groups (each verified), and the line state
// the call has afterwards; a 2000-ms pause follows the group "Bimt".
struct Seize {
    QStringList groups;
    int lineState = 0;
};
Seize SeizeLetters(const QString& protocol, int lineState);
// The dial frame's text of a number: '0'-'9', '*' and '#' as they are, each ',' doubled (a longer
// pause), everything else dropped, and "$" (end of dialling) last. A '$' of the number itself is
// dropped too: the end mark is the program's, never the caller's. `callNumber` gets the kept
// characters with single commas (the number the call record keeps).
QString DialText(const QString& number, QString* callNumber = nullptr);
// Why a number cannot be dialled: nothing to dial in it, or a dial text longer than the
// telephone's dial frame holds on that protocol (it would be cut and lose its end mark); empty
// when it can.
QString DialRefusal(const QString& number, const QString& protocol);
}   // namespace linecmd
