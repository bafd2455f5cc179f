#pragma once
#include <functional>

namespace vl {
class JumpClock;
}

namespace velmora::test {

// Polls `done` every 10 ms of real time (no events run here) until it holds or `ms` real
// milliseconds have passed; whether it holds at the end.
bool WaitFor(const std::function<bool()>& done, int ms);

// Runs this thread's Qt events until `done` holds or `ms` milliseconds have passed; whether it
// holds at the end.
bool PumpUntil(const std::function<bool()>& done, int ms);

// For a pure wait of the program (a time-out, an alarm window): while `done` does not hold, the
// clock jumps `stepMs` forward, for at most `ms` real milliseconds. After each jump the program has
// up to `paceMs` of real time to handle it; with `ticks` (a count the waiting timer moves) the next
// jump comes as soon as the count has moved, so a step of the timer's period hands it every tick
// and the clock ends where the program's own wait would have.
bool JumpUntil(vl::JumpClock& clock, const std::function<bool()>& done, int stepMs, int ms,
               const std::function<long long()>& ticks = {}, int paceMs = 500);

}   // namespace velmora::test
