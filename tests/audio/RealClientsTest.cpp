// Real clients read our files, and we read theirs: ffprobe/ffmpeg on every codec we encode,
// and WAV files written by ffmpeg and SoX played by our reader with the right length.
#include "AudioFixture.h"

#include <QFile>
#include <QRegularExpression>

using namespace audiotest;

namespace {

// codecIndex is what the recorder is given. ffmpegName serves twice, as the codec_name expected
// from ffprobe and as the test's name suffix, so it may hold only letters, digits and underscores.
// blockSamples sets both the rounding of the expected length and the tolerance around it.
struct EncodedCase {
    int codecIndex;
    const char* ffmpegName;
    int blockSamples;   // samples per codec block
};

class RealClientsTest : public AudioTest, public ::testing::WithParamInterface<EncodedCase> {};

QString Probe(const QString& file, const QString& entry)
{
    const ToolResult r = RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + entry, "-of", "default=nw=1:nk=1", file});
    return r.exitCode == 0 ? r.out.trimmed() : QString();
}

}   // namespace

TEST_P(RealClientsTest, FfprobeReportsTheCodecRateChannelsAndLengthAndFfmpegDecodes)
{
    const EncodedCase c = GetParam();
    const QString file = path("rec.wav");
    CWave wave;
    Listener l;
    ASSERT_TRUE(Record(wave, file, c.codecIndex, true, 16000, l));
    ASSERT_TRUE(wave.m_Writer.m_dwBytesWritten > 0);
    // The truth: every whole block of what was recorded.
    const double seconds = double(l.pcmBytes / 2 / c.blockSamples * c.blockSamples) / 8000.0;

    EXPECT_EQ(Probe(file, "codec_name"), c.ffmpegName);
    EXPECT_EQ(Probe(file, "sample_rate"), "8000");
    EXPECT_EQ(Probe(file, "channels"), "1");
    const double duration = Probe(file, "duration").toDouble();
    EXPECT_NEAR(duration, seconds, double(c.blockSamples) / 8000.0 + 1e-3);

    const ToolResult decoded = RunTool("ffmpeg", {"-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-ar", "8000", path("out.raw")});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.out.toStdString();
    QFile raw(path("out.raw"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray pcm = raw.readAll();
    EXPECT_NEAR(pcm.size() / 16000.0, seconds, double(c.blockSamples) / 8000.0 + 1e-3);
    EXPECT_NEAR(DominantHz(MiddleHalf(pcm)), 1000, 25);
}

// The indexes are the ones CWave::SetFormat takes. The block lengths count samples, not bytes: a
// GSM block of 320 samples stands for 640 bytes of PCM.
INSTANTIATE_TEST_SUITE_P(Codecs, RealClientsTest,
                         ::testing::Values(EncodedCase{1, "gsm_ms", 320}, EncodedCase{2, "g723_1", 240},
                                           EncodedCase{3, "adpcm_ms", 500}, EncodedCase{4, "adpcm_ima_wav", 505},
                                           EncodedCase{5, "pcm_alaw", 1}, EncodedCase{6, "pcm_mulaw", 1}),
                         [](const auto& info) { return std::string(info.param.ffmpegName); });

// How long a recording is depends on when the stop lands, so the tone check must hold for any
// length: 9090 samples (18 IMA blocks) put a byte cut in the middle of a sample. The noise is
// what a lossy codec leaves; without it a pure tone's bytes repeat and hide a bad cut.
TEST(ToneAnalysis, TheMiddleHalfOfANoisyToneOfAnyLengthKeepsItsPitch)
{
    const auto tone = vl::wave::NullBackend::Tone(1000, 0.4);
    for (int samples : {9090, 9595, 8000}) {
        QByteArray pcm(samples * 2, Qt::Uninitialized);
        auto* s = reinterpret_cast<std::int16_t*>(pcm.data());
        tone(reinterpret_cast<std::uint8_t*>(s), std::size_t(pcm.size()), 0, vl::acm::WaveFormat::telephonePcm());
        std::uint32_t seed = 1;
        for (int i = 0; i < samples; ++i) {
            seed = seed * 1103515245u + 12345u;
            s[i] = std::int16_t(s[i] + int((seed >> 16) % 2048) - 1024);
        }
        const QByteArray middle = MiddleHalf(pcm);
        EXPECT_NEAR(middle.size() / 2, samples / 2, 1) << samples;
        EXPECT_NEAR(DominantHz(middle), 1000, 25) << samples;
    }
}

// Index 1 is GSM in the table above, but with compression off the file must be plain PCM: the flag
// decides, not the index. PCM has no blocks to round to, so the length has to agree within 1 ms.
TEST_F(AudioTest, UncompressedRecordingIsPcmToFfprobe)
{
    CWave wave;
    Listener l;
    ASSERT_TRUE(Record(wave, path("pcm.wav"), 1, false, 8000, l));
    EXPECT_EQ(Probe(path("pcm.wav"), "codec_name"), "pcm_s16le");
    EXPECT_NEAR(Probe(path("pcm.wav"), "duration").toDouble(), l.pcmBytes / 16000.0, 1e-3);
}

namespace {
struct ForeignCase {
    const char* name;
    QStringList command;   // {tool, args...}; %1 is the input tone file, %2 the output
};
class ForeignFilesTest : public AudioTest, public ::testing::WithParamInterface<ForeignCase> {};
}   // namespace

TEST_P(ForeignFilesTest, OurReaderPlaysThemWithTheRightLength)
{
    const ForeignCase c = GetParam();
    // 1.5 s of a 1 kHz tone as plain PCM, made by SoX.
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", path("tone.wav"), "synth", "1.5", "sine", "1000", "vol", "0.5"}).exitCode, 0);
    // mid(1) makes a copy without the tool's name, so filling in the paths leaves the shared test
    // parameter with its placeholders.
    QStringList args = c.command.mid(1);
    for (QString& a : args)
        a.replace("%1", path("tone.wav")).replace("%2", path("foreign.wav"));
    const ToolResult made = RunTool(c.command.first(), args);
    ASSERT_EQ(made.exitCode, 0) << made.out.toStdString();

    // The same file goes through both reading paths, block by block from disk and loaded as a
    // whole, each with a fresh CWave so that no state carries over.
    for (int mode : {WAVE_MODE_STREAM, WAVE_MODE_LOAD}) {
        CWave wave;
        const QByteArray played = PlayAll(wave, path("foreign.wav"), mode);
        ASSERT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
        // 12000 samples, up to one codec block (IMA 1017, GSM 320) short or padded.
        EXPECT_NEAR(played.size() / 2, 12000, 1100) << "mode " << mode;
        // Offsets are bytes: this skips the first 2000 samples (0.25 s) and measures the next 4000
        // (0.5 s), well inside the 1.5 s tone even if the file comes out one block short.
        EXPECT_NEAR(DominantHz(played.mid(4000, 8000)), 1000, 25) << "mode " << mode;
    }
}

// Both tools write the same five encodings, because their headers and block lengths need not
// agree. The names must stay unique within this list, as they tell the generated tests apart.
INSTANTIATE_TEST_SUITE_P(
    Writers, ForeignFilesTest,
    ::testing::Values(ForeignCase{"sox_pcm", {"sox", "%1", "%2"}},
                      ForeignCase{"sox_gsm", {"sox", "%1", "-e", "gsm-full-rate", "%2"}},
                      ForeignCase{"sox_alaw", {"sox", "%1", "-e", "a-law", "%2"}},
                      ForeignCase{"sox_mulaw", {"sox", "%1", "-e", "mu-law", "%2"}},
                      ForeignCase{"sox_ima", {"sox", "%1", "-e", "ima-adpcm", "%2"}},
                      ForeignCase{"ffmpeg_pcm", {"ffmpeg", "-v", "error", "-y", "-i", "%1", "%2"}},
                      ForeignCase{"ffmpeg_gsm", {"ffmpeg", "-v", "error", "-y", "-i", "%1", "-c:a", "libgsm_ms", "%2"}},
                      ForeignCase{"ffmpeg_alaw", {"ffmpeg", "-v", "error", "-y", "-i", "%1", "-c:a", "pcm_alaw", "%2"}},
                      ForeignCase{"ffmpeg_mulaw", {"ffmpeg", "-v", "error", "-y", "-i", "%1", "-c:a", "pcm_mulaw", "%2"}},
                      ForeignCase{"ffmpeg_ima", {"ffmpeg", "-v", "error", "-y", "-i", "%1", "-c:a", "adpcm_ima_wav", "%2"}}),
    [](const auto& info) { return std::string(info.param.name); });
