#pragma once
// The compression manager: codec drivers with their formats, format suggestion and conversion
// streams between 16-bit PCM and the telephone codecs, on FFmpeg's libavcodec.
//
// Each stream owns its own codec context: streams are independent and may be used at the same
// time from different threads (one stream by one thread at a time).
#include "platform/WinTypes.h"
#include "platform/acm/WaveFormat.h"

#include <memory>
#include <string>
#include <vector>

namespace vl::acm {

using MMRESULT = UINT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;

// A driver: one codec family with the format tags it converts to and from PCM.
struct DriverInfo {
    UINT id = 0;             // 1-based, stable within the process
    std::string shortName;   // e.g. "MS-GSM 6.10"
    std::string longName;
    std::vector<std::uint16_t> formatTags;   // the compressed tags it lists (A-law and mu-law share one)
    bool canEncode = false;                  // TrueSpeech decodes only
};

// The installed drivers, in a fixed order; only those the codec library can serve.
std::vector<DriverInfo> EnumDrivers();
// The formats a driver lists: its PCM formats first, then its compressed ones. Empty for an
// unknown driver.
std::vector<WaveFormat> EnumFormats(UINT driverId);
// The largest format block the driver lists, in bytes (at least 18).
std::size_t MaxFormatSize(UINT driverId);
// The first driver that lists a format with this tag, 0 when none.
UINT FindDriver(std::uint16_t formatTag);
// The driver's first format with this tag (tag 1: its first PCM format).
bool GetFormat(UINT driverId, std::uint16_t formatTag, WaveFormat* out);
// A destination format of `tag` for the source (8 kHz mono PCM is the only source served).
MMRESULT FormatSuggest(const WaveFormat& source, std::uint16_t tag, WaveFormat* out);

// What one stream converts.
enum class SizeQuery { SourceToDest,
                       DestToSource };

class Stream {
public:
    // PCM -> codec (encode) or codec -> PCM (decode), both 8 kHz mono 16-bit on the PCM side.
    static MMRESULT Open(const WaveFormat& source, const WaveFormat& dest, std::unique_ptr<Stream>* out);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Bytes on the other side for `bytes` on this side, counted in whole codec blocks.
    DWORD Size(DWORD bytes, SizeQuery query) const;
    // Converts and appends the result to `out`. Input that does not fill a whole codec block
    // is kept for the next call. False on a codec error (the stream stays unusable).
    bool Convert(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& out);
    // Forgets input kept from earlier calls (a seek in a decoded file).
    void Reset();

    bool encoding() const;
    const WaveFormat& source() const;
    const WaveFormat& dest() const;

    struct Impl;

private:
    explicit Stream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}   // namespace vl::acm
