#pragma once
#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

// What the core asks of the main window. The main window implements it; each call may come from
// any thread, and the implementation carries the work over to the UI thread (texts that another
// thread reads back are kept under a lock). Tests install a recording fake.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    virtual void SetPhoneText(const QString& text) = 0;
    virtual QString GetPhoneText() const = 0;
    virtual void SetModeText(const QString& text) = 0;
    virtual void SetMessageCount(int count) = 0;
    virtual void OnCallerID(const QString& dateTime, const QString& number, const QString& name) = 0;

    // WM_COMMAND ids 300 to 511 and the window messages of the main window.
    virtual void PostCommand(UINT id) = 0;
    virtual void SendCommand(UINT id) = 0;   // returns once handled
    virtual void PostWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // The main window's own timers (507 telephone retry, 510 answer wait, 511 remote-access limit, ...).
    // The call thread sets and kills these two.
    static constexpr UINT IDT_OUTCALL_TIMER = 510;   // the answer wait of an outgoing call
    static constexpr UINT IDT_INARS_TIMER = 511;     // the limit of a remote-access call
    virtual void SetTimer(UINT id, UINT ms) = 0;
    virtual void KillTimer(UINT id) = 0;

    // What the call thread reads of the main window and shows through it. The defaults stand for a
    // program without a main window.
    virtual BOOL IsListenAlone() const { return TRUE; }      // m_bListenAlone
    virtual int GetRecordState() const { return 0; }         // m_nRecordState (kRecording: recording the call)
    static constexpr int kRecording = 9;
    virtual BOOL IsCallInfoShown() const { return FALSE; }   // the call-recording window is shown
    // The hint balloon "Velmora" at the main window's hint anchor, created when it has no window.
    virtual void ShowHint(const QString& /*text*/) {}
    // The dialling hint at the cursor position with that owner, unless one exists.
    virtual void ShowDialingHint(WPARAM /*owner*/) {}
    // A row of the status window: mode and status string-table texts, the texts after them.
    virtual void AddStatusEvent(const QString& /*mode*/, const QString& /*status*/, const QStringList& /*texts*/) {}

    // The prefix box's refill hands over the registered outside-line prefixes, "" first
    // (m_arrPrefixes). UI thread.
    virtual void SetPrefixes(const QStringList& /*prefixes*/) {}
    // The keyboard focus to the number box, after a prefix was chosen. UI thread.
    virtual void FocusNumberBox() {}
    // The registered outside-line prefixes as the prefix box last handed them over, "" first
    // (m_arrPrefixes). UI thread.
    virtual QStringList GetPrefixes() const { return {}; }
    // Records a number dialled elsewhere in the number box's recent numbers
    // (CDialNumberCombo::AddNumber); FALSE when refused. UI thread.
    virtual BOOL AddRecentNumber(const QString& /*number*/) { return FALSE; }
};
