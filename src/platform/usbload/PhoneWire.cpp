/*
 * Encodes frames for the telephone socket and cuts a byte stream back into them. Bytes enter
 * through feed() in pieces of any size, and next() is then called until it returns false; m_pos
 * marks how far the buffer is consumed.
 */
#include "platform/usbload/PhoneWire.h"

#include <cstring>

namespace vl::phonewire {

bool Encode(std::uint8_t kind, std::uint8_t channel, const std::uint8_t* payload, std::size_t size,
            std::vector<std::uint8_t>& out)
{
    if (size > kMaxPayload)
        return false;
    out.push_back(kind);
    out.push_back(channel);
    out.push_back(static_cast<std::uint8_t>(size & 0xFF));
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    if (size)
        out.insert(out.end(), payload, payload + size);
    return true;
}

void FrameReader::feed(const std::uint8_t* data, std::size_t size)
{
    // With every byte consumed, the buffer restarts at zero without moving any data.
    if (m_pos > 0 && m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    if (size)
        m_buffer.insert(m_buffer.end(), data, data + size);
}

bool FrameReader::next(Frame& frame)
{
    const std::size_t avail = m_buffer.size() - m_pos;
    if (avail < kHeaderSize)
        return false;
    const std::uint8_t* h = m_buffer.data() + m_pos;
    // Low byte first: 0x2C 0x01 is 300, so the frame needs 304 bytes; with fewer, nothing is
    // consumed.
    const std::size_t length = static_cast<std::size_t>(h[2]) | (static_cast<std::size_t>(h[3]) << 8);
    if (avail < kHeaderSize + length)
        return false;
    frame.kind = h[0];
    frame.channel = h[1];
    frame.payload.assign(h + kHeaderSize, h + kHeaderSize + length);
    m_pos += kHeaderSize + length;
    // Keep the buffer from growing without bound on a long-lived connection.
    if (m_pos > 65536 && m_pos * 2 > m_buffer.size()) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
    return true;
}

bool IsValidReportRecord(const std::uint8_t* record, std::size_t size)
{
    // A length byte of 3 needs a size of 5. Null and sizes below 2 are refused before record[1] is
    // read.
    return record && size >= 2 && size == 2u + record[1];
}

}   // namespace vl::phonewire
