#pragma once
#include <functional>

namespace velmora::test {

// Runs this thread's Qt events until `done` holds or `ms` milliseconds have passed; whether it
// holds at the end.
bool PumpUntil(const std::function<bool()>& done, int ms);

}   // namespace velmora::test
