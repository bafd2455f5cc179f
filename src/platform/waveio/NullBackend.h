#pragma once
// The null sound device: a recorder that plays back a signal you give it and a player that keeps
// what it was given, both paced like a real device (optionally faster). For tests and for
// running without sound hardware. Registered as "null".
#include "platform/waveio/WaveIo.h"

#include <QByteArray>
#include <functional>
#include <mutex>

namespace vl::wave {

class NullBackend final : public Backend {
public:
    // Fills `n` bytes of recorded sound starting at byte `offset` of the recording.
    using Signal = std::function<void(std::uint8_t* data, std::size_t n, std::uint64_t offset, const WaveFormat& format)>;

    static std::shared_ptr<NullBackend> instance();

    QString name() const override { return QStringLiteral("null"); }
    QStringList inputDevices() override;
    QStringList outputDevices() override;
    MMRESULT openCapture(int index, const WaveFormat& format, std::unique_ptr<CaptureStream>* out) override;
    MMRESULT openPlayback(int index, const WaveFormat& format, std::unique_ptr<PlaybackStream>* out) override;

    void setDeviceNames(const QStringList& inputs, const QStringList& outputs);
    // Real time x speed (1 = real time). Every device opened afterwards uses it.
    void setSpeed(double speed);
    void setSignal(Signal signal);   // silence when none
    // A sine of `hz` at `amplitude` (of full scale) for 16-bit PCM.
    static Signal Tone(double hz, double amplitude = 0.5);
    // Fails the next `count` opens of capture devices with `error` (tests of failed starts).
    void failNextCaptureOpens(int count, MMRESULT error);

    int openCaptures() const;                   // capture streams open right now
    QByteArray played(int outputIndex) const;   // everything written to that output so far
    void clearPlayed();
    void reset();   // names, speed, signal and recordings back to their defaults

    struct State;

private:
    NullBackend();
    std::shared_ptr<State> m_state;
};

}   // namespace vl::wave
