// The compression manager over FFmpeg: drivers and formats, sizes in whole blocks, and
// encode/decode round trips that keep a tone.
#include "platform/acm/Acm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vl::acm;

namespace {

// At 8000 samples a second a 1000 Hz tone repeats every 8 samples. The result is raw bytes, two
// per sample, because Convert takes and gives bytes.
std::vector<std::uint8_t> Tone(int samples, double hz)
{
    std::vector<std::uint8_t> pcm(std::size_t(samples) * 2);
    auto* s = reinterpret_cast<std::int16_t*>(pcm.data());
    for (int i = 0; i < samples; ++i)
        s[i] = std::int16_t(12000 * std::sin(2 * M_PI * hz * i / 8000.0));
    return pcm;
}

// Relative power of `hz` in the samples (Goertzel).
double Power(const std::vector<std::uint8_t>& pcm, double hz)
{
    const auto* s = reinterpret_cast<const std::int16_t*>(pcm.data());
    const std::size_t n = pcm.size() / 2;
    // The sample rate is fixed at 8000 here as in Tone. For 1000 Hz the angle per sample is 45
    // degrees, so k is about 1.414.
    const double k = 2 * std::cos(2 * M_PI * hz / 8000.0);
    double a = 0, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double c = s[i] + k * a - b;
        b = a;
        a = c;
    }
    // Dividing by n squared makes buffers of different length comparable. An empty buffer gives
    // 0/0, which is NaN, and the comparison in the round trip test then fails as it should.
    return (a * a + b * b - k * a * b) / double(n * n);
}

// What one codec must report: the size of a coded block in bytes and the mono samples it holds. As
// 16-bit PCM a block takes samplesPerBlock * 2 bytes.
struct CodecCase {
    std::uint16_t tag;
    std::uint16_t blockAlign;
    std::uint32_t samplesPerBlock;
};

class AcmCodecTest : public ::testing::TestWithParam<CodecCase> {};

}   // namespace

TEST(Acm, DriversListPcmFirstAndEveryTelephoneTag)
{
    const std::vector<std::uint16_t> tags = {WAVE_FORMAT_ADPCM, WAVE_FORMAT_IMA_ADPCM, WAVE_FORMAT_ALAW,
                                             WAVE_FORMAT_MULAW, WAVE_FORMAT_GSM610, WAVE_FORMAT_G723_1,
                                             WAVE_FORMAT_DSPGROUP_TRUESPEECH};
    for (std::uint16_t tag : tags) {
        const UINT driver = FindDriver(tag);
        ASSERT_NE(driver, 0u) << "tag " << tag;
        // PCM must come first even when asking a codec's own driver, since each driver converts
        // between PCM and its tags.
        const auto formats = EnumFormats(driver);
        ASSERT_FALSE(formats.empty());
        EXPECT_TRUE(formats.front().isPcm());
        // 18 bytes is a WAVEFORMATEX with its cbSize field and no extra data, the least a caller
        // must be ready to hold.
        EXPECT_GE(MaxFormatSize(driver), 18u);
        WaveFormat f;
        ASSERT_TRUE(GetFormat(driver, tag, &f));
        EXPECT_EQ(f.nSamplesPerSec, 8000u);
        EXPECT_EQ(f.nChannels, 1);
    }
    // Zero means no driver, so it can never be a driver's own number.
    EXPECT_EQ(FindDriver(0x1234), 0u);
    // A-law and mu-law come from one driver.
    EXPECT_EQ(FindDriver(WAVE_FORMAT_ALAW), FindDriver(WAVE_FORMAT_MULAW));
}

TEST(Acm, TrueSpeechDecodesOnly)
{
    WaveFormat ts;
    ASSERT_TRUE(GetFormat(FindDriver(WAVE_FORMAT_DSPGROUP_TRUESPEECH), WAVE_FORMAT_DSPGROUP_TRUESPEECH, &ts));
    std::unique_ptr<Stream> s;
    // The same pair of formats is refused as an encoder and accepted below as a decoder, so
    // support depends on direction.
    EXPECT_NE(Stream::Open(WaveFormat::telephonePcm(), ts, &s), MMSYSERR_NOERROR);
    EXPECT_EQ(Stream::Open(ts, WaveFormat::telephonePcm(), &s), MMSYSERR_NOERROR);
    // 32-byte blocks of 240 samples.
    EXPECT_EQ(s->Size(64, SizeQuery::SourceToDest), 960u);
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> silence(64, 0);
    // 64 bytes are two blocks, so 2 * 240 samples of 2 bytes make the 960 bytes that Size
    // foretold.
    EXPECT_TRUE(s->Convert(silence.data(), silence.size(), out));
    EXPECT_EQ(out.size(), 960u);
}

TEST(Acm, StreamsRefuseWhatTheyCannotConvert)
{
    WaveFormat gsm;
    ASSERT_EQ(FormatSuggest(WaveFormat::telephonePcm(), WAVE_FORMAT_GSM610, &gsm), MMSYSERR_NOERROR);
    std::unique_ptr<Stream> s;
    WaveFormat stereo = WaveFormat::telephonePcm();
    stereo.nChannels = 2;
    EXPECT_NE(Stream::Open(stereo, gsm, &s), MMSYSERR_NOERROR);
    WaveFormat badGsm = gsm;
    // Only the block size is wrong here; a GSM 6.10 block is 65 bytes, so the stream must check
    // more than the tag.
    badGsm.nBlockAlign = 64;
    EXPECT_NE(Stream::Open(WaveFormat::telephonePcm(), badGsm, &s), MMSYSERR_NOERROR);
    // PCM to PCM at the same rate is refused as well: a stream needs a codec on one side.
    EXPECT_NE(Stream::Open(WaveFormat::telephonePcm(), WaveFormat::telephonePcm(), &s), MMSYSERR_NOERROR);
    WaveFormat out;
    EXPECT_NE(FormatSuggest(stereo, WAVE_FORMAT_GSM610, &out), MMSYSERR_NOERROR);
}

