// The recording file: its layout, marks, survival of a crash, and a reader that refuses
// damaged headers with a reason.
#include "AudioFixture.h"
#include "audio/WaveFileReader.h"

#include <QFile>

using namespace audiotest;
using velmora::audio::ReadWaveHeader;
using velmora::audio::WaveFileInfo;

namespace {

// A file that can't be opened gives an empty array, so callers see the failure as a wrong size or
// a failed parse.
QByteArray ReadAll(const QString& p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads at a byte offset with no bounds check: at + 4 must not exceed the size, so tests assert
// the size or a successful parse first.
std::uint32_t U32(const QByteArray& b, int at) { return vl::acm::WaveFormat::get32(reinterpret_cast<const std::uint8_t*>(b.constData() + at)); }

// The non-const data() detaches a shared QByteArray, so patching a copy leaves the array it was
// copied from unchanged. The offset is not bounds-checked here either.
void Put32(QByteArray& b, int at, std::uint32_t v) { vl::acm::WaveFormat::put32(reinterpret_cast<std::uint8_t*>(b.data() + at), v); }

bool Parse(const QByteArray& bytes, WaveFileInfo* info, std::string* reason)
{
    vl::riff::MemorySource src(bytes.constData(), std::size_t(bytes.size()));
    return ReadWaveHeader(src, info, reason);
}

// A plain WAVE file: "fmt " of fmtBytes bytes, then "data".
QByteArray PlainWave(const vl::acm::WaveFormat& f, const QByteArray& data, int fmtBytes = 16)
{
    // toBytes() is called twice, but only the first result supplies the bytes; that temporary
    // lives until the end of the statement, after QByteArray has copied it.
    QByteArray fmt(reinterpret_cast<const char*>(f.toBytes().data()), qsizetype(f.toBytes().size()));
    // The default of 16 cuts off whatever follows the bits-per-sample field, including the
    // extra-size field.
    fmt.resize(fmtBytes);
    QByteArray b = "RIFF____WAVEfmt ____" + fmt + "data____" + data;
    // The four-character placeholders are filled in once the total is known. With a 16-byte "fmt "
    // and 320 data bytes the file has 364 bytes, so the RIFF size is 356, the data size sits at
    // offset 40 and the data starts at 44.
    Put32(b, 4, std::uint32_t(b.size() - 8));
    Put32(b, 16, std::uint32_t(fmtBytes));
    Put32(b, 24 + fmtBytes, std::uint32_t(data.size()));
    return b;
}

}   // namespace

class WaveFileFormatTest : public AudioTest {};

TEST_F(WaveFileFormatTest, UncompressedRecordingHasTheDocumentedLayout)
{
    CWave wave;
    ASSERT_TRUE(wave.SetFormat(1, 1500));
    wave.m_Writer.m_strFileName = path("a.wav");
    ASSERT_TRUE(wave.m_Writer.Open(&wave));
    const QByteArray pcm(3000, '\x11');
    // Two writes of unequal length show that the sizes in the header are running totals, not the
    // size of the last write.
    ASSERT_TRUE(wave.m_Writer.Write(&wave, reinterpret_cast<const BYTE*>(pcm.constData()), 1000));
    ASSERT_TRUE(wave.m_Writer.Write(&wave, reinterpret_cast<const BYTE*>(pcm.constData()), 2000));
    ASSERT_TRUE(wave.m_Writer.Close(&wave));
    const QByteArray f = ReadAll(path("a.wav"));
    // Fatal on a mismatch, because the reads below use fixed offsets up to 84. The RIFF size
    // leaves out its own first 8 bytes, hence 84 - 8 = 76 on top of the data.
    ASSERT_EQ(f.size(), 3000 + 84);
    EXPECT_EQ(f.left(4), "RIFF");
    EXPECT_EQ(U32(f, 4), 3000u + 76);
    EXPECT_EQ(f.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(f, 16), 28u);
    EXPECT_EQ(f.mid(48, 4), "fact");
    EXPECT_EQ(U32(f, 52), 4u);
    EXPECT_EQ(U32(f, 56), 0u);   // always 0
    EXPECT_EQ(f.mid(60, 4), "info");
    EXPECT_EQ(U32(f, 68), 0u);
    EXPECT_EQ(U32(f, 72), 0u);
    EXPECT_EQ(f.mid(76, 4), "data");
    EXPECT_EQ(U32(f, 80), 3000u);

    CWave reader;
    ASSERT_TRUE(reader.Open(path("a.wav"), 0));
    DWORD s = 1, e = 1;
    // The "info" chunk is present here, but two zero marks count as no marks.
    EXPECT_FALSE(reader.GetMarks(&s, &e));
    EXPECT_EQ(reader.m_nDataSize, 3000u);
    EXPECT_EQ(reader.m_nBlockSize, 1600u);   // a tenth of a second of 8 kHz 16-bit
}

TEST_F(WaveFileFormatTest, MarksAreWrittenOnCloseAndReadBack)
{
    CWave wave;
    wave.SetFormat(5, 1500);
    wave.m_Writer.m_strFileName = path("m.wav");
    // The same value gives GSM 6.10 after SetFormat(1, ...) further down; the codec follows from
    // the format index passed to SetFormat.
    wave.m_Writer.m_bCompress = 1;   // A-law
    ASSERT_TRUE(wave.m_Writer.Open(&wave));
    EXPECT_TRUE(wave.m_Writer.m_bEncoding);
    const QByteArray pcm(1500, '\0');
    wave.m_Writer.Write(&wave, reinterpret_cast<const BYTE*>(pcm.constData()), 1500);
    wave.m_Writer.MarkStart();
    wave.m_Writer.Write(&wave, reinterpret_cast<const BYTE*>(pcm.constData()), 1500);
    // No MarkEnd: the end mark is the byte count at close.
    wave.m_Writer.Write(&wave, reinterpret_cast<const BYTE*>(pcm.constData()), 1500);
    ASSERT_TRUE(wave.m_Writer.Close(&wave));
    CWave reader;
    ASSERT_TRUE(reader.Open(path("m.wav"), 0));
    DWORD s = 0, e = 0;
    EXPECT_TRUE(reader.GetMarks(&s, &e));
    // Marks count encoded bytes, not PCM bytes: 1500 bytes of 16-bit PCM are 750 samples, and
    // A-law stores one byte for each. The end mark is three such writes, 2250.
    EXPECT_EQ(s, 750u);
    EXPECT_EQ(e, 2250u);
    EXPECT_EQ(reader.m_pwfxSource.wFormatTag, vl::acm::WAVE_FORMAT_ALAW);
}

TEST_F(WaveFileFormatTest, InfoIsOptionalAndACreatorTextIsNoMark)
{
    const vl::acm::WaveFormat pcm = vl::acm::WaveFormat::telephonePcm();
    QByteArray plain = PlainWave(pcm, QByteArray(320, 'x'));
    WaveFileInfo info;
    std::string reason;
    ASSERT_TRUE(Parse(plain, &info, &reason)) << reason;   // 16-byte "fmt " (no extra size)
    EXPECT_EQ(info.dataSize, 320u);
    // 12 bytes of RIFF header, 8 + 16 of "fmt " and 8 of "data" header make 44.
    EXPECT_EQ(info.dataOffset, 44u);

    QByteArray creator = plain;
    // Offset 36 is just after the 16-byte "fmt ". The length is passed explicitly because the
    // literal holds zero bytes. This chunk has 12 bytes of content, where a pair of marks has 8,
    // and its text must not be taken for marks.
    creator.insert(36, QByteArray("info\x0c\0\0\0Creator:abcd", 20));
    Put32(creator, 4, std::uint32_t(creator.size() - 8));
    ASSERT_TRUE(Parse(creator, &info, &reason)) << reason;
    EXPECT_EQ(info.markStart, 0u);
    EXPECT_EQ(info.markEnd, 0u);

    // A start mark with a 0 end mark opens, but GetMarks says no.
    QByteArray half = plain;
    half.insert(36, QByteArray("info\x08\0\0\0\x10\0\0\0\0\0\0\0", 16));
    Put32(half, 4, std::uint32_t(half.size() - 8));
    QFile f(path("half.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(half);
    f.close();
    CWave w;
    ASSERT_TRUE(w.Open(path("half.wav"), 0));
    DWORD s = 0, e = 0;
    EXPECT_FALSE(w.GetMarks(&s, &e));
    // GetMarks fills in the start mark even when it returns false, so callers must go by the
    // return value and not by the numbers.
    EXPECT_EQ(s, 16u);
}

TEST_F(WaveFileFormatTest, AnUnfinishedRecordingIsReadWithItsRealLength)
{
    CWave wave;
    wave.SetFormat(1, 1500);
    wave.m_Writer.m_strFileName = path("crash.wav");
    wave.m_Writer.m_bCompress = 1;   // GSM 6.10
    ASSERT_TRUE(wave.m_Writer.Open(&wave));
    // 5120 bytes are 2560 samples. GSM 6.10 packs 320 samples into a 65-byte block, so exactly 8
    // blocks are due and no partial block is left waiting in the encoder.
    const QByteArray pcm(1280 * 4, '\0');
    ASSERT_TRUE(wave.m_Writer.Write(&wave, reinterpret_cast<const BYTE*>(pcm.constData()), DWORD(pcm.size())));
    // The program "crashes" here: the file on disk already has sizes that cover the data.
    QByteArray onDisk = ReadAll(path("crash.wav"));
    WaveFileInfo info;
    std::string reason;
    ASSERT_TRUE(Parse(onDisk, &info, &reason)) << reason;
    EXPECT_EQ(info.dataSize, 8u * 65);
    // The sizes matched the data without repair, so Write itself brings the header up to date and
    // does not leave that to Close.
    EXPECT_FALSE(info.sizesRepaired);
    EXPECT_EQ(U32(onDisk, 4), std::uint32_t(onDisk.size() - 8));

    // Sizes of 0 (the crash came before any update) or short: the data runs to the end of file.
    const int dataSizeAt = int(info.dataOffset) - 4;
    QByteArray zero = onDisk;
    Put32(zero, 4, 0);
    Put32(zero, dataSizeAt, 0);
    ASSERT_TRUE(Parse(zero, &info, &reason)) << reason;
    EXPECT_EQ(info.dataSize, 8u * 65);
    EXPECT_TRUE(info.sizesRepaired);
    QByteArray shortSizes = onDisk;
    // Both sizes are lowered by the same two blocks, 130 bytes, so they agree with each other and
    // only the real file length shows that data is missing from the count.
    Put32(shortSizes, 4, U32(onDisk, 4) - 130);
    Put32(shortSizes, dataSizeAt, 6 * 65);
    ASSERT_TRUE(Parse(shortSizes, &info, &reason)) << reason;
    EXPECT_EQ(info.dataSize, 8u * 65);
    // The writer stays open until here, so everything above worked on what a crash would have left
    // on disk.
    wave.m_Writer.Close(&wave);
}

TEST_F(WaveFileFormatTest, DamagedHeadersGiveAReasonNeverACrash)
{
    const vl::acm::WaveFormat pcm = vl::acm::WaveFormat::telephonePcm();
    const QByteArray good = PlainWave(pcm, QByteArray(320, 'x'));
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    // Offsets follow PlainWave: channels at 22, bytes per second at 28, block align at 32, bits at
    // 34, data size at 40. Sizes that are too large are refused, whereas sizes that are too small
    // are repaired. Cases that change the file's length mostly correct the RIFF size too, so that
    // the intended damage is what gets refused: "no data" keeps 36 bytes and writes 28.
    const Case cases[] = {
        {"block align 0", [](QByteArray& b) { b[32] = 0; b[33] = 0; }},
        {"0 bytes per second", [](QByteArray& b) { Put32(b, 28, 0); }},
        {"0 channels", [](QByteArray& b) { b[22] = 0; }},
        {"0 bits PCM", [](QByteArray& b) { b[34] = 0; }},
        {"fmt past the end", [](QByteArray& b) { Put32(b, 16, 100000); }},
        {"fmt too short", [](QByteArray& b) { Put32(b, 16, 12); }},
        {"data past the end", [](QByteArray& b) { Put32(b, 40, 100000); }},
        {"RIFF past the end", [](QByteArray& b) { Put32(b, 4, 100000); }},
        {"extra size past fmt", [](QByteArray& b) { Put32(b, 16, 18); b.insert(36, "\xff\x7f", 2); Put32(b, 4, std::uint32_t(b.size() - 8)); }},
        {"no data", [](QByteArray& b) { b.truncate(36); Put32(b, 4, 28); }},
        {"not WAVE", [](QByteArray& b) { b[8] = 'X'; }},
        {"truncated header", [](QByteArray& b) { b.truncate(10); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so damage does not add up.
        QByteArray b = good;
        c.damage(b);
        WaveFileInfo info;
        std::string reason;
        EXPECT_FALSE(Parse(b, &info, &reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
    }
    // Through CWave::Open the reason comes with the usual message.
    QByteArray bad = good;
    Put32(bad, 28, 0);
    QFile f(path("bad.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bad);
    f.close();
    CWave w;
    EXPECT_FALSE(w.Open(path("bad.wav"), 0));
    // Fatal, because last() must not be called on an empty list.
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains("The unknown type of wave file detected."));
    EXPECT_FALSE(w.Open(path("missing.wav"), 0));
    EXPECT_TRUE(messages.last().contains("The file does not exist or the different process in use."));
}

TEST_F(WaveFileFormatTest, StreamingBlockSizesFollowTheFormat)
{
    vl::acm::WaveFormat gsm;
    ASSERT_EQ(vl::acm::FormatSuggest(vl::acm::WaveFormat::telephonePcm(), vl::acm::WAVE_FORMAT_GSM610, &gsm), 0u);
    // GSM 6.10 runs at 1625 bytes per second; a tenth is 162, rounded down to two whole blocks of
    // 65.
    EXPECT_EQ(velmora::audio::StreamBlockSize(gsm, 100000), 130u);
    EXPECT_EQ(velmora::audio::StreamBlockSize(vl::acm::WaveFormat::telephonePcm(), 100000), 1600u);
    // The block never exceeds the data: 1600 is cut to the 1000 bytes there are.
    EXPECT_EQ(velmora::audio::StreamBlockSize(vl::acm::WaveFormat::telephonePcm(), 1000), 1000u);
    vl::acm::WaveFormat slow = gsm;
    slow.nAvgBytesPerSec = 100;   // under a block a tenth of a second: still whole blocks
    EXPECT_EQ(velmora::audio::StreamBlockSize(slow, 100000), 65u);
    // The second argument is in bytes: 1000 holds 15 whole blocks, 975. Less than one block is
    // raised to 65, and 0 means the whole data in one piece.
    EXPECT_EQ(velmora::audio::LoadBlockSize(gsm, 1000, 5000), 975u);
    EXPECT_EQ(velmora::audio::LoadBlockSize(gsm, 10, 5000), 65u);
    EXPECT_EQ(velmora::audio::LoadBlockSize(gsm, 0, 5000), 5000u);
}
