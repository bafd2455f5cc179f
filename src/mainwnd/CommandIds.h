#pragma once
#include "platform/WinTypes.h"

// WM_COMMAND ids of the main window that the number box and the prefix box send or handle.
constexpr UINT BTN_SEND = 314;           // dial the number box
constexpr UINT BTN_CLR = 315;            // erase one character of the number box
constexpr UINT BTN_PCK = 316;            // pick up an extension's call
constexpr UINT BTN_FWD = 317;            // transfer to an extension
constexpr UINT BTN_INIT = 318;           // reset the line
constexpr UINT BTN_ARS = 327;            // answer now by the answering machine
constexpr UINT ID_DELETE_NUMBER = 328;   // the number box's own: delete the shown recent number

// The prefix box's menu.
constexpr UINT ID_PREFIX_EDIT = 32813;
constexpr UINT ID_PREFIX_NONE = 32814;
constexpr UINT ID_PREFIX_FIRST = 3;   // the first registered prefix; the next ones count up
