#include "callproc/CallThreadHost.h"

#include "audio/AudioStartup.h"
#include "audio/Wave.h"
#include "core/GlobalEnv.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "device/DeviceReport.h"
#include "device/UsbDevice.h"
#include "platform/msg/MessageThread.h"
#include "platform/msg/Sync.h"

#include <QFileInfo>
#include <atomic>
#include <QObject>
#include <mutex>

namespace {

constexpr DWORD kPromptBlockBytes = 4000;   // half a second of telephone PCM per buffer

// The telephone's sound devices: the program's search, else the sound layer's own names (a
// program without start-up services, as in whole-call tests).
int TelephoneOut()
{
    const int id = theApp.FindWaveOutDevice();
    return id >= 0 ? id : CVelmoraApp::FindTelephoneDevice(velmora::audio::WaveOutDeviceNames());
}
int TelephoneIn()
{
    const int id = theApp.FindWaveInDevice();
    return id >= 0 ? id : CVelmoraApp::FindTelephoneDevice(velmora::audio::WaveInDeviceNames());
}

// Notices of the wave objects reach the handler through the call thread's queue, after the
// handler that caused them has returned; a notice of a playback or recording that has since been
// detached or replaced is dropped.
class WavePlayer final : public ICallPlayer {
public:
    // The owner is the address of a pointer because the player must exist before the CCallThread
    // that refers to it. The pointer is read again for each notice and is null during the
    // teardown.
    WavePlayer(QObject* anchor, CCallThread** owner) : m_anchor(anchor), m_owner(owner) { m_notify.self = this; }
    // m_notify is declared after m_wave and so destroyed before it; without this call the wave
    // object would be left pointing to a notifier that is gone.
    ~WavePlayer() override { m_wave.SetNotify(nullptr); }

    void Stop() override { m_wave.Stop(FALSE); }
    bool IsPlaying() const override { return m_wave.IsPlaying(); }
    void BeginQueue() override
    {
        // Blocks of an earlier sound are freed first, so that they do not mix with the new
        // prompts.
        m_wave.FreeBlocks();
        m_wave.m_nMode = WAVE_MODE_LOAD;
    }
    bool Queue(const QString& path) override
    {
        // A missing file is not queued (and not reported in a message box on this thread).
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return false;
        return m_wave.Open(path, kPromptBlockBytes) == TRUE;
    }
    bool Play() override
    {
        // This happens when no prompt file could be queued. The false result matters, since no end
        // notice would come to move the call on.
        if (m_wave.m_nMode == WAVE_MODE_LOAD && m_wave.m_BlockList.IsEmpty())
            return false;
        const int device = TelephoneOut();
        if (device < 0)
            return false;
        // A notice carries the number of its playback: if one of playback 4 is still queued when
        // this makes the number 5, the comparison in Done fails and the notice is dropped.
        ++m_generation;
        m_attached = true;
        // Starting ends a stopped playback first, and its done notice comes back inside Play:
        // that notice belongs to the playback before, not to this one.
        m_starting = true;
        const bool started = m_wave.Play(nullptr, &m_notify, UINT(device)) == TRUE;
        m_starting = false;
        return started;
    }
    void EndQueue() override
    {
        m_wave.FreeBlocks();
        m_wave.m_nMode = WAVE_MODE_STREAM;
    }
    void DetachListener() override
    {
        // The flag drops a notice that is already in the queue; clearing the notifier keeps later
        // ones from being raised.
        m_attached = false;
        m_wave.SetNotify(nullptr);
    }
    void FreeBlocks() override { m_wave.FreeBlocks(); }
    void SetMode(int mode) override { m_wave.m_nMode = mode; }

private:
    struct Notify final : CWaveNotify {
        WavePlayer* self = nullptr;
        void OnPlayDone(CWave*) override { self->Done(); }
    };
    void Done()
    {
        if (m_starting)
            return;
        const std::uint64_t generation = m_generation;
        QMetaObject::invokeMethod(
            m_anchor, [this, generation] {
                if (m_attached && generation == m_generation && *m_owner)
                    (*m_owner)->OnPlayEnd();
            },
            Qt::QueuedConnection);
    }

