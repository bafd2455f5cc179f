/*
 * Walks the chunks of a RIFF file, "fmt ", then "info", then "data", and checks their sizes
 * against the real file length, so a header that claims too much is refused. Sizes that are 0 or
 * too short are replaced by what the file really holds. The format and data size found this way
 * are what the two block-size helpers work on: they turn them into a read size that does not split
 * a format block.
 */
#include "audio/WaveFileReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora::audio {
namespace {

using vl::riff::MakeFourCC;
constexpr vl::riff::FourCC kWave = MakeFourCC('W', 'A', 'V', 'E');
constexpr vl::riff::FourCC kFmt = MakeFourCC('f', 'm', 't', ' ');
constexpr vl::riff::FourCC kInfo = MakeFourCC('i', 'n', 'f', 'o');
constexpr vl::riff::FourCC kData = MakeFourCC('d', 'a', 't', 'a');
// The 18 bytes are the fixed part of a format block including its extra-size field; the limit
// bounds the allocation below.
constexpr std::uint32_t kMaxFormatBytes = 0x10000 + 18;   // a format block's extra size is 16-bit

// Gives the checks a one-line exit; a caller that wants no text passes a null reason.
bool Fail(std::string* reason, const char* text)
{
    if (reason)
        *reason = text;
    return false;
}

}   // namespace

bool ReadWaveHeader(const vl::riff::Source& source, WaveFileInfo* info, std::string* reason)
{
    const vl::riff::Reader reader(source);
    const std::uint64_t fileSize = source.size();
    vl::riff::Chunk riff;
    if (!reader.FindRiff(kWave, &riff))
        return Fail(reason, "not a RIFF WAVE file");

    // The RIFF size of an unfinished recording is 0 or short: the file's real end counts then.
    std::uint64_t end = riff.dataOffset + riff.size;
    // With a file of 1044 bytes, a RIFF end of 1045 passes as the missing pad byte, 1046 is
    // refused, and 1000 marks the header as repaired.
    bool repaired = false;
    // One byte over is a final pad byte that its writer counted but left out.
    if (end > fileSize + 1)
        return Fail(reason, "the RIFF size runs past the end of the file");
    if (riff.size == 0 || end < fileSize)
        repaired = true;
    // From here on the bounds are real bytes, so chunks beyond a RIFF size that was left short are
    // still found.
    end = fileSize;

    vl::riff::Chunk fmt;
    if (!reader.FindChunk(kFmt, riff.dataOffset, end, &fmt))
        return Fail(reason, "no \"fmt \" chunk");
    if (fmt.size > end - fmt.dataOffset)
        return Fail(reason, "the \"fmt \" chunk runs past the end of the file");
    // 16 bytes is the plain PCM format block, which has no extra-size field.
    if (fmt.size < 16)
        return Fail(reason, "the \"fmt \" chunk is shorter than a format block");
    if (fmt.size > kMaxFormatBytes)
        return Fail(reason, "the \"fmt \" chunk is too large");
    std::vector<std::uint8_t> bytes(fmt.size);
    if (source.readAt(fmt.dataOffset, bytes.data(), bytes.size()) != bytes.size())
        return Fail(reason, "the \"fmt \" chunk cannot be read");
    vl::acm::WaveFormat format;
    if (!vl::acm::WaveFormat::fromBytes(bytes.data(), bytes.size(), &format))
        return Fail(reason, "the format block's extra size runs past its chunk");
    if (format.nChannels == 0)
        return Fail(reason, "the format has no channels");
    if (format.nSamplesPerSec == 0)
        return Fail(reason, "the format has a sample rate of 0");
    // The block align is a divisor further down and in the block-size helpers, so 0 must not get
    // past this point.
    if (format.nBlockAlign == 0)
        return Fail(reason, "the format has a block align of 0");
    if (format.nAvgBytesPerSec == 0)
        return Fail(reason, "the format has 0 bytes per second");
    if (format.isPcm() && format.wBitsPerSample == 0)
        return Fail(reason, "the PCM format has 0 bits per sample");

    // "info" with the marks (a "Creator:" text is not ours); without it "data" is looked for
    // after "fmt ".
    std::uint32_t markStart = 0, markEnd = 0;
    std::uint64_t dataFrom = vl::riff::Reader::Next(fmt);
    vl::riff::Chunk infoChunk;
    if (reader.FindChunk(kInfo, dataFrom, end, &infoChunk)) {
        if (infoChunk.size > end - infoChunk.dataOffset)
            return Fail(reason, "the \"info\" chunk runs past the end of the file");
        std::uint8_t marks[8];
        if (infoChunk.size >= 8 && source.readAt(infoChunk.dataOffset, marks, 8) == 8 &&
            std::memcmp(marks, "Creator:", 8) != 0) {
            markStart = vl::acm::WaveFormat::get32(marks);
            markEnd = vl::acm::WaveFormat::get32(marks + 4);
        }
        // The search for "data" normally starts after "info"; the second FindChunk below covers a
        // file whose "data" comes before it.
        dataFrom = vl::riff::Reader::Next(infoChunk);
    }
    vl::riff::Chunk data;
    if (!reader.FindChunk(kData, dataFrom, end, &data) &&
        !reader.FindChunk(kData, vl::riff::Reader::Next(fmt), end, &data))
        return Fail(reason, "no \"data\" chunk");
    const std::uint64_t room = end - data.dataOffset;
    std::uint64_t dataSize = data.size;
    if (dataSize > room)
        return Fail(reason, "the \"data\" chunk runs past the end of the file");
    // A recording cut short by a crash: its data runs to the end of the file.
    const bool dataIsLast = data.dataOffset + data.size + (data.size & 1) >= riff.dataOffset + riff.size;
    // Example: data at 80 with size 4000, RIFF end 4080, file length 4085. The RIFF size is short
    // and the data is last, so the size becomes 4005, and a block align of 2 trims it to 4004. If
    // another chunk follows the data inside the RIFF size, the header's size stands, so that chunk
    // is not played as sound.
    if (data.size == 0 || (repaired && dataIsLast && dataSize < room)) {
        dataSize = room;
        repaired = true;
    }
    // The result field has 32 bits. Capping before the trim keeps a repaired size a multiple of
    // the block align.
    dataSize = std::min<std::uint64_t>(dataSize, 0xFFFFFFFFu);
    if (repaired)
        dataSize -= dataSize % format.nBlockAlign;

    // The result is first touched here, so a failed call leaves the caller's structure as it was.
    info->format = std::move(format);
    info->dataOffset = data.dataOffset;
    info->dataSize = std::uint32_t(dataSize);
    info->markStart = markStart;
    info->markEnd = markEnd;
    info->sizesRepaired = repaired;
    return true;
}

