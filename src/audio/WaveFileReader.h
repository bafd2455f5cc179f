#pragma once
// Reads the header of a RIFF WAVE file: "fmt " of any size and tag, the recording's "info"
// marks and where "data" lies. Every size is checked against the file, so a damaged or hostile
// file gives a reason, never a crash. Depends on platform/riff and the format block only
// (the fuzz target builds it with those alone).
#include "platform/acm/WaveFormat.h"
#include "platform/riff/Riff.h"

#include <cstdint>
#include <string>

namespace velmora::audio {

struct WaveFileInfo {
    vl::acm::WaveFormat format;
    std::uint64_t dataOffset = 0;   // file offset of the first data byte
    std::uint32_t dataSize = 0;     // bytes of data (the real length when the header's is 0 or short)
    std::uint32_t markStart = 0;
    std::uint32_t markEnd = 0;
    bool sizesRepaired = false;   // the header's sizes were 0 or short (an unfinished recording)
};

// False with a short reason (English, for the message) when the file cannot be played.
bool ReadWaveHeader(const vl::riff::Source& source, WaveFileInfo* info, std::string* reason);

// Bytes per streaming block: a tenth of a second, whole blocks of the format, at most the data.
std::uint32_t StreamBlockSize(const vl::acm::WaveFormat& format, std::uint32_t dataSize);
// Bytes per loaded block for a requested size (0: the whole data), whole blocks of the format.
std::uint32_t LoadBlockSize(const vl::acm::WaveFormat& format, std::uint32_t requested, std::uint32_t dataSize);

}   // namespace velmora::audio
