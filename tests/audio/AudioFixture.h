#pragma once
// Shared pieces of the audio tests: the null sound device at a faster pace, a recording
// listener, tone analysis and running the real FFmpeg and SoX tools.
#include "Wait.h"
#include "audio/Wave.h"
#include "core/Log.h"
#include "platform/waveio/NullBackend.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>

namespace audiotest {

inline bool PumpUntil(const std::function<bool()>& done, int ms = 10000) { return velmora::test::PumpUntil(done, ms); }

// Power of one frequency in 16-bit mono samples at 8 kHz (Goertzel), per sample.
inline double Goertzel(const QByteArray& pcm, double hz, int rate = 8000)
{
    const auto* s = reinterpret_cast<const std::int16_t*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    if (n == 0)
        return 0;
    const double k = 2 * std::cos(2 * M_PI * hz / rate);
    double a = 0, b = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double c = s[i] + k * a - b;
        b = a;
        a = c;
    }
    return (a * a + b * b - k * a * b) / double(n) / double(n);
}

// The strongest frequency between 100 Hz and 3900 Hz, in 25 Hz steps.
inline double DominantHz(const QByteArray& pcm)
{
    double best = 0, bestHz = 0;
    for (double hz = 100; hz < 3900; hz += 25) {
        const double p = Goertzel(pcm, hz);
        if (p > best) {
            best = p;
            bestHz = hz;
        }
    }
    return bestHz;
}

// The middle half of 16-bit samples, cut on whole samples: a cut at an odd byte pairs the
// bytes of neighbouring samples and turns any tone into a buzz.
inline QByteArray MiddleHalf(const QByteArray& pcm)
{
    const qsizetype samples = pcm.size() / 2;
    return pcm.mid(samples / 4 * 2, samples / 2 * 2);
}

struct Listener : CWaveNotify {
    std::mutex lock;
    std::atomic<int> recordBuffers{0}, recordDone{0}, playDone{0};
    std::atomic<qint64> pcmBytes{0}, dataBytes{0};
    std::vector<std::pair<int, DWORD>> progress;   // block number, length
    QByteArray data;                               // every byte appended to the file

    void OnRecordBuffer(CWave*, const BYTE*, DWORD bytes) override
    {
        ++recordBuffers;
        pcmBytes += bytes;
    }
    void OnRecordData(CWave*, const BYTE* d, DWORD n) override
    {
        std::lock_guard g(lock);
        dataBytes += n;
        data.append(reinterpret_cast<const char*>(d), n);
    }
    void OnPlayProgress(CWave*, BYTE*, int block, DWORD length) override { progress.push_back({block, length}); }
    void OnPlayDone(CWave*) override { ++playDone; }
    void OnRecordDone() override { ++recordDone; }
};

struct ToolResult {
    int exitCode = -1;
    QString out;
};

inline ToolResult RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ToolResult r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    return r;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto null = vl::wave::NullBackend::instance();
        null->reset();
        null->setSpeed(20);
        null->setSignal(vl::wave::NullBackend::Tone(1000, 0.4));
        vl::wave::SetEnabledBackends({"null"});
        // Full volume: a device's level outlives the test that set it.
        vl::wave::waveOutSetVolume(0, 0xFFFFFFFFu);
        SetMessageBoxHandler([this](const QString& text, UINT) {
            messages << text;
            return IDOK;
        });
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        vl::wave::NullBackend::instance()->reset();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Records about `pcmBytes` of the null device's tone into `file`, window mode.
    bool Record(CWave& wave, const QString& file, int codec, bool compress, qint64 pcmBytes, Listener& l,
                DWORD callback = CALLBACK_WINDOW)
    {
        if (!wave.SetFormat(codec, 1500) && compress)
            return false;
        wave.m_Writer.m_strFileName = file;
        wave.m_Writer.m_bCompress = compress ? 1 : 0;
        const DWORD size = wave.m_nCodecBlockSize > 0 ? wave.m_nCodecBlockSize : 1024;
        if (!wave.Record(nullptr, size, &l, 0, callback))
            return false;
        if (!PumpUntil([&] { return l.pcmBytes >= pcmBytes; }))
            return false;
        wave.Stop();
        return PumpUntil([&] { return l.recordDone > 0; });
    }

    // Plays a file to the end on the null output and returns what was played.
    QByteArray PlayAll(CWave& wave, const QString& file, int mode, DWORD blockBytes = 0)
    {
        vl::wave::NullBackend::instance()->clearPlayed();
        wave.m_nMode = mode;
        wave.FreeBlocks();
        if (!wave.Open(file, blockBytes))
            return {};
        Listener l;
        if (!wave.Play(nullptr, &l, 0))
            return {};
        PumpUntil([&] { return l.playDone > 0; });
        wave.SetNotify(nullptr);
        return vl::wave::NullBackend::instance()->played(0);
    }

    QTemporaryDir dir;
    QStringList messages;
};

}   // namespace audiotest
