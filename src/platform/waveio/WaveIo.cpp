/*
 * Implements wave input and output handles on top of streams supplied by named backends, queueing
 * the caller's WAVEHDR buffers and handing them back as notices. A device id is resolved over the
 * enabled backends in order, and the chosen backend opens the stream. For input, a CaptureHub
 * thread reads blocks and copies them to the handles sharing the device; for output, a thread per
 * handle writes its queued buffers. Buffers must be prepared before they are queued, and the queue
 * must be empty before Close. Backends, the enabled list and stored volumes live in one registry.
 */
#include "platform/waveio/WaveIo.h"

#include "platform/msg/MessageThread.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace vl::wave {

// Declared by hand, so these signatures must match the definitions in the backends' own files.
std::shared_ptr<Backend> MakeAlsaBackend();       // AlsaBackend.cpp
std::shared_ptr<Backend> MakeNullBackend();       // NullBackend.cpp
std::shared_ptr<Backend> MakePhonesimBackend();   // PhonesimBackend.cpp

namespace {

struct Registry {
    std::mutex lock;
    std::vector<std::shared_ptr<Backend>> backends;
    QStringList enabled;
    // Tells a list set to empty, which leaves no devices, from one not set, which falls back to
    // DefaultEnabled.
    bool enabledSet = false;
    std::map<UINT, DWORD> volumes;   // output device id -> volume word
};

Registry& registry()
{
    // The static initialiser runs once even if several threads arrive together. The object is not
    // deleted, so it stays usable during static destruction.
    static Registry* r = [] {
        auto* reg = new Registry;
        reg->backends.push_back(MakePhonesimBackend());
        reg->backends.push_back(MakeAlsaBackend());
        reg->backends.push_back(MakeNullBackend());
        return reg;
    }();
    return *r;
}

QStringList DefaultEnabled()
{
    const QByteArray env = qgetenv("VELMORA_WAVE_BACKENDS");
    // An empty variable counts as unset, and empty parts are skipped: "alsa,,null" gives two
    // names.
    if (!env.isEmpty())
        return QString::fromUtf8(env).split(',', Qt::SkipEmptyParts);
    return {QStringLiteral("phonesim"), QStringLiteral("alsa")};
}

// The order is that of the names, not of registration. Names without a backend are skipped, and
// blanks around a name do not matter. The shared pointers are copied so that callers can ask for
// devices after the registry lock is released.
std::vector<std::shared_ptr<Backend>> EnabledList()
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    const QStringList names = r.enabledSet ? r.enabled : DefaultEnabled();
    std::vector<std::shared_ptr<Backend>> list;
    for (const QString& n : names) {
        for (const auto& b : r.backends)
            if (b->name().compare(n.trimmed(), Qt::CaseInsensitive) == 0)
                list.push_back(b);
    }
    return list;
}

// A device id -> its backend and the backend's own index (-1 = its default device).
bool Resolve(UINT id, bool input, std::shared_ptr<Backend>* backend, int* index)
{
    const auto list = EnabledList();
    // The default is the first enabled backend with a device in this direction; -1 leaves the
    // choice of device to that backend.
    if (id == WAVE_MAPPER) {
        for (const auto& b : list) {
            if (!(input ? b->inputDevices() : b->outputDevices()).isEmpty()) {
                *backend = b;
                *index = -1;
                return true;
            }
        }
        return false;
    }
    // With backends of 1 and 3 devices, id 2 fails 2 < 1, base becomes 1, 2 < 4 holds and the
    // index is 1. Devices are counted afresh on each call, so an id can mean another device once a
    // backend's list changes.
    UINT base = 0;
    for (const auto& b : list) {
        const UINT n = UINT((input ? b->inputDevices() : b->outputDevices()).size());
        if (id < base + n) {
            *backend = b;
            *index = int(id - base);
            return true;
        }
        base += n;
    }
    return false;
}