    CWave m_wave;
    Notify m_notify;
    std::atomic<bool> m_starting{false};
    QObject* m_anchor;
    CCallThread** m_owner;
    std::uint64_t m_generation = 0;
    bool m_attached = false;
};

class WaveRecorder final : public ICallRecorder {
public:
    WaveRecorder(QObject* anchor, CCallThread** owner) : m_anchor(anchor), m_owner(owner) { m_notify.self = this; }
    ~WaveRecorder() override
    {
        m_wave.SetNotify(nullptr);
        // Waits for the recording to end, because the wave object and the notifier are destroyed
        // next.
        if (m_wave.m_bRecording)
            m_wave.StopAndWait();
    }

    bool IsRecording() const override { return m_wave.m_bRecording; }
    bool Start(const QString& path, bool threadCallback, bool compress) override
    {
        m_wave.Stop(FALSE);
        m_wave.FreeBlocks();
        if (!m_wave.SetFormat(0, 1500))
            return false;
        m_wave.m_Writer.m_bCompress = compress ? 1 : 0;
        m_wave.m_Writer.m_strFileName = path;
        const int device = TelephoneIn();
        if (device < 0)
            return false;
        const DWORD bytes = m_wave.m_nCodecBlockSize ? m_wave.m_nCodecBlockSize : 1024;
        ++m_generation;
        m_attached = true;
        return m_wave.Record(nullptr, bytes, &m_notify, UINT(device), threadCallback ? CALLBACK_THREAD : CALLBACK_WINDOW) == TRUE;
    }
    void Stop() override { m_wave.Stop(FALSE); }
    void StopAndFinish() override { m_wave.StopAndFinishRecording(); }
    void DetachListener() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_attached = false;
        m_wave.SetNotify(nullptr);
    }
    void FreeBlocks() override { m_wave.FreeBlocks(); }

private:
    struct Notify final : CWaveNotify {
        WaveRecorder* self = nullptr;
        void OnRecordDone() override { self->Done(); }
    };
    // In thread mode this comes on the record thread.
    void Done()
    {
        std::uint64_t generation;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            generation = m_generation;
        }
        QMetaObject::invokeMethod(
            m_anchor, [this, generation] {
                bool current;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    current = m_attached && generation == m_generation;
                }
                if (current && *m_owner)
                    (*m_owner)->OnRecordEnd();
            },
            Qt::QueuedConnection);
    }

    CWave m_wave;
    Notify m_notify;
    QObject* m_anchor;
    CCallThread** m_owner;
    std::mutex m_lock;
    std::uint64_t m_generation = 0;
    bool m_attached = false;
};

class TimerWindow final : public CCallProcessWnd {
public:
    explicit TimerWindow(CCallThread** owner)
        : m_host([owner](std::uintptr_t id) {
              // Read at each tick: the pointer is null until the call object is made and again
              // during the teardown, and a tick then does nothing.
              if (*owner)
                  (*owner)->OnTimer(UINT(id));
          })
    {
    }
    void SetTimer(UINT id, UINT ms) override { m_host.SetTimer(id, ms); }
    void KillTimer(UINT id) override { m_host.KillTimer(id); }
    bool IsTimerSet(UINT id) const override { return m_host.isActive(id); }

private:
    vl::TimerHost m_host;
};

// Guards g_createNotifierWindows, which one thread may set while the notifier thread reads it.
std::mutex g_notifierLock;
std::function<void()> g_createNotifierWindows;

}   // namespace

// ---- the telephone

CUsbDevice* CUsbCallDevice::device() const { return m_usb ? m_usb : theApp.m_usb; }

int CUsbCallDevice::SendCommand(char c, BYTE kind)
{
    CUsbDevice* usb = device();
    // The result is -1 without a telephone; SendData does the same and GetVersion gives an empty
    // string, so the call thread can run with no device.
    return usb ? usb->SendCommand(c, kind) : -1;
}

int CUsbCallDevice::SendData(const BYTE* data, int count, BYTE kind, BYTE prefix)
{
    CUsbDevice* usb = device();
    return usb ? usb->SendData(data, count, kind, prefix) : -1;
}

QString CUsbCallDevice::GetVersion() const
{
    CUsbDevice* usb = device();
    return usb ? usb->GetVersion() : QString();
}

void CUsbCallDevice::QueryStatus(std::uint32_t ms)
{
    if (CUsbDevice* usb = device())
        usb->QueryStatus(ms);
}

