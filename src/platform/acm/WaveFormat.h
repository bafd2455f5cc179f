#pragma once
// A wave format block as RIFF files and the sound devices carry it: the 18-byte header
// (tag, channels, rate, bytes per second, block align, bits, extra size) and its extra bytes.
// Header-only and free of Qt, so the file reader builds with very few sources.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vl::acm {

constexpr std::uint16_t WAVE_FORMAT_PCM = 0x0001;
constexpr std::uint16_t WAVE_FORMAT_ADPCM = 0x0002;
constexpr std::uint16_t WAVE_FORMAT_ALAW = 0x0006;
constexpr std::uint16_t WAVE_FORMAT_MULAW = 0x0007;
constexpr std::uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;
constexpr std::uint16_t WAVE_FORMAT_DSPGROUP_TRUESPEECH = 0x0022;
constexpr std::uint16_t WAVE_FORMAT_GSM610 = 0x0031;
constexpr std::uint16_t WAVE_FORMAT_G723_1 = 0x0042;

struct WaveFormat {
    static constexpr std::size_t kHeaderSize = 18;

    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::vector<std::uint8_t> extra;   // cbSize = extra.size()

    std::uint16_t cbSize() const { return static_cast<std::uint16_t>(extra.size()); }
    std::size_t byteSize() const { return kHeaderSize + extra.size(); }
    bool isPcm() const { return wFormatTag == WAVE_FORMAT_PCM; }
    // The first extra word: samples per block of most compressed formats, 0 when absent.
    std::uint16_t extraWord() const { return extra.size() >= 2 ? std::uint16_t(extra[0] | (extra[1] << 8)) : 0; }

    // The block as stored: header and extra bytes, little-endian.
    std::vector<std::uint8_t> toBytes() const
    {
        std::vector<std::uint8_t> b(byteSize());
        put16(&b[0], wFormatTag);
        put16(&b[2], nChannels);
        put32(&b[4], nSamplesPerSec);
        put32(&b[8], nAvgBytesPerSec);
        put16(&b[12], nBlockAlign);
        put16(&b[14], wBitsPerSample);
        put16(&b[16], cbSize());
        if (!extra.empty())
            std::memcpy(&b[18], extra.data(), extra.size());
        return b;
    }

    // Reads a block of n bytes: 16 bytes (the plain PCM form, no extra size) or more. An extra
    // size larger than the bytes that follow is refused. False when the block is too short.
    static bool fromBytes(const std::uint8_t* p, std::size_t n, WaveFormat* out)
    {
        if (n < 16)
            return false;
        WaveFormat f;
        f.wFormatTag = get16(p);
        f.nChannels = get16(p + 2);
        f.nSamplesPerSec = get32(p + 4);
        f.nAvgBytesPerSec = get32(p + 8);
        f.nBlockAlign = get16(p + 12);
        f.wBitsPerSample = get16(p + 14);
        if (n >= kHeaderSize) {
            const std::size_t cb = get16(p + 16);
            if (cb > n - kHeaderSize)
                return false;
            f.extra.assign(p + kHeaderSize, p + kHeaderSize + cb);
        }
        *out = std::move(f);
        return true;
    }

    // 8 kHz, 16-bit, mono PCM.
    static WaveFormat telephonePcm()
    {
        WaveFormat f;
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 1;
        f.nSamplesPerSec = 8000;
        f.nAvgBytesPerSec = 16000;
        f.nBlockAlign = 2;
        f.wBitsPerSample = 16;
        return f;
    }

    bool operator==(const WaveFormat&) const = default;

    static std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
    static std::uint32_t get32(const std::uint8_t* p)
    {
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
            (std::uint32_t(p[3]) << 24);
    }
    static void put16(std::uint8_t* p, std::uint16_t v)
    {
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
    }
    static void put32(std::uint8_t* p, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = std::uint8_t(v >> (8 * i));
    }
};

// Samples that `bytes` of data in this format hold: bytes x 8 / bits for PCM-like formats;
// whole blocks x samples per block for compressed ones (G.723.1 has 240 per 24-byte frame).
// Never divides by zero: an unusable format gives 0.
inline std::uint32_t SamplesInBytes(const WaveFormat& f, std::uint32_t bytes)
{
    if (f.wBitsPerSample != 0 && f.wFormatTag != WAVE_FORMAT_G723_1) {
        const std::uint32_t perFrame = std::uint32_t(f.wBitsPerSample) * (f.nChannels ? f.nChannels : 1);
        return std::uint32_t(std::uint64_t(bytes) * 8 / perFrame);
    }
    if (f.nBlockAlign == 0)
        return 0;
    std::uint32_t perBlock = f.extraWord();
    if (f.wFormatTag == WAVE_FORMAT_G723_1)
        perBlock = 240;
    return std::uint32_t(std::uint64_t(bytes / f.nBlockAlign) * perBlock);
}

}   // namespace vl::acm
