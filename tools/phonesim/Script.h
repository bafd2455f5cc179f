#pragma once
// The simulated telephone's command language: one command per line, '#' starts a comment.
//
//   model VLMR0804                        be that model (VLMR0503, VLMR0802, VLMR0804, VLMR0301)
//   wait 500                              pause, in milliseconds
//   ring 3 [on=1000] [off=2000] [cid=fsk|dtmf] [number=..] [name=".."] [time=MMDDhhmm]
//          [reason=O|P|C] [type=1|2] [parts=1]
//                                         rings with that cadence; an FSK caller ID follows the
//                                         first ring, a touch-tone one comes before it
//   callerid fsk|dtmf [number=..] [name=..] [time=..] [reason=..] [type=..] [parts=..] [event=4|5]
//   digits 123#  [gap=100]                touch tones, one report each
//   handset up|down                       S / s
//   report LETTERS [nolog]                any command report (G, g, E, Q, F, y, A, ...)
//   ringback N [gap=1000]                 N ring-back tones (G)
//   answer                                the far end answers: ring-back ends (g)
//   voice N [gap=200]                     N voice reports (E)
//   reversal                              line reversal (Q)
//   query                                 a query report, unasked
//   latency 400                           echoes and query answers come that late (0: at once)
//   raw EVENT [HEX BYTES...]              any report record
//   unplug | plug
//   status                                prints the status letters
//   quit
#include "phonesim/PhoneModel.h"

#include <functional>
#include <string>
#include <vector>

namespace phonesim {

class ScriptRunner {
public:
    using Sleep = std::function<void(unsigned ms)>;
    using Output = std::function<void(const std::string& line)>;

    ScriptRunner(PhoneModel& model, Sleep sleep, Output output);

    enum class Result { Ok,
                        Error,
                        Quit };
    Result execute(const std::string& line, std::string* error = nullptr);
    // Runs every line; stops at quit or the first error.
    Result run(const std::vector<std::string>& lines, std::string* error = nullptr);

    static std::vector<std::string> Tokenize(const std::string& line);

private:
    PhoneModel& m_model;
    Sleep m_sleep;
    Output m_output;
};

}   // namespace phonesim
