#pragma once
// The telephone's two caller-ID report forms, as the simulated telephone sends them.
#include <cstdint>
#include <string>
#include <vector>

namespace phonesim {

struct CallerId {
    std::string number;     // calling number; empty with a reason
    std::string name;       // empty: no name parameter
    std::string dateTime;   // "MMDDhhmm"; empty: no date parameter
    char reason = 0;        // 'O', 'P', 'C': number absent for that reason
    char type = '1';        // '2': caller ID during a call
};

// The MDMF message: 0x80, L, parameters, checksum (two's complement of the byte sum).
std::vector<std::uint8_t> EncodeMdmf(const CallerId& id);
// The FSK report payload "T<type>#" + MDMF message.
std::vector<std::uint8_t> EncodeFskReport(const CallerId& id);
// The touch-tone report payload "T<type>#A<digits>C".
std::vector<std::uint8_t> EncodeDtmfReport(const std::string& number, char type = '1');

}   // namespace phonesim