void CUsbCallDevice::ExpectOwnLineTaken()
{
    if (CUsbDevice* usb = device())
        usb->ExpectOwnLineTaken();
}

// ---- the thread

struct CCallThreadHost::Parts {
    vl::MessageThread thread{QStringLiteral("CallThread")};
    // Made before the thread starts and kept until Parts goes, since the call object holds a
    // reference to it.
    std::unique_ptr<CUsbCallDevice> device;
    // Made and destroyed on the call thread.
    std::unique_ptr<QObject> anchor;
    std::unique_ptr<TimerWindow> window;
    std::unique_ptr<WavePlayer> player;
    std::unique_ptr<WaveRecorder> recorder;
    std::unique_ptr<CCallThread> call;
    CCallThread* current = nullptr;   // what the notices and ticks reach; null while none
    bool quitting = false;
};

CCallThreadHost::CCallThreadHost(CGlobalEnv& env, CDeviceReport& report) : m_env(env), m_report(report) {}

CCallThreadHost::~CCallThreadHost() { Stop(); }

DWORD CCallThreadHost::Start(CUsbDevice* usb)
{
    if (m_parts)
        return m_parts->thread.threadId();
    m_parts = std::make_unique<Parts>();
    Parts* p = m_parts.get();
    p->device = std::make_unique<CUsbCallDevice>(usb);
    auto ready = std::make_shared<vl::Event>(true, false);
    const bool started = p->thread.start(
        [p](const vl::ThreadMessage& msg) {
            if (p->quitting || !p->call)
                return;
            if (!p->call->OnThreadMessage(msg.message, msg.wParam)) {
                p->quitting = true;
                p->thread.quit();
            }
        },
        [this, p, ready] {
            p->anchor = std::make_unique<QObject>();
            p->window = std::make_unique<TimerWindow>(&p->current);
            p->player = std::make_unique<WavePlayer>(p->anchor.get(), &p->current);
            p->recorder = std::make_unique<WaveRecorder>(p->anchor.get(), &p->current);
            p->call = std::make_unique<CCallThread>(m_env, *p->device, *p->player, *p->recorder, *p->window);
            p->current = p->call.get();
            m_report.SetCallThreadLink(p->call.get());
            ready->set();
        },
        [this, p] {
            m_report.SetCallThreadLink(nullptr);
            p->current = nullptr;
            p->call.reset();
            p->recorder.reset();
            p->player.reset();
            p->window.reset();
            p->anchor.reset();
        });
    if (!started) {
        m_parts.reset();
        return 0;
    }
    ready->wait(5000);
    return p->thread.threadId();
}

void CCallThreadHost::Stop()
{
    if (!m_parts)
        return;
    m_parts->thread.quit();
    // The thread's callbacks work on Parts through a plain pointer, hence the wait before Parts is
    // freed.
    m_parts->thread.wait(10000);
    m_parts.reset();
}

DWORD CCallThreadHost::threadId() const { return m_parts ? m_parts->thread.threadId() : 0; }

CCallThread* CCallThreadHost::callThread() const { return m_parts ? m_parts->call.get() : nullptr; }

// ---- the notifier thread

void SetNotifierWindowCreator(std::function<void()> create)
{
    std::lock_guard<std::mutex> guard(g_notifierLock);
    g_createNotifierWindows = std::move(create);
}

void OnNotifierThreadMessage(UINT message)
{
    switch (message) {
    case TM_NOTIFIER_START: {
        std::function<void()> create;
        {
            std::lock_guard<std::mutex> guard(g_notifierLock);
            // Copied under the lock and called after its release: a creator that sets a new
            // creator would otherwise lock the same mutex twice, and a slow one would hold up
            // SetNotifierWindowCreator.
            create = g_createNotifierWindows;
        }
        if (create)
            create();
        break;
    }
    case TM_CHECK_STAMPMAIL:
        // The pointer is null while no window is registered; a check that comes then is dropped,
        // not kept for later. The voice-mail check below works the same way.
        if (IStampMailSender* sender = g_pStampMailSender.load())
            sender->CheckQueue();
        break;
    case TM_CHECK_VOICEMAIL:
        if (IVoiceMailNotifier* notifier = g_pVoiceMailNotifier.load())
            notifier->CheckNewMessages();
        break;
    default: break;   // not ours
    }
}
