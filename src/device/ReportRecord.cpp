#include "device/ReportRecord.h"

namespace report {

bool ReadRecord(const std::uint8_t* bytes, std::size_t size, Record* out)
{
    // A length byte of 5 needs at least 7 bytes in all; bytes beyond that are ignored.
    if (!bytes || size < 2 || size < 2u + bytes[1])
        return false;
    out->event = bytes[0];
    out->length = bytes[1];
    out->payload = bytes + 2;
    return true;
}

std::string PayloadText(const std::uint8_t* payload, std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length && payload[i] != 0; ++i)
        text.push_back(static_cast<char>(payload[i]));
    return text;
}

std::string StatusLetters(const std::uint8_t* payload, std::size_t textLength)
{
    std::string text;
    for (std::size_t i = 0; i < textLength; ++i) {
        // Skipped before the NUL test, so a gain of 0 does not end the text. With textLength 13,
        // indexes 0 to 8 and 12 remain.
        if (i >= 9 && i <= 11)
            continue;   // offsets 11 to 13: gain, flash time, caller-ID mode
        if (payload[i] == 0)
            break;
        text.push_back(static_cast<char>(payload[i]));
    }
    return text;
}

bool ReadQuery(const std::uint8_t* payload, std::size_t length, bool firstQuery, std::size_t textLength, Query* out)
{
    if (firstQuery) {
        if (length < kQueryWithDeviceInfo)
            return false;
        out->deviceLetters.assign(reinterpret_cast<const char*>(payload + 19), 2);
        const bool known = out->deviceLetters == "*D" || out->deviceLetters == "KD";
        // The 25 bytes checked above cover either text length, so no second check is needed.
        textLength = known ? kStatusLong : kStatusShort;
        out->country.assign(reinterpret_cast<const char*>(payload + 17), 2);
        out->driverVersion.assign(reinterpret_cast<const char*>(payload + 21), 4);
        out->hasDeviceInfo = true;
    } else {
        if (textLength != kStatusShort)
            textLength = kStatusLong;
        if (length < textLength)
            return false;
    }
    out->gain = payload[9];
    out->flashTime = payload[10];
    out->cidMode = payload[11];
    out->statusText = StatusLetters(payload, textLength);
    return true;
}

}   // namespace report
