#pragma once
// Numbers of the telephone link: command frame kinds, report event codes, and the window
// messages the report interpreter sends to the main window.
#include "platform/WinTypes.h"

constexpr BYTE DEVCMD_LETTER = 1;
constexpr BYTE DEVCMD_DIAL = 2;
constexpr BYTE DEVCMD_DTMF_GAIN = 3;

constexpr BYTE CB_COMMAND_REPORT = 1;
constexpr BYTE CB_COMMAND_REPORT_NOLOG = 2;
constexpr BYTE CB_QUERY_REPORT = 3;
constexpr BYTE CB_CALLERID_REPORT = 4;
constexpr BYTE CB_CALLERID_FSK_REPORT = 5;
constexpr BYTE CB_VERSION_REPORT = 6;
constexpr BYTE CB_DEVICE_REMOVED = 153;

constexpr UINT WM_DEVICE_REMOVED = WM_USER + 33;
constexpr UINT WM_SHOW_NOTICE = WM_USER + 41;

// Ids the interpreter uses that other parts name in their own headers.
namespace report_ids {
constexpr UINT kHookChanged = 312;         // main-window command: re-read the hook letters
constexpr UINT kReset = 318;               // main-window command: handset replaced while the line is free
constexpr UINT kRing = 364;                // main-window command: a ring, caller display
}   // namespace report_ids
