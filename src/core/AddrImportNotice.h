#pragma once
#include "platform/WinTypes.h"

// The command (WM_COMMAND) the address import program sends the address book's window, whose
// handle it was started with, when it has ended; the address book then lists the customers anew.
constexpr UINT ID_ADDRIMPORT_DONE = 1124;
