#pragma once
// The wire between the telephone link and the simulated telephone (a Unix stream socket).
// Every frame: kind (1 byte), channel (1 byte), payload length (2 bytes, little endian), payload.
// Kinds below 0x20 are the control side; 0x20 to 0x3F belong to the sound side, one channel per
// audio stream. A reader skips frames of kinds it does not know by their length, so either side
// may grow new kinds. Plain C++ without Qt, so the parsers can be fuzzed on their own.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl::phonewire {

constexpr std::uint8_t kProtocolVersion = 1;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kMaxPayload = 0xFFFF;

enum Kind : std::uint8_t {
    Hello = 0x01,     // link -> telephone: [protocol version]
    Welcome = 0x02,   // telephone -> link: [protocol version][1 attached / 0 not attached]
    Command = 0x10,   // link -> telephone: one command frame [kind][count][payload]
    Report = 0x11,    // telephone -> link: one report record [event][length][payload]
    // Sound side (kept for the audio streams): open/close a stream, its sample blocks.
    AudioOpen = 0x20,
    AudioData = 0x21,
    AudioClose = 0x22,
};

struct Frame {
    std::uint8_t kind = 0;
    std::uint8_t channel = 0;
    std::vector<std::uint8_t> payload;
};

// Appends one encoded frame to out; false (nothing appended) when the payload is too long.
bool Encode(std::uint8_t kind, std::uint8_t channel, const std::uint8_t* payload, std::size_t size,
            std::vector<std::uint8_t>& out);

// Collects bytes as they come and cuts them into frames.
class FrameReader {
public:
    void feed(const std::uint8_t* data, std::size_t size);
    // Takes the next whole frame; false when more bytes are needed.
    bool next(Frame& frame);
    std::size_t buffered() const { return m_buffer.size() - m_pos; }

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;
};

// A report record as it travels: [event][length][payload], exactly 2 + length bytes.
bool IsValidReportRecord(const std::uint8_t* record, std::size_t size);

}   // namespace vl::phonewire
