#pragma once
// What the report interpreter needs of the call thread's object beyond its messages. The call
// thread implements it; without one (or in tests) a fake stands in.
#include "platform/WinTypes.h"

#include <QString>

class ICallThreadLink {
public:
    virtual ~ICallThreadLink() = default;
    // Sends the letters one by one to the telephone (verified when asked). May be called on the
    // telephone library's thread.
    virtual void SendDeviceCommand(const QString& letters, BOOL verify) = 0;
    // The customer id of the number (0 when none); fills the dial name of the call record.
    virtual LONG LookupCustomer(const QString& number) = 0;
    // Stops one of the call thread's timers (the answer waits 1017 to 1019).
    virtual void KillCallTimer(UINT id) = 0;
};
