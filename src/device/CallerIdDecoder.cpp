/*
 * Puts caller-ID messages together from report payloads and takes them apart into fields. FeedFsk
 * collects the parts in an FskAssembly owned by the caller until the length byte is satisfied;
 * VerifyChecksum and ParseMdmf then read the held bytes without changing them. ParseDtmf needs no
 * assembly, since its form is complete in one payload.
 */
#include "device/CallerIdDecoder.h"

#include <algorithm>
#include <cstring>

namespace cid {

// The type character is left as it was. Zeroing the buffer matters: FeedFsk reads message[1] even
// when only one byte has arrived, and ParseMdmf stops at a zero type.
void FskAssembly::clear()
{
    std::memset(message, 0, sizeof message);
    length = 0;
    pending = false;
    startTick = 0;
}

bool StartsCallerId(const std::uint8_t* d, std::size_t n)
{
    return d && n >= 3 && d[0] == 'T' && d[2] == '#';
}

FskStep FeedFsk(FskAssembly& a, const std::uint8_t* d, std::size_t n, std::uint32_t nowTick, bool* dropped)
{
    if (dropped)
        *dropped = false;
    // Unsigned subtraction gives the right age even when the tick counter has wrapped to 0 in
    // between.
    if (a.pending && nowTick - a.startTick > kFragmentTimeoutMs) {
        a.clear();
        if (dropped)
            *dropped = true;
    }
    const bool starts = StartsCallerId(d, n) && n >= 4 && d[3] == kMdmfCallerId;
    if (!starts && !a.pending)
        return StartsCallerId(d, n) ? FskStep::OtherType : FskStep::NotCallerId;

    if (!a.pending) {
        a.clear();
        a.type = static_cast<char>(d[1]);
        a.pending = true;
        a.startTick = nowTick;
        // The three bytes "T<type>#" are skipped, so message[0] is the message type and message[1]
        // the parameter length.
        a.length = std::min(n - 3, kMessageCapacity);
        std::memcpy(a.message, d + 3, a.length);
    } else {
        const std::size_t take = std::min(n, kMessageCapacity - a.length);
        if (take)
            std::memcpy(a.message + a.length, d, take);
        a.length += take;
    }
    // Whole means type, length, parameters and checksum: with a length byte of 10 that is 13
    // bytes, so 12 held bytes still wait.
    const std::size_t paramLength = a.message[1];
    if (a.length <= paramLength + 2)
        return FskStep::Waiting;
    a.pending = false;
    return FskStep::Complete;
}

bool VerifyChecksum(const std::uint8_t* msg, std::size_t held)
{
    if (held < 3)
        return false;
    // The checksum byte brings the sum to a multiple of 256: 0x80, 0x00, 0x80 add up to 0x100 and
    // pass.
    const std::size_t total = static_cast<std::size_t>(msg[1]) + 3;
    if (held < total)
        return false;
    unsigned sum = 0;
    for (std::size_t i = 0; i < total; ++i)
        sum += msg[i];
    return (sum & 0xFF) == 0;
}

Fields ParseMdmf(const std::uint8_t* msg, std::size_t held)
{
    Fields f;
    if (held < 2)
        return f;
    // The end leaves out the checksum. With a length byte of 5, one number parameter "123" fills
    // offsets 2 to 6 and the walk stops at 7.
    const std::size_t end = static_cast<std::size_t>(msg[1]) + 2;
    std::size_t pos = 2;
    while (pos < end && pos < held && msg[pos] != 0) {
        const std::uint8_t type = msg[pos];
        if (pos + 1 >= held)
            break;
        const std::size_t len = msg[pos + 1];
        const std::size_t value = pos + 2;
        if (value + len <= held) {
            const std::string text(reinterpret_cast<const char*>(msg + value), len);
            switch (type) {
            case 0x01:
                f.hasDateTime = true;
                f.dateTime = text;
                break;
            case 0x02:
                f.hasNumber = true;
                f.number = text;
                f.reason = 0;
                break;
            case 0x04:
                f.hasNumber = true;
                f.number.clear();
                // An empty reason becomes '?', because 0 would mean that a number was sent.
                f.reason = len ? static_cast<char>(msg[value]) : '?';
                break;
            case 0x07:
            case 0x08:
                f.hasName = true;
                f.name = text;
                break;
            default:
                break;
            }
        }
        pos = value + len;
    }
    return f;
}

bool ParseDtmf(const std::uint8_t* d, std::size_t n, char* type, std::string* number)
{
    if (!StartsCallerId(d, n) || n < 4 || d[3] != 'A')
        return false;
    *type = static_cast<char>(d[1]);
    // "T1#A5551234C" gives type '1' and number "5551234".
    number->clear();
    for (std::size_t i = 4; i < n; ++i)
        if (d[i] != 'C')
            number->push_back(static_cast<char>(d[i]));
    return true;
}

}   // namespace cid
