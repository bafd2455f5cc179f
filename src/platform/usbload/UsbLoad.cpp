/*
 * Keeps the one current back-end behind the three entry points. An init takes the old link out and
 * closes it, picks the vendor library if one is configured and the simulator otherwise, publishes
 * the new link and starts it; deinit takes it out again, and sends go to a copy of the pointer.
 * g_linkLock covers just the pointer, never a call into a back-end, so a callback can send or
 * deinit without deadlock on it.
 */
#include "platform/usbload/UsbLoad.h"
#include "platform/usbload/LinkBackend.h"
#include "platform/SharedHandler.h"
#include "platform/profile/Profile.h"

#include <QtGlobal>
#include <mutex>

namespace vl::usbload {
namespace {

vl::SharedHandler<std::function<void(const QString&)>> g_logHandler;
thread_local bool t_reportThread = false;

// Init, deinit and the choice of back-end are serialised; sends go straight to the back-end,
// which is safe from any thread.
std::mutex g_linkLock;
std::shared_ptr<LinkBackend> g_link;

QString ConfiguredVendorLibrary()
{
    const QString env = qEnvironmentVariable("VELMORA_USBLOAD");
    if (!env.isEmpty())
        return env;
    return vl::Profile::user().GetProfileString("Telephone", "USBLoad Library");
}

}   // namespace

void SetLogHandler(std::function<void(const QString&)> handler)
{
    g_logHandler.Set(std::move(handler));
}

void Log(const QString& text)
{
    // Works on a copy, so the handler can be replaced from another thread while this one runs.
    const std::function<void(const QString&)> handler = g_logHandler.Get();
    if (handler)
        handler(text);
    else
        qWarning("usbload: %s", qPrintable(text));
}

void MarkReportThread(bool on) { t_reportThread = on; }
bool IsReportThread() { return t_reportThread; }

QString SimulatorSocketPath()
{
    const QString env = qEnvironmentVariable("VELMORA_PHONE");
    if (!env.isEmpty())
        return env;
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/tmp");
    return runtime + QStringLiteral("/velmora-phone.sock");
}

bool IsValidCommandFrame(const BYTE* frame, UINT size)
{
    // The size test comes before frame[1] is read. A count of 3 needs size 5; a count of 0 makes a
    // valid frame of 2 bytes.
    return frame && size >= 2 && size == 2u + frame[1];
}

}   // namespace vl::usbload

using namespace vl::usbload;

int CPIPERInit(HWND, PIPER_CALLBACK callback)
{
    if (!callback)
        return -1;
    std::shared_ptr<LinkBackend> old;
    {
        std::lock_guard<std::mutex> g(g_linkLock);
        old = std::move(g_link);
    }
    if (old)
        old->deinit();

    std::shared_ptr<LinkBackend> link;
    const QString vendor = ConfiguredVendorLibrary();
    if (!vendor.isEmpty()) {
        link = MakeVendorLink(vendor);
        if (!link)
            return -2;
    } else {
        link = MakeSimulatorLink(SimulatorSocketPath());
    }
    // Published first: reports may start, and be answered from the callback, before init returns.
    {
        std::lock_guard<std::mutex> g(g_linkLock);
        g_link = link;
    }
    const int rc = link->init(callback);
    if (rc != 0) {
        std::lock_guard<std::mutex> g(g_linkLock);
        // The callback may have called deinit during init, so only the link published above is
        // withdrawn.
        if (g_link == link)
            g_link.reset();
    }
    return rc;
}

void CPIPERDeinit(HWND)
{
    std::shared_ptr<LinkBackend> link;
    {
        std::lock_guard<std::mutex> g(g_linkLock);
        link = std::move(g_link);
    }
    if (link)
        link->deinit();
}

int CPIPERSetDeviceState(const BYTE* frame, UINT size)
{
    if (!IsValidCommandFrame(frame, size))
        return 0;
    std::shared_ptr<LinkBackend> link;
    {
        std::lock_guard<std::mutex> g(g_linkLock);
        link = g_link;
    }
    // The copy keeps the back-end alive if another thread deinits during the send.
    return link ? link->send(frame, size) : 0;
}
