#pragma once
// Reading the telephone's report records, every field checked against the record's length.
// Pure functions over bytes (no Qt), shared by the device link and the fuzz target.
#include <cstddef>
#include <cstdint>
#include <string>

namespace report {

// A record [event][length][payload]; valid when the payload lies inside the given bytes.
struct Record {
    std::uint8_t event = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t length = 0;
};
bool ReadRecord(const std::uint8_t* bytes, std::size_t size, Record* out);

// The payload's text as the letters a command report carries: up to the first NUL.
std::string PayloadText(const std::uint8_t* payload, std::size_t length);

// Query report fields. Offsets in the comments count from the start of the record, as the
// telephone documents them; the payload starts at offset 2.
struct Query {
    std::string statusText;       // 13 or 15 bytes from offset 2 less the bytes at 11 to 13
    std::uint8_t gain = 0;        // offset 11
    std::uint8_t flashTime = 0;   // offset 12
    std::uint8_t cidMode = 0;     // offset 13
    std::string country;          // offsets 19-20
    std::string deviceLetters;    // offsets 21-22
    std::string driverVersion;    // offsets 23-26
    bool hasDeviceInfo = false;   // the fields from offset 19 on were present
};

constexpr std::size_t kStatusShort = 13;
constexpr std::size_t kStatusLong = 15;
constexpr std::size_t kQueryWithDeviceInfo = 25;   // payload bytes up to the driver version

// Reads a query report payload. firstQuery asks for the device information too (it decides the
// text length from the device letters); otherwise textLength (13 or 15) is used. False when the
// payload is too short for what must be read.
bool ReadQuery(const std::uint8_t* payload, std::size_t length, bool firstQuery, std::size_t textLength, Query* out);

// Status letters sit at offsets 2-10 and 14-16; 11-13 carry gain, flash time and caller-ID mode
// and are never read as letters.
std::string StatusLetters(const std::uint8_t* payload, std::size_t textLength);

}   // namespace report