bool UsablePcm(const WaveFormat& f)
{
    // The block alignment must agree with the other fields, since ChunkBytes cuts by it: 16-bit
    // stereo needs 2 * 16 / 8 = 4.
    return f.wFormatTag == acm::WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
        f.nChannels >= 1 && f.nChannels <= 2 && f.nSamplesPerSec >= 4000 && f.nSamplesPerSec <= 192000 &&
        f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// A device id and a format, checked as Query and Open take them: the backend and its index, or
// why they cannot be used.
MMRESULT ResolveForFormat(UINT id, bool input, const WaveFormat& format, std::shared_ptr<Backend>* backend,
                          int* index)
{
    // The id is checked first, so a bad id with a bad format reports the id.
    if (!Resolve(id, input, backend, index))
        return MMSYSERR_BADDEVICEID;
    return UsablePcm(format) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

// `sync` is the handle's lock, held while the header was filled: the receiving thread takes it
// once before looking at the header, so the hand-over is ordered for any observer.
void Deliver(const Callback& cb, UINT message, WAVEHDR* h, const std::shared_ptr<std::mutex>& sync)
{
    // ReturnFront calls this with the handle's lock held, so the window notice is queued, not run
    // inline: a handler that called AddBuffer or Write at once would deadlock. With CALLBACK_NULL
    // nothing is sent, and WHDR_DONE is the sign that a buffer is back.
    if (cb.kind == CALLBACK_WINDOW) {
        if (QObject* w = cb.window.data()) {
            // The lambda has its own copy of the function and a share in the mutex, so it can
            // still run after the handle's Impl is destroyed.
            auto fn = cb.onNotice;
            QMetaObject::invokeMethod(
                w,
                [fn, message, h, sync] {
                    {
                        std::lock_guard g(*sync);
                    }
                    if (fn)
                        fn(message, h);
                },
                Qt::QueuedConnection);
        }
    } else if (cb.kind == CALLBACK_THREAD) {
        vl::PostThreadMessage(cb.threadId, message, cb.tag, LPARAM(h));
    }
}

// Bytes of about 20 ms, whole frames.
std::size_t ChunkBytes(const WaveFormat& f)
{
    // 22050 bytes per second with 2-byte frames gives 441, cut to 440. The lower bound of one
    // frame matters: a chunk of 0 would keep WaveOut's Run looping without progress.
    const std::size_t align = f.nBlockAlign ? f.nBlockAlign : 1;
    return std::max<std::size_t>(align, f.nAvgBytesPerSec / 50 / align * align);
}

}   // namespace

// Registering does not enable: devices are listed once the name is in the enabled list. Handles
// already open keep their streams when a backend is replaced.
void RegisterBackend(std::shared_ptr<Backend> backend)
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    for (auto& b : r.backends) {
        if (b->name().compare(backend->name(), Qt::CaseInsensitive) == 0) {
            b = std::move(backend);
            return;
        }
    }
    r.backends.push_back(std::move(backend));
}

void SetEnabledBackends(const QStringList& names)
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.enabled = names;
    r.enabledSet = true;
}

// Reports the backends found, so an enabled name that is not registered is missing here.
QStringList EnabledBackends()
{
    QStringList names;
    for (const auto& b : EnabledList())
        names << b->name();
    return names;
}

// Looks through the registered backends, enabled or not.
std::shared_ptr<Backend> FindBackend(const QString& name)
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    for (const auto& b : r.backends)
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

// A name's position here is its device id, because Resolve walks the same list in the same order;
// filtering one of them alone would shift the ids.
QStringList WaveInDeviceNames()
{
    QStringList names;
    for (const auto& b : EnabledList())
        names << b->inputDevices();
    return names;
}

QStringList WaveOutDeviceNames()
{
    QStringList names;
    for (const auto& b : EnabledList())
        names << b->outputDevices();
    return names;
}

UINT waveInGetNumDevs() { return UINT(WaveInDeviceNames().size()); }
UINT waveOutGetNumDevs() { return UINT(WaveOutDeviceNames().size()); }