// PCM at 8000 Hz with block align 2 gives 16000 bytes a second and blocks of 1600. A compressed
// format with 1625 bytes a second and block align 65 gives 162, cut to 130. The product is taken
// in 64 bits because it can exceed 32. The final cap means data shorter than a block is returned
// as is, and empty data gives 0.
std::uint32_t StreamBlockSize(const vl::acm::WaveFormat& f, std::uint32_t dataSize)
{
    if (f.nBlockAlign == 0)
        return 0;
    const std::uint64_t perSecond = f.isPcm() ? std::uint64_t(f.nSamplesPerSec) * f.nBlockAlign
                                              : f.nAvgBytesPerSec - f.nAvgBytesPerSec % f.nBlockAlign;
    std::uint64_t block = perSecond / 10;
    block -= block % f.nBlockAlign;
    if (block == 0)
        block = f.nBlockAlign;   // a very slow format still moves a whole block at a time
    return std::uint32_t(std::min<std::uint64_t>(block, dataSize));
}

// With block align 65, a request of 1000 becomes 975 and a request of 40 becomes 65. Unlike the
// streaming size, a nonzero request is not capped to the data size.
std::uint32_t LoadBlockSize(const vl::acm::WaveFormat& f, std::uint32_t requested, std::uint32_t dataSize)
{
    if (f.nBlockAlign == 0)
        return 0;
    if (requested == 0)
        return dataSize;
    std::uint32_t block = requested - requested % f.nBlockAlign;
    if (block == 0)
        block = f.nBlockAlign;
    return block;
}

}   // namespace velmora::audio
