// Streaming playback of files long enough that every buffer comes back and is refilled many
// times: PCM and GSM 6.10, on the null device and on velmora-phonesim's line, also when the owner
// empties its block list while the file still plays. The device must get exactly the file's
// audio, in order, and the end comes once. Recording through its 5 buffers keeps every byte.
#include "AudioFixture.h"
#include "audio/WaveFileReader.h"
#include "platform/acm/Acm.h"
#include "platform/riff/Riff.h"

#include <QFile>

using namespace audiotest;
using vl::wave::NullBackend;

namespace {

struct RefillCase {
    const char* name;
    bool gsm;          // a compressed voice-mail file, else a plain PCM file like the ring sounds
    bool phonesim;     // played on the simulated telephone's line, else on the null device
    bool freeBlocks;   // the owner frees its blocks right after the start
};

// A rising sweep: every block of it differs, so a block played twice, lost or out of order shows.
void Sweep(std::uint8_t* data, std::size_t n, std::uint64_t offset, const vl::acm::WaveFormat&)
{
    auto* s = reinterpret_cast<std::int16_t*>(data);
    for (std::size_t i = 0; i < n / 2; ++i) {
        const double t = double(offset / 2 + i) / 8000.0;
        s[i] = std::int16_t(9000 * std::sin(2 * M_PI * (300 * t + 200 * t * t)));
    }
}

// The data chunk of a WAV file and its format.
bool ReadData(const QString& file, QByteArray* data, vl::acm::WaveFormat* format)
{
    vl::riff::FileSource src;
    velmora::audio::WaveFileInfo info;
    if (!src.open(QFile::encodeName(file).toStdString()) || !velmora::audio::ReadWaveHeader(src, &info, nullptr))
        return false;
    data->resize(qsizetype(info.dataSize));
    if (src.readAt(info.dataOffset, data->data(), info.dataSize) != info.dataSize)
        return false;
    *format = info.format;
    return true;
}

class StreamRefillTest : public AudioTest, public ::testing::WithParamInterface<RefillCase> {
protected:
    // A 2.5 s file of the sweep: PCM as the writer stores it uncompressed, or GSM 6.10.
    bool MakeFile(const QString& file, bool gsm)
    {
        NullBackend::instance()->setSignal(&Sweep);
        CWave rec;
        Listener l;
        return Record(rec, file, 1, gsm, 40000, l);
    }

    // velmora-phonesim as its own process, keeping what it is played in `played`.
    bool StartPhonesim(QProcess& sim, const QString& played)
    {
        const QString socket = path("p.sock");
        qputenv("VELMORA_PHONE", socket.toLocal8Bit());
        sim.setProgram(QStringLiteral(VELMORA_BUILD_HOME "/velmora-phonesim"));
        sim.setArguments({"--socket", socket, "--played", played, "--interactive"});
        sim.start();
        QString out;
        return PumpUntil([&] {
            sim.waitForReadyRead(20);
            out += QString::fromUtf8(sim.readAllStandardOutput());
            return out.contains("ready ");
        },
                         5000);
    }

    void StopPhonesim(QProcess& sim)
    {
        sim.closeWriteChannel();
        if (!sim.waitForFinished(3000))
            sim.kill();
        sim.waitForFinished(3000);
        qunsetenv("VELMORA_PHONE");
    }
};

}   // namespace