TEST_P(AcmCodecTest, SizesAreWholeBlocksAndRoundTripKeepsTheTone)
{
    const CodecCase c = GetParam();
    WaveFormat codec;
    ASSERT_EQ(FormatSuggest(WaveFormat::telephonePcm(), c.tag, &codec), MMSYSERR_NOERROR);
    EXPECT_EQ(codec.nBlockAlign, c.blockAlign);
    std::unique_ptr<Stream> enc, dec;
    ASSERT_EQ(Stream::Open(WaveFormat::telephonePcm(), codec, &enc), MMSYSERR_NOERROR);
    ASSERT_EQ(Stream::Open(codec, WaveFormat::telephonePcm(), &dec), MMSYSERR_NOERROR);

    // Sizes round down. With GSM 6.10, 1500 bytes are 750 samples, which hold two blocks of 320:
    // 130 coded bytes, and 1280 bytes on the way back.
    const DWORD codecBytes = enc->Size(1500, SizeQuery::SourceToDest);
    const DWORD pcmBytes = enc->Size(codecBytes, SizeQuery::DestToSource);
    EXPECT_EQ(codecBytes % c.blockAlign, 0u);
    EXPECT_EQ(pcmBytes % (c.samplesPerBlock * 2), 0u);
    EXPECT_LE(pcmBytes, 1500u);

    // Fed in uneven pieces: the stream keeps what does not make a whole block.
    const auto pcm = Tone(8000, 1000);
    std::vector<std::uint8_t> coded;
    // 734 bytes are 367 samples, which is no multiple of the larger block sizes, so blocks
    // straddle the calls. Convert appends to coded, and the last piece is cut to the 586 bytes
    // that remain.
    for (std::size_t at = 0; at < pcm.size(); at += 734)
        ASSERT_TRUE(enc->Convert(pcm.data() + at, std::min<std::size_t>(734, pcm.size() - at), coded));
    // The division drops an unfinished last block. G.723.1 gets 33 blocks from 8000 samples and 80
    // samples stay in the stream.
    const std::size_t blocks = 8000 / c.samplesPerBlock;
    EXPECT_EQ(coded.size(), blocks * c.blockAlign);

    std::vector<std::uint8_t> decoded;
    ASSERT_TRUE(dec->Convert(coded.data(), coded.size(), decoded));
    EXPECT_EQ(decoded.size(), blocks * c.samplesPerBlock * 2);
    const double tone = Power(decoded, 1000);
    // Lossy codecs add noise and may shift the signal, so samples are not compared; the tone must
    // merely outweigh other frequencies twentyfold.
    for (double other : {400.0, 1700.0, 2600.0})
        EXPECT_GT(tone, 20 * Power(decoded, other)) << other << " Hz";
}

// Test names may hold only letters, digits and underscores, so the suffix is built from the tag
// number.
INSTANTIATE_TEST_SUITE_P(Codecs, AcmCodecTest,
                         ::testing::Values(CodecCase{WAVE_FORMAT_GSM610, 65, 320}, CodecCase{WAVE_FORMAT_G723_1, 24, 240},
                                           CodecCase{WAVE_FORMAT_ADPCM, 256, 500},
                                           CodecCase{WAVE_FORMAT_IMA_ADPCM, 256, 505},
                                           CodecCase{WAVE_FORMAT_ALAW, 1, 1}, CodecCase{WAVE_FORMAT_MULAW, 1, 1}),
                         [](const auto& info) { return "tag" + std::to_string(info.param.tag); });

TEST(Acm, EveryStreamHasItsOwnCodecState)
{
    // Two encoders fed different signals at once give what each alone gives.
    WaveFormat ima;
    ASSERT_EQ(FormatSuggest(WaveFormat::telephonePcm(), WAVE_FORMAT_IMA_ADPCM, &ima), MMSYSERR_NOERROR);
    std::unique_ptr<Stream> a, b, alone;
    ASSERT_EQ(Stream::Open(WaveFormat::telephonePcm(), ima, &a), MMSYSERR_NOERROR);
    ASSERT_EQ(Stream::Open(WaveFormat::telephonePcm(), ima, &b), MMSYSERR_NOERROR);
    ASSERT_EQ(Stream::Open(WaveFormat::telephonePcm(), ima, &alone), MMSYSERR_NOERROR);
    const auto x = Tone(4040, 700), y = Tone(4040, 1900);
    std::vector<std::uint8_t> outA, outB, outAlone;
    // 1010 bytes are 505 samples, exactly one IMA block, and 4040 samples make 8 such blocks, so
    // no piece is cut short. Alternating the calls means that any state shared by a and b would
    // show up in outA.
    for (std::size_t at = 0; at < x.size(); at += 1010) {
        ASSERT_TRUE(a->Convert(x.data() + at, 1010, outA));
        ASSERT_TRUE(b->Convert(y.data() + at, 1010, outB));
    }
    ASSERT_TRUE(alone->Convert(x.data(), x.size(), outAlone));
    EXPECT_EQ(outA, outAlone);
}