QString waveOutGetErrorText(MMRESULT error)
{
    switch (error) {
    case MMSYSERR_NOERROR: return QStringLiteral("The command completed successfully.");
    case MMSYSERR_ERROR: return QStringLiteral("An undetermined error occurred.");
    case MMSYSERR_BADDEVICEID: return QStringLiteral("The device identifier is out of range.");
    case MMSYSERR_NOTENABLED: return QStringLiteral("The driver is not enabled.");
    case MMSYSERR_ALLOCATED: return QStringLiteral("The device is already in use by another program.");
    case MMSYSERR_INVALHANDLE: return QStringLiteral("The device handle is not valid.");
    case MMSYSERR_NODRIVER: return QStringLiteral("There is no driver installed for this device.");
    case MMSYSERR_NOMEM: return QStringLiteral("There is not enough memory for this operation.");
    case MMSYSERR_NOTSUPPORTED: return QStringLiteral("The device does not support this function.");
    case MMSYSERR_INVALFLAG: return QStringLiteral("An invalid flag was passed.");
    case MMSYSERR_INVALPARAM: return QStringLiteral("An invalid parameter was passed.");
    case WAVERR_BADFORMAT: return QStringLiteral("The device cannot use this wave format.");
    case WAVERR_STILLPLAYING: return QStringLiteral("The device is still using its buffers.");
    case WAVERR_UNPREPARED: return QStringLiteral("The buffer was not prepared.");
    default: return QStringLiteral("Wave device error %1.").arg(error);
    }
}

// ---- input -----------------------------------------------------------------------------------

struct CaptureHub;

// The lock guards the queue, started and position. It is shared so that queued notices can hold it
// beyond the handle's life; lockPtr has to be declared before lock, which is initialised from it.
struct WaveIn::Impl {
    std::shared_ptr<std::mutex> lockPtr = std::make_shared<std::mutex>();
    std::mutex& lock = *lockPtr;
    std::deque<WAVEHDR*> queue;
    bool started = false;
    DWORD position = 0;
    Callback callback;
    WaveFormat format;
    std::shared_ptr<CaptureHub> hub;

    // Needs the lock held and a non-empty queue. The flags change before the notice goes out, so
    // the receiver finds the header done and free to be queued again.
    void ReturnFront()
    {
        WAVEHDR* h = queue.front();
        queue.pop_front();
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        Deliver(callback, MM_WIM_DATA, h, lockPtr);
    }

    // Spreads one block over as many buffers as it needs: with 500-byte buffers and 320-byte
    // blocks, the second block puts 180 bytes in the first buffer, returns it, and puts 140 in the
    // next.
    void Take(const std::uint8_t* data, std::size_t n)
    {
        std::lock_guard g(lock);
        if (!started)
            return;
        // Counted before copying, so sound lost for want of a buffer still moves the position.
        position += DWORD(n);
        while (n > 0 && !queue.empty()) {
            WAVEHDR* h = queue.front();
            const std::size_t room = h->dwBufferLength - h->dwBytesRecorded;
            const std::size_t c = std::min(room, n);
            std::copy(data, data + c, h->lpData + h->dwBytesRecorded);
            h->dwBytesRecorded += DWORD(c);
            data += c;
            n -= c;
            if (h->dwBytesRecorded >= h->dwBufferLength)
                ReturnFront();
        }
        // With no buffer queued the sound is lost, as on any device that overruns.
    }
};

// One opened capture device and everyone who records from it.
struct CaptureHub {
    std::shared_ptr<Backend> backend;
    int index = -1;
    WaveFormat format;
    std::unique_ptr<CaptureStream> stream;
    std::thread thread;
    std::mutex lock;
    // Plain pointers: Close removes a handle under the hub's lock, the same lock under which Run
    // uses them, before its Impl is destroyed.
    std::vector<WaveIn::Impl*> users;
    std::atomic<bool> quit{false};

