#pragma once
// The call thread itself: a message thread that delivers its messages and its timer window's
// ticks to a CCallThread, with the program's telephone, wave objects and timers behind the
// interfaces. Also the notifier thread's dispatch.
#include "callproc/CallThread.h"

#include <functional>
#include <memory>

class CDeviceReport;
class CGlobalEnv;
class CUsbDevice;
class CVelmoraApp;

// The telephone link of the program (theApp.m_usb unless another is given); without one every
// send fails quietly.
class CUsbCallDevice final : public ICallDevice {
public:
    explicit CUsbCallDevice(CUsbDevice* usb = nullptr) : m_usb(usb) {}
    int SendCommand(char c, BYTE kind) override;
    int SendData(const BYTE* data, int count, BYTE kind, BYTE prefix) override;
    QString GetVersion() const override;
    void QueryStatus(std::uint32_t ms) override;
    void ExpectOwnLineTaken() override;

private:
    CUsbDevice* device() const;
    CUsbDevice* m_usb;
};

class CCallThreadHost {
public:
    struct Parts;

    // The thread works on `env` (g_env in the program) and links itself to `report`, the
    // interpreter of that state's telephone.
    CCallThreadHost(CGlobalEnv& env, CDeviceReport& report);
    ~CCallThreadHost();   // stops the thread when it runs
    CCallThreadHost(const CCallThreadHost&) = delete;
    CCallThreadHost& operator=(const CCallThreadHost&) = delete;

    // Starts the thread (its objects are made on it), links the report interpreter to it and
    // returns its id; 0 when it cannot start.
    DWORD Start(CUsbDevice* usb = nullptr);
    // The quit message; waits for the thread to end. No EndCallProcessing.
    void Stop();
    DWORD threadId() const;
    // The handler object; valid between Start and Stop (use it on the call thread only, except
    // for what ICallThreadLink offers).
    CCallThread* callThread() const;

private:
    CGlobalEnv& m_env;
    CDeviceReport& m_report;
    std::unique_ptr<Parts> m_parts;
};

// The notifier thread's messages other than quit (CStartupServices::OnNotifierMessage):
// TM_NOTIFIER_START runs the creator of its two windows (set by the program that has them), the
// checks go to the windows once they exist and are dropped before.
void SetNotifierWindowCreator(std::function<void()> create);
void OnNotifierThreadMessage(UINT message);
