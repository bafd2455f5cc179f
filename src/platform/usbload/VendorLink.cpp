// A vendor driver: a shared library exporting the three functions with the same contract.
#include "platform/usbload/LinkBackend.h"

#include <atomic>
#include <dlfcn.h>

namespace vl::usbload {
namespace {

using VendorCallback = void (*)(tagCbParams*);
using InitFn = int (*)(void* hWnd, VendorCallback callback);
using DeinitFn = void (*)(void* hWnd);
using SetStateFn = int (*)(const BYTE* frame, unsigned size);

// The driver calls one plain function; it forwards while a link is open.
std::atomic<PIPER_CALLBACK> g_target{nullptr};

void Trampoline(tagCbParams* params)
{
    MarkReportThread(true);
    if (PIPER_CALLBACK cb = g_target.load(); cb && params)
        cb(params);
}

class VendorLink final : public LinkBackend {
public:
    VendorLink(void* handle, InitFn i, DeinitFn d, SetStateFn s) : m_handle(handle), m_init(i), m_deinit(d), m_set(s) {}
    ~VendorLink() override { deinit(); }   // the library stays loaded: its threads may outlive us

    int init(PIPER_CALLBACK callback) override
    {
        g_target = callback;
        const int rc = m_init(nullptr, &Trampoline);
        if (rc == 0)
            m_open = true;
        else
            g_target = nullptr;
        return rc;
    }
    void deinit() override
    {
        if (!m_open.exchange(false))
            return;
        m_deinit(nullptr);
        g_target = nullptr;
    }
    int send(const BYTE* frame, UINT size) override
    {
        if (!m_open)
            return 0;
        return m_set(frame, size);   // the driver's own answer, as it gives it
    }

private:
    void* m_handle;
    InitFn m_init;
    DeinitFn m_deinit;
    SetStateFn m_set;
    std::atomic<bool> m_open{false};
};

}   // namespace

std::unique_ptr<LinkBackend> MakeVendorLink(const QString& libraryPath)
{
    void* handle = ::dlopen(libraryPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        Log(QStringLiteral("cannot load telephone driver %1: %2").arg(libraryPath, QString::fromLocal8Bit(::dlerror())));
        return nullptr;
    }
    auto i = reinterpret_cast<InitFn>(::dlsym(handle, "CPIPERInit"));
    auto d = reinterpret_cast<DeinitFn>(::dlsym(handle, "CPIPERDeinit"));
    auto s = reinterpret_cast<SetStateFn>(::dlsym(handle, "CPIPERSetDeviceState"));
    if (!i || !d || !s) {
        Log(QStringLiteral("telephone driver %1 lacks CPIPERInit, CPIPERDeinit or CPIPERSetDeviceState").arg(libraryPath));
        ::dlclose(handle);
        return nullptr;
    }
    return std::make_unique<VendorLink>(handle, i, d, s);
}

}   // namespace vl::usbload
