// Fuzz entry over the wave file reader: any bytes give a header or a reason, and the block
// arithmetic that follows a header never divides by zero or overflows.
#include "audio/WaveFileReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vl::riff::MemorySource source(data, size);
    velmora::audio::WaveFileInfo info;
    std::string reason;
    if (!velmora::audio::ReadWaveHeader(source, &info, &reason))
        return reason.empty() ? __builtin_trap(), 0 : 0;
    if (info.dataOffset + info.dataSize > size)
        __builtin_trap();
    const std::uint32_t stream = velmora::audio::StreamBlockSize(info.format, info.dataSize);
    const std::uint32_t load = velmora::audio::LoadBlockSize(info.format, 1500, info.dataSize);
    volatile std::uint32_t samples = vl::acm::SamplesInBytes(info.format, stream) + vl::acm::SamplesInBytes(info.format, load);
    (void)samples;
    // Walk the data the way playing does, in blocks.
    std::uint8_t block[4096];
    std::uint64_t at = info.dataOffset;
    const std::uint64_t end = info.dataOffset + info.dataSize;
    const std::uint32_t step = stream == 0 ? 0 : (stream < sizeof block ? stream : sizeof block);
    for (int i = 0; step && at < end && i < 64; ++i)
        at += source.readAt(at, block, step < end - at ? step : std::size_t(end - at));
    return 0;
}
