#pragma once
// Wave devices: input and output devices by index with their names; open, add/write buffers,
// start, stop, reset, close, position and volume. Buffers come back in the order they were
// given, with their byte counts, as notices: on the thread of a window object (CALLBACK_WINDOW)
// or as thread messages to a message thread (CALLBACK_THREAD).
//
// Devices come from backends registered by name (ALSA, the simulated telephone, a null device
// for tests). The device index runs over the enabled backends in their order.
//
// Thread rules: every call may come from any thread; one handle is used by one owner. Notices of
// one handle are delivered one at a time, in order.
#include "platform/WinTypes.h"
#include "platform/acm/WaveFormat.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;

namespace vl::wave {

using acm::WaveFormat;
using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;   // the system's default device

constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr DWORD CALLBACK_THREAD = 0x00020000;

constexpr UINT MM_WOM_OPEN = 0x3BB;
constexpr UINT MM_WOM_CLOSE = 0x3BC;
constexpr UINT MM_WOM_DONE = 0x3BD;
constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;

constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_INQUEUE = 0x10;

struct WAVEHDR {
    char* lpData = nullptr;
    DWORD dwBufferLength = 0;
    DWORD dwBytesRecorded = 0;
    ULONG_PTR dwUser = 0;
    DWORD dwFlags = 0;
};

// Where a device's notices go.
//  CALLBACK_WINDOW: `onNotice(message, header)` runs on the thread of `window` (queued); nothing
//                   is delivered once the window object is gone.
//  CALLBACK_THREAD: PostThreadMessage(threadId, message, tag, header pointer) (platform/msg).
struct Callback {
    DWORD kind = CALLBACK_NULL;
    QPointer<QObject> window;
    std::function<void(UINT message, WAVEHDR* header)> onNotice;
    DWORD threadId = 0;
    WPARAM tag = 0;   // the wParam of thread messages
};

// ---- backends --------------------------------------------------------------------------------

// Reads recorded bytes, paced by the device: blocks until n bytes are there.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // False when the device failed or was aborted.
    virtual bool read(std::uint8_t* buffer, std::size_t n) = 0;
    virtual void abort() = 0;   // makes a blocked read return (any thread)
};

// Plays bytes, paced by the device: blocks until the device took them.
class PlaybackStream {
public:
    virtual ~PlaybackStream() = default;
    virtual bool write(const std::uint8_t* data, std::size_t n) = 0;
    virtual void abort() = 0;   // drops what is queued and makes a blocked write return
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual QString name() const = 0;
    virtual QStringList inputDevices() = 0;
    virtual QStringList outputDevices() = 0;
    // Opens device `index` of this backend (-1: its default) with a PCM format.
    virtual MMRESULT openCapture(int index, const WaveFormat& format, std::unique_ptr<CaptureStream>* out) = 0;
    virtual MMRESULT openPlayback(int index, const WaveFormat& format, std::unique_ptr<PlaybackStream>* out) = 0;
};

// Registers a backend under its name (replacing one of the same name). Built-in: "phonesim" (the
// simulated telephone's sound device, while its sound socket exists), "alsa", "null".
void RegisterBackend(std::shared_ptr<Backend> backend);
// The backends whose devices are listed, in order. Default: $VELMORA_WAVE_BACKENDS (names
// separated by ','), else "phonesim,alsa" (those of them that are registered).
void SetEnabledBackends(const QStringList& names);
QStringList EnabledBackends();
std::shared_ptr<Backend> FindBackend(const QString& name);

// ---- devices ---------------------------------------------------------------------------------

UINT waveInGetNumDevs();
UINT waveOutGetNumDevs();
QStringList WaveInDeviceNames();
QStringList WaveOutDeviceNames();
// The text of an error code, as the system's wave functions give it.
QString waveOutGetErrorText(MMRESULT error);

class WaveIn {
public:
    // Opens input device `id` (or WAVE_MAPPER). Two users of one device share its sound: both get
    // every byte recorded after their own Start; a second user must ask for the same format.
    static MMRESULT Open(std::unique_ptr<WaveIn>* out, UINT id, const WaveFormat& format, const Callback& callback);
    // Whether the device would accept the format, without opening it.
    static MMRESULT Query(UINT id, const WaveFormat& format);
    ~WaveIn();   // resets and closes

    MMRESULT Prepare(WAVEHDR* h);
    MMRESULT Unprepare(WAVEHDR* h);   // WAVERR_STILLPLAYING while the device owns it
    MMRESULT AddBuffer(WAVEHDR* h);
    MMRESULT Start();
    MMRESULT Stop();               // the buffer being filled comes back with what it holds
    MMRESULT Reset();              // stops; every buffer comes back (before Reset returns, notices queued)
    MMRESULT Close();              // WAVERR_STILLPLAYING while buffers are queued
    DWORD PositionBytes() const;   // bytes recorded since Open
    const WaveFormat& format() const;

    struct Impl;

private:
    explicit WaveIn(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> m_impl;
};

class WaveOut {
public:
    static MMRESULT Open(std::unique_ptr<WaveOut>* out, UINT id, const WaveFormat& format, const Callback& callback);
    static MMRESULT Query(UINT id, const WaveFormat& format);
    ~WaveOut();

    MMRESULT Prepare(WAVEHDR* h);
    MMRESULT Unprepare(WAVEHDR* h);
    MMRESULT Write(WAVEHDR* h);
    MMRESULT Reset();   // every buffer comes back (notices queued before Reset returns)
    MMRESULT Close();
    DWORD PositionBytes() const;        // bytes played since Open (or the last Reset)
    MMRESULT SetVolume(DWORD volume);   // low word left, high word right, 0xFFFF full
    MMRESULT GetVolume(DWORD* volume) const;
    MMRESULT SetPlaybackRate(DWORD rate);   // 16.16 fixed point; not supported by these devices
    const WaveFormat& format() const;

    struct Impl;

private:
    explicit WaveOut(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> m_impl;
};

// The volume of an output device that is not open (it applies to its next Open and to open ones).
MMRESULT waveOutSetVolume(UINT id, DWORD volume);
MMRESULT waveOutGetVolume(UINT id, DWORD* volume);

}   // namespace vl::wave
