#pragma once
// Caller-ID decoding over bytes: the FSK form (an MDMF message, possibly split over several
// reports) and the touch-tone form. Pure functions, state passed in, no Qt: the report object
// keeps the state, and the fuzz target and the tests call these directly.
#include <cstddef>
#include <cstdint>
#include <string>

namespace cid {

constexpr std::size_t kMessageCapacity = 1024;
constexpr std::uint8_t kMdmfCallerId = 0x80;
// A message that is not complete this long after its first part is dropped, so that a lost
// fragment cannot swallow the caller ID of the next call.
constexpr std::uint32_t kFragmentTimeoutMs = 3000;

// The message being put together, from its message-type byte on.
struct FskAssembly {
    std::uint8_t message[kMessageCapacity] = {};
    std::size_t length = 0;
    bool pending = false;
    std::uint32_t startTick = 0;
    char type = 0;   // the caller-ID type character of the first part

    void clear();
};

enum class FskStep {
    NotCallerId,   // the payload is a command report after all
    OtherType,     // 'T', type, '#' but another message type: logged only
    Waiting,       // part of a message taken; more to come
    Complete,      // a whole message is held (assembly.length bytes)
};

// "T<type>#" starts every caller-ID payload.
bool StartsCallerId(const std::uint8_t* d, std::size_t n);

// Takes one FSK report payload. A pending message older than kFragmentTimeoutMs is dropped first
// (dropped is set then). On Complete the caller decodes the held message and clears the assembly.
FskStep FeedFsk(FskAssembly& a, const std::uint8_t* d, std::size_t n, std::uint32_t nowTick, bool* dropped = nullptr);

// Two's-complement checksum over message type, length and parameters.
bool VerifyChecksum(const std::uint8_t* msg, std::size_t held);

// The fields found in a message; only those present are set.
struct Fields {
    bool hasDateTime = false, hasNumber = false, hasName = false;
    std::string dateTime, number, name;   // bytes as sent
    char reason = 0;                      // set when the number came as a reason (parameter 0x04)
};

// Walks the parameters: each is type, length, value and is skipped by 2 + length whatever its
// type; a value that runs past the held bytes is not taken.
Fields ParseMdmf(const std::uint8_t* msg, std::size_t held);

// The touch-tone form "T<type>#A<digits>C". Returns false when the payload is not of that form;
// else the type and every character from offset 4 on except 'C'.
bool ParseDtmf(const std::uint8_t* d, std::size_t n, char* type, std::string* number);

}   // namespace cid
