// The system's sound cards through ALSA. Devices are the cards' PCM devices, named
// "<device name> (<card name>)" the way the sound system shows them; a USB telephone appears
// with its product name in brackets. Opened through the "plughw" layer, so any PCM format works.
#include "platform/waveio/WaveIo.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <mutex>

namespace vl::wave {
namespace {

struct AlsaDevice {
    QString name;
    QString pcm;   // "plughw:card,device"
};

// Walks the cards and keeps the PCM devices that offer the given direction. Names shows this order
// and OpenPcm indexes into it, so both must go through this one function.
QList<AlsaDevice> ListDevices(snd_pcm_stream_t direction)
{
    QList<AlsaDevice> devices;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        snd_ctl_t* ctl = nullptr;
        const QByteArray hw = "hw:" + QByteArray::number(card);
        if (snd_ctl_open(&ctl, hw.constData(), 0) < 0)
            continue;
        snd_ctl_card_info_t* info = nullptr;
        snd_ctl_card_info_alloca(&info);
        QString cardName;
        if (snd_ctl_card_info(ctl, info) == 0)
            cardName = QString::fromUtf8(snd_ctl_card_info_get_name(info));
        int device = -1;
        while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
            snd_pcm_info_t* pcmInfo = nullptr;
            snd_pcm_info_alloca(&pcmInfo);
            snd_pcm_info_set_device(pcmInfo, unsigned(device));
            snd_pcm_info_set_subdevice(pcmInfo, 0);
            snd_pcm_info_set_stream(pcmInfo, direction);
            // A device without a stream in this direction fails the query and is left out, so the
            // index is not the ALSA card number: if card 0 has no recorder, capture index 0 can be
            // plughw:1,0.
            if (snd_ctl_pcm_info(ctl, pcmInfo) < 0)
                continue;
            AlsaDevice d;
            d.name = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(snd_pcm_info_get_name(pcmInfo)), cardName);
            d.pcm = QStringLiteral("plughw:%1,%2").arg(card).arg(device);
            devices << d;
        }
        snd_ctl_close(ctl);
    }
    return devices;
}

MMRESULT OpenPcm(int index, snd_pcm_stream_t direction, const WaveFormat& f, snd_pcm_t** out)
{
    // A negative index means the system's default device and needs no listing.
    QString name = QStringLiteral("default");
    if (index >= 0) {
        const auto devices = ListDevices(direction);
        if (index >= devices.size())
            return MMSYSERR_BADDEVICEID;
        name = devices[index].pcm;
    }
    snd_pcm_t* pcm = nullptr;
    // Non-blocking mode makes reads and writes return -EAGAIN instead of waiting inside ALSA,
    // which Transfer relies on to notice an abort.
    const int r = snd_pcm_open(&pcm, name.toUtf8().constData(), direction, SND_PCM_NONBLOCK);
    if (r < 0)
        return r == -EBUSY ? MMSYSERR_ALLOCATED : MMSYSERR_NODRIVER;
    const snd_pcm_format_t format = f.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // Asks for interleaved frames, allows ALSA to resample, and sets a latency of 100000
    // microseconds, that is 0.1 s. The handle has no owner yet, so a failure must close it here.
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, f.nChannels, f.nSamplesPerSec, 1, 100000) < 0) {
        snd_pcm_close(pcm);
        return WAVERR_BADFORMAT;
    }
    *out = pcm;
    return MMSYSERR_NOERROR;
}

