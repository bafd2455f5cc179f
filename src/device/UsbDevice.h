#pragma once
// The program's one link to the telephone: command frames out, reports in (sorted by event).
#include "core/SharedValue.h"
#include "platform/WinTypes.h"
#include "platform/usbload/UsbLoad.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

class CDeviceReport;
class CGlobalEnv;

class CUsbDevice {
public:
    CUsbDevice();
    ~CUsbDevice();   // does not close the link
    CUsbDevice(const CUsbDevice&) = delete;
    CUsbDevice& operator=(const CUsbDevice&) = delete;

    // Registers this object for the callback and opens the telephone; TRUE when it is attached.
    // Reports go to `report`, or to g_deviceReport when null. Any thread.
    BOOL Open(CDeviceReport* report = nullptr);
    void Close();

    // One 3-byte frame [kind][1][c]. A hook letter on protocol 3.0 and later asks the telephone
    // first and is not sent (result 1) when the line is already in that state. Any thread.
    int SendCommand(char c, BYTE kind);
    // Kind 1: one letter frame per byte; other kinds: one frame, with the prefix from protocol 3.0.
    int SendData(const BYTE* data, int count, BYTE kind, BYTE prefix = 'O');
    QString GetVersion() const { return m_strVersion.get(); }
    // Asks the telephone for its status ("?") and waits at most `ms` until the query report that
    // answers it has been interpreted; other reports meanwhile do not end the wait. False on a
    // time-out, and at once on the library's own thread (the answer cannot come while it waits).
    bool QueryStatus(std::uint32_t ms);

    // The library's callback; runs on the library's thread.
    static void DeviceCallback(tagCbParams* params);
    // One report record of `size` bytes, checked against its length before it is read.
    void HandleReport(const BYTE* record, std::size_t size);

    // How long a hook command waits for the answer to its query.
    static constexpr std::uint32_t kQueryWaitMs = 1000;
    static constexpr std::size_t kDataFrameSize = 128;

    // The program takes the line itself: the interpreter does not take the echo for anyone else's.
    void ExpectOwnLineTaken();

    CDeviceReport* m_pReport = nullptr;
    LockedString m_strVersion;

private:
    // The report interpreter of this link (the one given to Open, g_deviceReport before) and the
    // call state it works on, which this link reads and writes too.
    CDeviceReport& Report() const;
    CGlobalEnv& Env() const;
    void HandleQueryReport(const BYTE* payload, std::size_t length);
    void HandleVersionReport(const BYTE* payload, std::size_t length);
    // Waits until a query report later than `seen` has been interpreted, at most `ms`.
    bool AwaitQueryReport(std::uint32_t seen, std::uint32_t ms);

    // Query reports interpreted so far; m_queryAnswered wakes those who wait for the next one.
    std::atomic<std::uint32_t> m_nQueryReports{0};
    std::mutex m_queryLock;
    std::condition_variable m_queryAnswered;
};

// The opened device, null until Open; the callback works only while it is set.
extern std::atomic<CUsbDevice*> g_pUsbDevice;
