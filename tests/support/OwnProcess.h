#pragma once

namespace velmora::test {

// For a test that changes what stays with its process (a session bus it starts): run alone, as
// ctest runs each case, it goes on here (true); run with other cases in one process, the same
// executable runs it alone in a child process and its result becomes this test's (false: return
// at once).
bool RunsInItsOwnProcess();

}   // namespace velmora::test
