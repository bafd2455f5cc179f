/*
 * Stands in for sound hardware: reads are filled from a signal or silence, writes are kept in
 * memory, and a Pacer makes both take as long as the format's byte rate and the speed ask. The
 * backend and its streams share one State through a shared pointer, and State's lock guards the
 * rest of it. A stream takes its speed when it is opened, but looks up the signal at each read, so
 * a new signal reaches open recorders.
 */
#include "platform/waveio/NullBackend.h"

#include "platform/waveio/Pacer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <thread>

namespace vl::wave {

struct NullBackend::State {
    mutable std::mutex lock;
    QStringList inputs{QStringLiteral("Null Input")};
    QStringList outputs{QStringLiteral("Null Output")};
    double speed = 1.0;
    Signal signal;
    std::map<int, QByteArray> played;
    int failOpens = 0;
    int openCaptures = 0;
    MMRESULT failError = MMSYSERR_ALLOCATED;
};

namespace {

class NullCapture final : public CaptureStream {
public:
    NullCapture(std::shared_ptr<NullBackend::State> state, const WaveFormat& f, double speed)
        : m_state(std::move(state)), m_format(f), m_pacer(f, speed)
    {
        std::lock_guard g(m_state->lock);
        ++m_state->openCaptures;
    }
    ~NullCapture() override
    {
        std::lock_guard g(m_state->lock);
        --m_state->openCaptures;
    }

    bool read(std::uint8_t* buffer, std::size_t n) override
    {
        if (!m_pacer.wait(n))
            return false;
        // Copied out so that the signal runs without the lock; it may then be slow or call the
        // backend without deadlock.
        NullBackend::Signal signal;
        {
            std::lock_guard g(m_state->lock);
            signal = m_state->signal;
        }
        // 8-bit PCM is unsigned, so its silence is the midpoint 0x80, while 16-bit silence is 0.
        if (signal)
            signal(buffer, n, m_offset, m_format);
        else
            std::fill(buffer, buffer + n, std::uint8_t(m_format.wBitsPerSample == 8 ? 0x80 : 0));
        m_offset += n;
        return true;
    }

    void abort() override { m_pacer.abort(); }

private:
    std::shared_ptr<NullBackend::State> m_state;
    WaveFormat m_format;
    Pacer m_pacer;
    std::uint64_t m_offset = 0;
};

class NullPlayback final : public PlaybackStream {
public:
    NullPlayback(std::shared_ptr<NullBackend::State> state, int index, const WaveFormat& f, double speed)
        : m_state(std::move(state)), m_index(index), m_pacer(f, speed)
    {
    }

    bool write(const std::uint8_t* data, std::size_t n) override
    {
        // After an abort the pacer may still hold the abort flag and the byte count of a write
        // that never went through. Restarting clears both, so this write is not refused and its
        // timing starts from now.
        if (m_aborted.exchange(false))
            m_pacer.restart();
        if (!m_pacer.wait(n))
            return false;
        std::lock_guard g(m_state->lock);
        // Appended after the wait, so an aborted write leaves nothing in the recording.
        m_state->played[m_index].append(reinterpret_cast<const char*>(data), qsizetype(n));
        return true;
    }

