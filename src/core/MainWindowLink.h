#pragma once
#include "platform/WinTypes.h"

#include <QString>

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
    virtual void SetTimer(UINT id, UINT ms) = 0;
    virtual void KillTimer(UINT id) = 0;
};