// Waits in short steps so that an abort from another thread is seen; ALSA calls stay on the
// thread that reads or writes.
class AlsaStream {
public:
    // Takes over the open handle. A block size of 0 becomes 1, as Transfer divides by it.
    AlsaStream(snd_pcm_t* pcm, const WaveFormat& f) : m_pcm(pcm), m_frameBytes(f.nBlockAlign ? f.nBlockAlign : 1) {}
    ~AlsaStream() { snd_pcm_close(m_pcm); }

protected:
    template <typename Op>
    bool Transfer(std::size_t n, Op op)
    {
        // ALSA counts in frames, the callers in bytes: 640 bytes of 16-bit mono are 320 frames. A
        // false result means aborted or beyond recovery, with part of the data possibly moved.
        std::size_t frames = n / m_frameBytes;
        std::size_t done = 0;
        while (done < frames) {
            // The exchange uses the abort up, so it ends one transfer only; drop throws away what
            // is queued and prepare puts the handle back in the prepared state.
            if (m_abort.exchange(false)) {
                snd_pcm_drop(m_pcm);
                snd_pcm_prepare(m_pcm);
                return false;
            }
            const snd_pcm_sframes_t r = op(done, frames - done);
            if (r == -EAGAIN) {
                // Waits at most 50 ms, which bounds how long an abort goes unseen here.
                snd_pcm_wait(m_pcm, 50);
                continue;
            }
            if (r < 0) {
                // Recovers from an overrun, underrun or suspend and then retries from the same
                // position; an error it cannot handle ends the transfer.
                if (snd_pcm_recover(m_pcm, int(r), 1) < 0)
                    return false;
                continue;
            }
            done += std::size_t(r);
        }
        return true;
    }

    snd_pcm_t* m_pcm;
    std::size_t m_frameBytes;
    // Set from another thread. If no transfer is running, the next one with data to move returns
    // false.
    std::atomic<bool> m_abort{false};
};

class AlsaCapture final : public CaptureStream, AlsaStream {
public:
    using AlsaStream::AlsaStream;
    bool started = false;

    bool read(std::uint8_t* buffer, std::size_t n) override
    {
        if (!started) {
            snd_pcm_start(m_pcm);
            started = true;
        }
        return Transfer(n, [&](std::size_t done, std::size_t left) {
            return snd_pcm_readi(m_pcm, buffer + done * m_frameBytes, left);
        });
    }
    void abort() override { m_abort = true; }
};

class AlsaPlayback final : public PlaybackStream, AlsaStream {
public:
    using AlsaStream::AlsaStream;

    bool write(const std::uint8_t* data, std::size_t n) override
    {
        // Returns once ALSA has taken the data, which can be before it has been heard. The
        // position comes in frames, so 100 frames of 2 bytes give offset 200.
        return Transfer(n, [&](std::size_t done, std::size_t left) {
            return snd_pcm_writei(m_pcm, data + done * m_frameBytes, left);
        });
    }
    void abort() override { m_abort = true; }
};

class AlsaBackend final : public Backend {
public:
    QString name() const override { return QStringLiteral("alsa"); }

    QStringList inputDevices() override { return Names(SND_PCM_STREAM_CAPTURE); }
    QStringList outputDevices() override { return Names(SND_PCM_STREAM_PLAYBACK); }

    MMRESULT openCapture(int index, const WaveFormat& format, std::unique_ptr<CaptureStream>* out) override
    {
        snd_pcm_t* pcm = nullptr;
        const MMRESULT r = OpenPcm(index, SND_PCM_STREAM_CAPTURE, format, &pcm);
        // The stream now owns the handle and closes it; on an error out is left as it was.
        if (r == MMSYSERR_NOERROR)
            out->reset(new AlsaCapture(pcm, format));
        return r;
    }

    MMRESULT openPlayback(int index, const WaveFormat& format, std::unique_ptr<PlaybackStream>* out) override
    {
        snd_pcm_t* pcm = nullptr;
        const MMRESULT r = OpenPcm(index, SND_PCM_STREAM_PLAYBACK, format, &pcm);
        if (r == MMSYSERR_NOERROR)
            out->reset(new AlsaPlayback(pcm, format));
        return r;
    }

private:
    static QStringList Names(snd_pcm_stream_t direction)
    {
        QStringList names;
        for (const auto& d : ListDevices(direction))
            names << d.name;
        return names;
    }
};

}   // namespace

std::shared_ptr<Backend> MakeAlsaBackend() { return std::make_shared<AlsaBackend>(); }

}   // namespace vl::wave
