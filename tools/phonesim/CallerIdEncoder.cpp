#include "phonesim/CallerIdEncoder.h"

namespace phonesim {
namespace {

void AddParameter(std::vector<std::uint8_t>& m, std::uint8_t type, const std::string& value)
{
    m.push_back(type);
    // The length has one byte, so a value must stay within 255 characters.
    m.push_back(static_cast<std::uint8_t>(value.size()));
    m.insert(m.end(), value.begin(), value.end());
}

}   // namespace

std::vector<std::uint8_t> EncodeMdmf(const CallerId& id)
{
    std::vector<std::uint8_t> m{0x80, 0};
    if (!id.dateTime.empty())
        AddParameter(m, 0x01, id.dateTime);
    // A reason takes the place of the number; the two are not sent together.
    if (id.reason)
        AddParameter(m, 0x04, std::string(1, id.reason));
    else
        AddParameter(m, 0x02, id.number);
    if (!id.name.empty())
        AddParameter(m, 0x07, id.name);
    // Counts the parameters alone: the two leading bytes are subtracted and the checksum is not
    // there yet.
    m[1] = static_cast<std::uint8_t>(m.size() - 2);
    unsigned sum = 0;
    for (std::uint8_t b : m)
        sum += b;
    // Makes all bytes add up to 0 modulo 256: a sum of 0x1A3 gives 0x5D, and 0xA3 + 0x5D = 0x100.
    m.push_back(static_cast<std::uint8_t>(-static_cast<int>(sum) & 0xFF));
    return m;
}

std::vector<std::uint8_t> EncodeFskReport(const CallerId& id)
{
    std::vector<std::uint8_t> r{'T', static_cast<std::uint8_t>(id.type), '#'};
    const auto m = EncodeMdmf(id);
    r.insert(r.end(), m.begin(), m.end());
    return r;
}

std::vector<std::uint8_t> EncodeDtmfReport(const std::string& number, char type)
{
    std::vector<std::uint8_t> r{'T', static_cast<std::uint8_t>(type), '#', 'A'};
    r.insert(r.end(), number.begin(), number.end());
    r.push_back('C');
    return r;
}

}   // namespace phonesim