TEST_P(StreamRefillTest, TheDeviceGetsTheWholeFileInOrderAndTheEndComesOnce)
{
    const RefillCase c = GetParam();
    const QString file = path("long.wav");
    ASSERT_TRUE(MakeFile(file, c.gsm));

    // What the device should get: the data itself, or all of it decoded in one go.
    QByteArray data;
    vl::acm::WaveFormat format;
    ASSERT_TRUE(ReadData(file, &data, &format));
    ASSERT_EQ(format.wFormatTag, c.gsm ? vl::acm::WAVE_FORMAT_GSM610 : vl::acm::WAVE_FORMAT_PCM);
    QByteArray expected = data;
    if (c.gsm) {
        std::unique_ptr<vl::acm::Stream> decoder;
        ASSERT_EQ(vl::acm::Stream::Open(format, vl::acm::WaveFormat::telephonePcm(), &decoder), vl::acm::MMSYSERR_NOERROR);
        std::vector<std::uint8_t> pcm;
        ASSERT_TRUE(decoder->Convert(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()), pcm));
        expected = QByteArray(reinterpret_cast<const char*>(pcm.data()), qsizetype(pcm.size()));
    }
    ASSERT_GE(expected.size(), 40000);

    QProcess sim;
    UINT device = 0;
    if (c.phonesim) {
        ASSERT_TRUE(StartPhonesim(sim, path("played.wav")));
        vl::wave::SetEnabledBackends({"null", "phonesim"});
        device = 1;   // the telephone's output after the null one
    }

    CWave p;
    p.m_nMode = WAVE_MODE_STREAM;
    ASSERT_TRUE(p.Open(file, 0));
    const int blocks = int((p.m_nDataSize + p.m_nBlockSize - 1) / p.m_nBlockSize);
    ASSERT_GT(blocks, 10) << "the file must need refills";
    NullBackend::instance()->clearPlayed();
    Listener l;
    ASSERT_TRUE(p.Play(nullptr, &l, device));
    if (c.freeBlocks) {
        p.FreeBlocks();
        EXPECT_TRUE(p.IsPlaying());
    }
    ASSERT_TRUE(PumpUntil([&] { return l.playDone > 0; }, 15000));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(l.playDone, 1);
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();

    // One progress notice per refill, numbering the blocks read after the first five.
    ASSERT_EQ(int(l.progress.size()), blocks - 5);
    for (int i = 0; i < blocks - 5; ++i)
        EXPECT_EQ(l.progress[std::size_t(i)].first, 6 + i);

    QByteArray played;
    if (c.phonesim) {
        p.SetNotify(nullptr);
        PumpUntil([] { return false; }, 200);
        StopPhonesim(sim);
        vl::acm::WaveFormat playedFormat;
        ASSERT_TRUE(ReadData(path("played.wav"), &played, &playedFormat));
    } else {
        played = NullBackend::instance()->played(0);
    }
    ASSERT_EQ(played.size(), expected.size());
    EXPECT_TRUE(played == expected) << "the played sound differs from the file's";
}

INSTANTIATE_TEST_SUITE_P(FilesAndDevices, StreamRefillTest,
                         ::testing::Values(RefillCase{"pcm_null", false, false, false},
                                           RefillCase{"gsm_null", true, false, false},
                                           RefillCase{"pcm_phonesim", false, true, false},
                                           RefillCase{"gsm_phonesim", true, true, false},
                                           RefillCase{"pcm_null_blocks_freed", false, false, true},
                                           RefillCase{"gsm_phonesim_blocks_freed", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct RecordCase {
    const char* name;
    DWORD callback;
    bool gsm;
};

// Each sample is its own number (mod 32768): a lost, doubled or reordered record buffer shows.
void Ramp(std::uint8_t* data, std::size_t n, std::uint64_t offset, const vl::acm::WaveFormat&)
{
    auto* s = reinterpret_cast<std::int16_t*>(data);
    for (std::size_t i = 0; i < n / 2; ++i)
        s[i] = std::int16_t((offset / 2 + i) & 0x7FFF);
}

class RecordRefillTest : public AudioTest, public ::testing::WithParamInterface<RecordCase> {};

}   // namespace

TEST_P(RecordRefillTest, EveryRecordBufferIsWrittenOnceInOrder)
{
    // 2.5 s through 5 buffers of 1280 bytes: each is handed back to the device many times.
    const RecordCase c = GetParam();
    NullBackend::instance()->setSpeed(2);   // slow enough that a busy handler never lets the device overrun
    NullBackend::instance()->setSignal(&Ramp);
    CWave rec;
    Listener l;
    ASSERT_TRUE(Record(rec, path("rec.wav"), 1, c.gsm, 40000, l, c.callback));
    QByteArray data;
    vl::acm::WaveFormat format;
    ASSERT_TRUE(ReadData(path("rec.wav"), &data, &format));
    EXPECT_EQ(l.recordDone, 1);
    EXPECT_TRUE(data == l.data) << "the file holds what was reported as written";
    if (c.gsm) {
        // Whole 320-sample blocks of what was recorded; the rest is dropped at the end.
        EXPECT_EQ(qint64(data.size()), l.pcmBytes / 640 * 65);
        return;
    }
    ASSERT_EQ(qint64(data.size()), l.pcmBytes.load());
    const auto* s = reinterpret_cast<const std::int16_t*>(data.constData());
    const qsizetype n = data.size() / 2;
    qsizetype wrong = 0;
    for (qsizetype i = 1; i < n; ++i)
        if (s[i] != std::int16_t((s[0] + i) & 0x7FFF))
            ++wrong;
    EXPECT_EQ(wrong, 0) << "of " << n << " samples";
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordRefillTest,
                         ::testing::Values(RecordCase{"pcm_window", CALLBACK_WINDOW, false},
                                           RecordCase{"pcm_thread", CALLBACK_THREAD, false},
                                           RecordCase{"gsm_thread", CALLBACK_THREAD, true}),
                         [](const auto& info) { return std::string(info.param.name); });