    // Reads without the lock, so handles can join or leave while the device blocks. Ends on quit
    // or on a failed read.
    void Run()
    {
        std::vector<std::uint8_t> buffer(ChunkBytes(format));
        while (!quit) {
            if (!stream->read(buffer.data(), buffer.size()))
                break;
            std::lock_guard g(lock);
            for (WaveIn::Impl* u : users)
                u->Take(buffer.data(), buffer.size());
        }
    }
};

namespace {
// Locks are taken in the order g_hubsLock, a hub's lock, a handle's lock. The list holds weak
// pointers so that the handles, not the list, decide how long a hub lives.
std::mutex g_hubsLock;
std::vector<std::weak_ptr<CaptureHub>> g_hubs;
}   // namespace

WaveIn::WaveIn(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

WaveIn::~WaveIn()
{
    // Reset has to come first, as Close refuses while buffers are queued and the hub would then
    // keep a pointer to a destroyed Impl.
    Reset();
    Close();
}

MMRESULT WaveIn::Query(UINT id, const WaveFormat& format)
{
    std::shared_ptr<Backend> backend;
    int index = 0;
    return ResolveForFormat(id, true, format, &backend, &index);
}

MMRESULT WaveIn::Open(std::unique_ptr<WaveIn>* out, UINT id, const WaveFormat& format, const Callback& callback)
{
    std::shared_ptr<Backend> backend;
    int index = 0;
    if (const MMRESULT r = ResolveForFormat(id, true, format, &backend, &index); r != MMSYSERR_NOERROR)
        return r;
    auto impl = std::make_shared<Impl>();
    impl->callback = callback;
    impl->format = format;

    // Held through both search and opening, so two simultaneous opens of the same backend and
    // index end up on one hub instead of opening the device twice.
    std::lock_guard g(g_hubsLock);
    std::shared_ptr<CaptureHub> hub;
    for (auto it = g_hubs.begin(); it != g_hubs.end();) {
        auto h = it->lock();
        if (!h) {
            it = g_hubs.erase(it);
            continue;
        }
        if (h->backend == backend && h->index == index)
            hub = h;
        ++it;
    }
    if (hub) {
        // A second user of the device: same sound, so the same format.
        if (!(hub->format == format))
            return MMSYSERR_ALLOCATED;
    } else {
        std::unique_ptr<CaptureStream> stream;
        const MMRESULT r = backend->openCapture(index, format, &stream);
        if (r != MMSYSERR_NOERROR)
            return r;
        hub = std::make_shared<CaptureHub>();
        hub->backend = backend;
        hub->index = index;
        hub->format = format;
        hub->stream = std::move(stream);
        // Run uses format and stream at once, so both are set before the thread starts. The thread
        // gets a plain pointer, which stays good because the last Close joins it before letting go
        // of the hub.
        CaptureHub* raw = hub.get();
        hub->thread = std::thread([raw] { raw->Run(); });
        g_hubs.push_back(hub);
    }
    {
        // The hub's thread may already be walking the users. The new handle ignores sound until
        // Start.
        std::lock_guard hg(hub->lock);
        hub->users.push_back(impl.get());
    }
    impl->hub = hub;
    out->reset(new WaveIn(impl));
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::Prepare(WAVEHDR* h)
{
    if (!h || !h->lpData || h->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    h->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::Unprepare(WAVEHDR* h)
{
    if (!h)
        return MMSYSERR_INVALPARAM;
    if (h->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    h->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::AddBuffer(WAVEHDR* h)
{
    if (!m_impl->hub)
        return MMSYSERR_INVALHANDLE;
    if (!h || !h->lpData || h->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    if (!(h->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    std::lock_guard g(m_impl->lock);
    // Tested under the lock together with the push, so a header cannot enter this queue twice.
    if (h->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    // Take writes at this offset, so a reused buffer must start again from 0.
    h->dwBytesRecorded = 0;
    m_impl->queue.push_back(h);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::Start()
{
    if (!m_impl->hub)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard g(m_impl->lock);
    m_impl->started = true;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::Stop()
{
    if (!m_impl->hub)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard g(m_impl->lock);
    m_impl->started = false;
    // A partly filled front buffer comes back with its count; untouched ones stay queued for the
    // next Start.
    if (!m_impl->queue.empty() && m_impl->queue.front()->dwBytesRecorded > 0)
        m_impl->ReturnFront();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::Reset()
{
    if (!m_impl->hub)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard g(m_impl->lock);
    m_impl->started = false;
    // Unlike Stop, this also returns untouched buffers, with dwBytesRecorded 0.
    while (!m_impl->queue.empty())
        m_impl->ReturnFront();
    m_impl->position = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::Close()
{
    std::shared_ptr<CaptureHub> hub;
    {
        std::lock_guard g(m_impl->lock);
        if (!m_impl->hub)
            return MMSYSERR_INVALHANDLE;
        if (!m_impl->queue.empty())
            return WAVERR_STILLPLAYING;
        // The emptied hub pointer marks the handle closed: Start, Stop, Reset, AddBuffer and a
        // second Close then return MMSYSERR_INVALHANDLE.
        hub = std::move(m_impl->hub);
    }
    bool last = false;
    {
        // The handle's lock has been released by now; holding it here would reverse the order Run
        // uses, hub first and then handle, and could deadlock.
        std::lock_guard gh(g_hubsLock);
        std::lock_guard hg(hub->lock);
        auto& u = hub->users;
        u.erase(std::remove(u.begin(), u.end(), m_impl.get()), u.end());
        if (u.empty()) {
            last = true;
            hub->quit = true;
            g_hubs.erase(std::remove_if(g_hubs.begin(), g_hubs.end(),
                                        [&](const std::weak_ptr<CaptureHub>& w) { return w.lock() == hub; }),
                         g_hubs.end());
        }
    }
    // Done outside the locks, because Run may need the hub's lock to finish its block before it
    // sees quit. abort wakes a blocked read, join waits for Run to end, and then the stream can be
    // destroyed.
    if (last) {
        hub->stream->abort();
        if (hub->thread.joinable())
            hub->thread.join();
        hub->stream.reset();
    }
    return MMSYSERR_NOERROR;
}

DWORD WaveIn::PositionBytes() const
{
    std::lock_guard g(m_impl->lock);
    return m_impl->position;
}

const WaveFormat& WaveIn::format() const { return m_impl->format; }

// ---- output ----------------------------------------------------------------------------------

struct WaveOut::Impl {
    // Guards the queue, generation, quit, position and volume. Run releases it while the stream
    // writes, so callers do not wait for the device.
    std::shared_ptr<std::mutex> lockPtr = std::make_shared<std::mutex>();
    std::mutex& lock = *lockPtr;
    std::condition_variable wake;
    std::deque<WAVEHDR*> queue;
    std::uint64_t generation = 0;   // moves on every Reset
    bool quit = false;
    DWORD position = 0;
    DWORD volume = 0xFFFFFFFFu;
    UINT id = 0;
    Callback callback;
    WaveFormat format;
    std::unique_ptr<PlaybackStream> stream;
    std::thread thread;

    void ReturnFront()
    {
        WAVEHDR* h = queue.front();
        queue.pop_front();
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        Deliver(callback, MM_WOM_DONE, h, lockPtr);
    }

    // Scales in place: the low word applies to mono and left samples, the high word to right ones.
    // A word of 0x8000 is a factor of about 0.5, so a 16-bit 1000 becomes 500. 8-bit samples are
    // unsigned around 128, so 200 becomes 128 + 72 * 0.5 = 164.
    void ApplyVolume(std::uint8_t* data, std::size_t n, DWORD vol) const
    {
        if (vol == 0xFFFFFFFFu)
            return;
        const double left = (vol & 0xFFFF) / 65535.0;
        const double right = (vol >> 16) / 65535.0;
        if (format.wBitsPerSample == 16) {
            auto* s = reinterpret_cast<std::int16_t*>(data);
            for (std::size_t i = 0; i < n / 2; ++i) {
                const double g = (format.nChannels == 2 && (i & 1)) ? right : left;
                s[i] = std::int16_t(s[i] * g);
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const double g = (format.nChannels == 2 && (i & 1)) ? right : left;
                data[i] = std::uint8_t(128 + (int(data[i]) - 128) * g);
            }
        }
    }

    // Plays from a copy, so volume scaling leaves the caller's data alone; 1000 bytes with a
    // 320-byte chunk go out as 320, 320, 320 and 40. The header stays at the front of the queue
    // while it plays, which makes Close and Unprepare refuse meanwhile.
    void Run()
    {
        const std::size_t chunk = ChunkBytes(format);
        std::vector<std::uint8_t> buffer(chunk);
        std::unique_lock g(lock);
        for (;;) {
            wake.wait(g, [&] { return quit || !queue.empty(); });
            if (quit)
                return;
            WAVEHDR* h = queue.front();
            // Shows whether a Reset came while the lock was released. The header pointer alone
            // could not tell, since its owner may have queued the same header again.
            const std::uint64_t gen = generation;
            std::size_t offset = 0;
            bool dropped = false;
            while (offset < h->dwBufferLength) {
                const std::size_t n = std::min<std::size_t>(chunk, h->dwBufferLength - offset);
                std::copy(h->lpData + offset, h->lpData + offset + n, buffer.data());
                const DWORD vol = volume;
                g.unlock();
                ApplyVolume(buffer.data(), n, vol);
                const bool ok = stream->write(buffer.data(), n);
                g.lock();
                if (quit)
                    return;
                // After a Reset the header is its owner's again and must not be read, and the
                // position is already back at 0. A failed write without a Reset ends the buffer
                // early but still returns it as done.
                if (generation != gen || !ok) {
                    dropped = generation != gen;
                    break;
                }
                position += DWORD(n);
                offset += n;
            }
            if (!dropped && !queue.empty() && queue.front() == h)
                ReturnFront();
        }
    }
};

namespace {
// Lets waveOutSetVolume reach open handles without keeping them alive. It is taken before a
// handle's lock.
std::mutex g_outLock;
std::vector<std::weak_ptr<WaveOut::Impl>> g_outs;

DWORD StoredVolume(UINT id)
{
    Registry& r = registry();
    std::lock_guard g(r.lock);
    auto it = r.volumes.find(id);
    return it == r.volumes.end() ? 0xFFFFFFFFu : it->second;
}
}   // namespace

WaveOut::WaveOut(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

WaveOut::~WaveOut()
{
    // Reset empties the queue so that Close does not refuse; Close must join the thread, as
    // destroying a joinable std::thread terminates the process.
    Reset();
    Close();
}

MMRESULT WaveOut::Query(UINT id, const WaveFormat& format)
{
    std::shared_ptr<Backend> backend;
    int index = 0;
    return ResolveForFormat(id, false, format, &backend, &index);
}

MMRESULT WaveOut::Open(std::unique_ptr<WaveOut>* out, UINT id, const WaveFormat& format, const Callback& callback)
{
    std::shared_ptr<Backend> backend;
    int index = 0;
    if (const MMRESULT r = ResolveForFormat(id, false, format, &backend, &index); r != MMSYSERR_NOERROR)
        return r;
    std::unique_ptr<PlaybackStream> stream;
    const MMRESULT r = backend->openPlayback(index, format, &stream);
    if (r != MMSYSERR_NOERROR)
        return r;
    auto impl = std::make_shared<Impl>();
    impl->id = id;
    impl->callback = callback;
    impl->format = format;
    impl->stream = std::move(stream);
    impl->volume = StoredVolume(id);
    // The thread uses the Impl as soon as it starts, so the fields above are filled first.
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->Run(); });
    {
        std::lock_guard g(g_outLock);
        g_outs.push_back(impl);
    }
    out->reset(new WaveOut(impl));
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::Prepare(WAVEHDR* h)
{
    // A length of 0 is accepted, unlike for input: Run returns such a buffer without writing
    // anything.
    if (!h || !h->lpData)
        return MMSYSERR_INVALPARAM;
    h->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::Unprepare(WAVEHDR* h)
{
    if (!h)
        return MMSYSERR_INVALPARAM;
    if (h->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    h->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::Write(WAVEHDR* h)
{
    if (!m_impl->stream)
        return MMSYSERR_INVALHANDLE;
    if (!h || !h->lpData)
        return MMSYSERR_INVALPARAM;
    if (!(h->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    std::lock_guard g(m_impl->lock);
    if (h->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    m_impl->queue.push_back(h);
    m_impl->wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::Reset()
{
    if (!m_impl->stream)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard g(m_impl->lock);
        // Changed under the same lock that empties the queue, so Run sees both together when its
        // write returns.
        ++m_impl->generation;
        while (!m_impl->queue.empty())
            m_impl->ReturnFront();
        m_impl->position = 0;
    }
    // Called after the lock is released, since Run needs it to go on once its write returns. The
    // stream is kept for later buffers.
    m_impl->stream->abort();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::Close()
{
    {
        std::lock_guard g(m_impl->lock);
        if (!m_impl->stream)
            return MMSYSERR_INVALHANDLE;
        if (!m_impl->queue.empty())
            return WAVERR_STILLPLAYING;
        m_impl->quit = true;
        m_impl->wake.notify_all();
    }
    // quit is set before the abort, so Run leaves whether it was waiting for a buffer or writing.
    // The join precedes destroying the stream because Run writes to it without the lock.
    m_impl->stream->abort();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    m_impl->stream.reset();
    return MMSYSERR_NOERROR;
}

DWORD WaveOut::PositionBytes() const
{
    std::lock_guard g(m_impl->lock);
    return m_impl->position;
}

// Heard from the next chunk on, since Run reads the volume once per chunk. It is also stored for
// the id, so a later Open with that id starts with it; other open handles keep theirs.
MMRESULT WaveOut::SetVolume(DWORD volume)
{
    {
        std::lock_guard g(m_impl->lock);
        m_impl->volume = volume;
    }
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.volumes[m_impl->id] = volume;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::GetVolume(DWORD* volume) const
{
    std::lock_guard g(m_impl->lock);
    *volume = m_impl->volume;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::SetPlaybackRate(DWORD) { return MMSYSERR_NOTSUPPORTED; }

const WaveFormat& WaveOut::format() const { return m_impl->format; }

// Stores the volume for later opens, then changes the open handles with this id. Ids are compared
// as given, so WAVE_MAPPER has an entry of its own.
MMRESULT waveOutSetVolume(UINT id, DWORD volume)
{
    std::shared_ptr<Backend> backend;
    int index = 0;
    if (!Resolve(id, false, &backend, &index))
        return MMSYSERR_BADDEVICEID;
    {
        Registry& r = registry();
        std::lock_guard g(r.lock);
        r.volumes[id] = volume;
    }
    std::lock_guard g(g_outLock);
    for (auto it = g_outs.begin(); it != g_outs.end();) {
        if (auto o = it->lock()) {
            std::lock_guard og(o->lock);
            if (o->id == id)
                o->volume = volume;
            ++it;
        } else {
            // Entries of destroyed handles are dropped during the walk.
            it = g_outs.erase(it);
        }
    }
    return MMSYSERR_NOERROR;
}

// Reads the stored value, so no handle need be open; full volume when none was set. An unknown id
// leaves *volume unchanged.
MMRESULT waveOutGetVolume(UINT id, DWORD* volume)
{
    std::shared_ptr<Backend> backend;
    int index = 0;
    if (!Resolve(id, false, &backend, &index))
        return MMSYSERR_BADDEVICEID;
    *volume = StoredVolume(id);
    return MMSYSERR_NOERROR;
}

}   // namespace vl::wave
