#pragma once
// Thread messages of the call thread and the notifier thread, and the line states that share
// their number space: a state and the message that starts it carry the same number.
#include "platform/WinTypes.h"

// Line states (nLineState)
constexpr int LINE_IDLE = 1122;
constexpr int LINE_DIAL = 1124;
constexpr int LINE_DIAL_INUSE = 1126;
constexpr int LINE_ALARM = 1130;
constexpr int LINE_ARS = 1149;
constexpr int LINE_STOPPED = 1152;
constexpr int LINE_RINGING = 1153;
constexpr int LINE_PICKUP = 1155;
constexpr int LINE_TRANSFER = 1156;
constexpr int LINE_STAMPMAIL = 1157;
constexpr int LINE_NOTIFY = 1158;

// Call thread
constexpr UINT TM_CALL_RESET = 1123;
constexpr UINT TM_CALL_DIAL = 1124;
constexpr UINT TM_CALL_DIAL_INUSE = 1126;
constexpr UINT TM_ALARM_TIMER_ON = 1127;
constexpr UINT TM_ALARM_TIMER_OFF = 1128;
constexpr UINT TM_ALARM_START = 1129;
constexpr UINT TM_ALARM_STEP = 1130;
constexpr UINT TM_THREAD_QUIT = 1147;
constexpr UINT TM_CALL_STEP = 1149;
constexpr UINT TM_CALL_END = 1151;
constexpr UINT TM_CALL_STOP = 1152;
constexpr UINT TM_RING_PLAY = 1153;
constexpr UINT TM_CALL_PICKUP = 1155;
constexpr UINT TM_TRANSFER_DIAL = 1156;
constexpr UINT TM_STAMPMAIL_STEP = 1157;
constexpr UINT TM_NOTIFY_STEP = 1158;
constexpr UINT TM_STATUS_CONNECTED = 1160;
constexpr UINT TM_TRANSFER_RELEASE = 1162;
constexpr UINT TM_MSGREC_START = 2000;
constexpr UINT TM_MSGREC_STOP = 2002;
constexpr UINT TM_CALLREC_START = 2003;
constexpr UINT TM_CALLREC_STOP = 2004;
constexpr UINT TM_LISTEN_ALONE = 2009;
constexpr UINT TM_LISTEN_TOGETHER = 2010;
constexpr UINT TM_RING_STOP = 2998;

// Notifier thread
constexpr UINT TM_NOTIFIER_START = 1174;
constexpr UINT TM_CHECK_STAMPMAIL = 1175;
constexpr UINT TM_CHECK_VOICEMAIL = 1176;

// Window messages exchanged with the FTP agent
constexpr UINT WM_UPDATER_STATE = WM_USER + 399;    // 1423, to the agent
constexpr UINT WM_UPDATER_NOTIFY = WM_USER + 303;   // 1327, from the agent