    void abort() override
    {
        m_aborted = true;
        m_pacer.abort();
    }

private:
    std::shared_ptr<NullBackend::State> m_state;
    int m_index;
    Pacer m_pacer;
    std::atomic<bool> m_aborted{false};
};

}   // namespace

std::shared_ptr<Backend> MakeNullBackend() { return NullBackend::instance(); }

std::shared_ptr<NullBackend> NullBackend::instance()
{
    // One instance for the whole program, so settings made through instance() also reach the
    // backend that MakeNullBackend hands out. The constructor is private, which rules out
    // make_shared.
    static std::shared_ptr<NullBackend> backend(new NullBackend);
    return backend;
}

NullBackend::NullBackend() : m_state(std::make_shared<State>()) {}

QStringList NullBackend::inputDevices()
{
    std::lock_guard g(m_state->lock);
    return m_state->inputs;
}

QStringList NullBackend::outputDevices()
{
    std::lock_guard g(m_state->lock);
    return m_state->outputs;
}

MMRESULT NullBackend::openCapture(int index, const WaveFormat& format, std::unique_ptr<CaptureStream>* out)
{
    double speed = 1;
    {
        std::lock_guard g(m_state->lock);
        // Negative indexes pass as the default device. The range test comes first, so a bad index
        // does not use up a planned failure.
        if (index >= m_state->inputs.size())
            return MMSYSERR_BADDEVICEID;
        if (m_state->failOpens > 0) {
            --m_state->failOpens;
            return m_state->failError;
        }
        speed = m_state->speed;
    }
    // Built outside the locked block, because the NullCapture constructor takes the same
    // non-recursive mutex.
    out->reset(new NullCapture(m_state, format, speed));
    return MMSYSERR_NOERROR;
}

MMRESULT NullBackend::openPlayback(int index, const WaveFormat& format, std::unique_ptr<PlaybackStream>* out)
{
    double speed = 1;
    {
        std::lock_guard g(m_state->lock);
        if (index >= m_state->outputs.size())
            return MMSYSERR_BADDEVICEID;
        speed = m_state->speed;
    }
    // The default device, a negative index, is recorded under output 0.
    out->reset(new NullPlayback(m_state, std::max(index, 0), format, speed));
    return MMSYSERR_NOERROR;
}

void NullBackend::setDeviceNames(const QStringList& inputs, const QStringList& outputs)
{
    std::lock_guard g(m_state->lock);
    m_state->inputs = inputs;
    m_state->outputs = outputs;
}

void NullBackend::setSpeed(double speed)
{
    std::lock_guard g(m_state->lock);
    // Zero or less falls back to real time, as the pacer divides by the resulting rate.
    m_state->speed = speed > 0 ? speed : 1.0;
}

void NullBackend::setSignal(Signal signal)
{
    std::lock_guard g(m_state->lock);
    m_state->signal = std::move(signal);
}

NullBackend::Signal NullBackend::Tone(double hz, double amplitude)
{
    return [hz, amplitude](std::uint8_t* data, std::size_t n, std::uint64_t offset, const WaveFormat& f) {
        const std::uint32_t rate = f.nSamplesPerSec ? f.nSamplesPerSec : 8000;
        const unsigned channels = f.nChannels ? f.nChannels : 1;
        if (f.wBitsPerSample == 16) {
            auto* s = reinterpret_cast<std::int16_t*>(data);
            // Turns the byte offset into a sample number so that the wave runs on across reads. At
            // 8000 Hz mono, offset 16000 is sample 8000, so t is 1 s. The whole-number division by
            // channels gives all samples of a frame the same t.
            const std::uint64_t first = offset / 2;
            for (std::size_t i = 0; i < n / 2; ++i) {
                const double t = double((first + i) / channels) / rate;
                s[i] = std::int16_t(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * t)));
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const double t = double((offset + i) / channels) / rate;
                // Swings around 128: an amplitude of 0.5 gives about 64 to 192.
                data[i] = std::uint8_t(128 + std::lround(amplitude * 127.0 * std::sin(2 * M_PI * hz * t)));
            }
        }
    };
}

void NullBackend::failNextCaptureOpens(int count, MMRESULT error)
{
    std::lock_guard g(m_state->lock);
    m_state->failOpens = count;
    m_state->failError = error;
}

int NullBackend::openCaptures() const
{
    std::lock_guard g(m_state->lock);
    return m_state->openCaptures;
}

QByteArray NullBackend::played(int outputIndex) const
{
    std::lock_guard g(m_state->lock);
    auto it = m_state->played.find(outputIndex);
    // An output never written to gives an empty array, and looking it up adds no entry.
    return it == m_state->played.end() ? QByteArray() : it->second;
}

void NullBackend::clearPlayed()
{
    std::lock_guard g(m_state->lock);
    m_state->played.clear();
}

// Open streams carry on with their old speed, and openCaptures keeps its value, since it counts
// streams that are still alive.
void NullBackend::reset()
{
    std::lock_guard g(m_state->lock);
    m_state->inputs = {QStringLiteral("Null Input")};
    m_state->outputs = {QStringLiteral("Null Output")};
    m_state->speed = 1.0;
    m_state->signal = nullptr;
    m_state->played.clear();
    m_state->failOpens = 0;
}

}   // namespace vl::wave
