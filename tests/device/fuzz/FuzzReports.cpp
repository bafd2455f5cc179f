// libFuzzer entry over what the telephone sends: the socket frames, the report records the
// callback gets, and the two caller-ID forms. The first byte picks the target.
#include "device/CallerIdDecoder.h"
#include "device/ReportRecord.h"
#include "platform/usbload/PhoneWire.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void Record(const std::uint8_t* d, std::size_t n)
{
    // As the library hands it over: a whole 257-byte record, zero past the payload.
    std::uint8_t whole[257] = {};
    std::memcpy(whole, d, n < sizeof whole ? n : sizeof whole);
    report::Record r;
    if (!report::ReadRecord(whole, sizeof whole, &r))
        return;
    if (!report::ReadRecord(d, n, &r))   // and as it came off the wire
        return;
    switch (r.event) {
    case 1:
    case 2:
    case 6:
        (void)report::PayloadText(r.payload, r.length);
        break;
    case 3: {
        report::Query q;
        (void)report::ReadQuery(r.payload, r.length, true, report::kStatusLong, &q);
        (void)report::ReadQuery(r.payload, r.length, false, report::kStatusShort, &q);
        (void)report::ReadQuery(r.payload, r.length, false, report::kStatusLong, &q);
        break;
    }
    default:
        break;
    }
}

// Reports of one caller ID: each part is [length][bytes], [tick step] between parts.
void Fsk(const std::uint8_t* d, std::size_t n)
{
    static cid::FskAssembly a;   // state across inputs, as in the program
    std::uint32_t tick = 1000;
    std::size_t pos = 0;
    while (pos + 2 <= n) {
        const std::size_t len = d[pos];
        tick += static_cast<std::uint32_t>(d[pos + 1]) * 50;
        pos += 2;
        const std::size_t take = len < n - pos ? len : n - pos;
        if (cid::FeedFsk(a, d + pos, take, tick) == cid::FskStep::Complete) {
            (void)cid::VerifyChecksum(a.message, a.length);
            (void)cid::ParseMdmf(a.message, a.length);
            a.clear();
        }
        pos += take;
    }
    (void)cid::ParseMdmf(a.message, a.length);
    (void)cid::ParseMdmf(d, n);
    (void)cid::VerifyChecksum(d, n);
}

void Wire(const std::uint8_t* d, std::size_t n)
{
    vl::phonewire::FrameReader reader;
    vl::phonewire::Frame f;
    const std::size_t half = n / 2;
    reader.feed(d, half);
    while (reader.next(f))
        (void)vl::phonewire::IsValidReportRecord(f.payload.data(), f.payload.size());
    reader.feed(d + half, n - half);
    while (reader.next(f))
        if (f.kind == vl::phonewire::Report && vl::phonewire::IsValidReportRecord(f.payload.data(), f.payload.size()))
            Record(f.payload.data(), f.payload.size());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t* d = data + 1;
    const std::size_t n = size - 1;
    switch (data[0] % 4) {
    case 0:
        Record(d, n);
        break;
    case 1:
        Fsk(d, n);
        break;
    case 2: {
        char type = 0;
        std::string number;
        (void)cid::ParseDtmf(d, n, &type, &number);
        break;
    }
    default:
        Wire(d, n);
        break;
    }
    return 0;
}
