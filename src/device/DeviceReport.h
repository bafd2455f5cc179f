#pragma once
// The telephone's report interpreter: status letters into call state, and the caller-ID decoders.
// Everything here runs on the telephone library's thread, except ParseCallerId, which the main
// window may call again on its own thread.
#include "core/SharedValue.h"
#include "device/CallerIdDecoder.h"
#include "platform/WinTypes.h"

#include <QString>
#include <atomic>
#include <mutex>

class CGlobalEnv;
class ICallThreadLink;
class IMainWindow;
struct LineState;

// A ring that comes longer than this after the last one ended begins a new call.
constexpr DWORD kNewCallGapMs = 8000;

class CDeviceReport {
public:
    // `env` is the call state the reports go into (g_env in the program).
    explicit CDeviceReport(CGlobalEnv& env);
    CDeviceReport(const CDeviceReport&) = delete;
    CDeviceReport& operator=(const CDeviceReport&) = delete;

    // Walks the report text letter by letter; mode CB_COMMAND_REPORT_NOLOG marks a report that came
    // without a log line.
    void CheckCommand(const QString& text, int mode);
    void OnOutcallConnected(int lineState);
    void ClearCallerId();
    void PostDeviceRemoved();

    void OnCallerIdFsk(const BYTE* data, int length);
    void OnCallerIdDtmf(const BYTE* data, int length);
    BOOL VerifyChecksum(int held);
    void ParseCallerId(int held);
    int HeldLength() const;

    // The call thread's object (SendDeviceCommand, LookupCustomer, its timers); may be null.
    // Returns once no report is using the previous one any more, so that it may be destroyed.
    // Never call it from inside the link's own methods.
    void SetCallThreadLink(ICallThreadLink* link);
    // The call thread takes the line itself ('P'): the telephone's echo of it is no line taken by
    // anyone else, and starts nothing (no TM_CALL_STOP, no hook report).
    void ExpectOwnLineTaken();

    std::atomic<int> m_bFirstQuery{1};
    std::atomic<int> m_bFirstModeText{1};
    std::atomic<DWORD> m_dwRingStartTick{0}, m_dwRingEndTick{0}, m_dwLastDigitTick{0};
    std::atomic<DWORD> m_dwLastRingTick{0};   // the last ring report, on or off
    std::atomic<bool> m_bOwnLineTaken{false};
    std::atomic<DWORD> m_dwOwnLineTakenTick{0};

    LockedString m_strDateTime, m_strNumber, m_strName;

    CGlobalEnv& Env() const { return m_env; }

private:
    // Letters
    void QueryLetter(char c, bool vlmr0503);
    void CommandLetter(char c, int mode, bool newer, bool vlmr0503);
    void LineTaken(bool newer);
    void LineReleased(bool newer);
    void RingOn();
    void RingOff();
    void TouchTone(char c);
    void LineReversal();
    // Caller ID
    void CompleteCallerId();
    void ApplyFields(const cid::Fields& f);

    void PostCall(UINT message, WPARAM wParam = 0);
    // The call thread's object, used under m_linkLock (it may be unlinked from its own thread).
    void SendDeviceCommand(const QString& letters);
    LONG LookupCustomer(const QString& number);
    void KillCallTimer(UINT id);
    IMainWindow* MainWindow() const;
    void SetModeText(unsigned id);
    void SendCommandToMainWindow(UINT id);

    CGlobalEnv& m_env;
    std::mutex m_linkLock;
    ICallThreadLink* m_callThread = nullptr;   // guarded by m_linkLock
    mutable std::mutex m_messageLock;          // the assembly: library thread and main window
    cid::FskAssembly m_message;
    // A touch-tone caller ID came before the first ring of its call (kept through that ring).
    bool m_bDtmfBeforeRing = false;
    bool m_bCallerIdKept = false;   // the call's caller ID came before its first ring
};

extern CDeviceReport g_deviceReport;

// The model's family from its version text.
bool IsNewerModel(const QString& version);   // "VLMR0503", or not below "VLMR0802"
// The decoded caller's text: ASCII as it is; other bytes read as the telephone's Korean code page.
QString TelephoneText(const std::string& bytes);
// A command report's text as it may be logged: while the caller keys in (a touch-tone wait, or a
// call in which a password may be entered) the digits are hidden, so no password reaches a log.
QString LoggableReportText(const QString& text, const LineState& line);
