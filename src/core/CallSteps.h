#pragma once
// The steps of a call (nSubState) and the other numbers its state switches on. Steps share their
// number space with the line states and thread messages (ThreadMessages.h): the id of a
// touch-tone or answer timer is the step it serves, and a line switching event is the step or
// message the line is switched for.

// ---- local steps of the answering machine and the outbound calls
constexpr int STEP_RECORDING = 1003;               // a voice message (or reply) is recorded
constexpr int STEP_RECORDING_ENDED = 1005;         // '*' ended the voice message
constexpr int STEP_CALLER_GONE = 1006;             // the caller hung up during the recording
constexpr int STEP_NUMBER_ENTRY = 1007;            // waiting for the call-back number
constexpr int STEP_PASSWORD_ENTRY = 1010;          // the four-digit remote-access password
constexpr int STEP_MAIN_MENU_KEY = 1011;           // the key of the main remote menu
constexpr int STEP_MESSAGE_MENU_KEY = 1012;        // the key of the per-message menu
constexpr int STEP_NEW_PASSWORD_ENTRY = 1014;      // a new password, first entry
constexpr int STEP_REPEAT_PASSWORD_ENTRY = 1015;   // a new password, second entry
constexpr int STEP_ALARM_ANSWER_WAIT = 1017;       // an alarm call waits for its answer
constexpr int STEP_STAMPMAIL_ANSWER_WAIT = 1018;   // a queued-message call waits for its answer
constexpr int STEP_NOTIFY_ANSWER_WAIT = 1019;      // a notification call waits for its answer
// Recording steps the telephone's reports still know; no call of the program enters them.
constexpr int STEP_OLD_RECORDING_1027 = 1027;
constexpr int STEP_OLD_RECORDING_1029 = 1029;
constexpr int STEP_HUNG_UP_LINE_HELD = 1154;   // the caller is gone while the line is held

// ---- queued-message delivery call
constexpr int STEP_STAMPMAIL_START = 2100;
constexpr int STEP_STAMPMAIL_ANSWERED = 2101;   // the message is played
constexpr int STEP_STAMPMAIL_NO_ANSWER = 2102;
constexpr int STEP_STAMPMAIL_MENU = 2103;   // confirm ('1') or reply ('2')
constexpr int STEP_STAMPMAIL_CONFIRMED = 2104;
constexpr int STEP_STAMPMAIL_REPLY_PROMPT = 2105;
constexpr int STEP_STAMPMAIL_REPLY_BEEP = 2106;
constexpr int STEP_STAMPMAIL_PROMPT_2107 = 2107;   // prompts the call has but no step plays
constexpr int STEP_STAMPMAIL_REPLY_STORED = 2108;
constexpr int STEP_STAMPMAIL_PROMPT_2109 = 2109;
constexpr int STEP_STAMPMAIL_REPLY_PLAYED = 2110;   // the reply just recorded is played
constexpr int STEP_STAMPMAIL_REPLY_RECORDING = 2112;
constexpr int STEP_STAMPMAIL_MENU_KEY = 2113;

// ---- voice-mail notification call
constexpr int STEP_NOTIFY_START = 2200;
constexpr int STEP_NOTIFY_ANSWERED = 2201;   // the announcement, waiting for a key
constexpr int STEP_NOTIFY_NO_ANSWER = 2202;
constexpr int STEP_NOTIFY_CONFIRMED = 2203;   // the called party listens from here on
constexpr int STEP_NOTIFY_CONFIRM_KEY = 2204;

// ---- answering machine and remote access
constexpr int STEP_ARS_START = 2999;
constexpr int STEP_GREETING = 3000;
constexpr int STEP_BEEP = 3001;            // a prompt only: the beep before an entry
constexpr int STEP_GREETING_MENU = 3002;   // voice message, number or remote access
constexpr int STEP_VOICE_MESSAGE_PROMPT = 3003;
constexpr int STEP_VOICE_MESSAGE_DONE = 3004;
constexpr int STEP_NUMBER_PROMPT = 3005;
constexpr int STEP_PASSWORD_PROMPT = 3007;
constexpr int STEP_LISTEN_START = 3008;   // the messages are counted and listened to
constexpr int STEP_RECORDING_BEEP = 3009;
constexpr int STEP_NUMBER_BEEP = 3010;
constexpr int STEP_PASSWORD_CHANGE = 3011;
constexpr int STEP_CLOSING = 3013;   // a prompt only: the closing words
constexpr int STEP_COUNT_SPOKEN = 3014;
constexpr int STEP_TIME_SPOKEN = 3016;
constexpr int STEP_NO_MESSAGES = 3017;
constexpr int STEP_NEW_PASSWORD_PROMPT = 3019;
constexpr int STEP_REPEAT_PASSWORD_PROMPT = 3020;
constexpr int STEP_PASSWORD_CHANGED = 3021;
constexpr int STEP_MESSAGE_MENU = 3026;
constexpr int STEP_ORDINAL_SPOKEN = 3027;
constexpr int STEP_MAIN_MENU = 3028;
constexpr int STEP_WRONG_PASSWORD = 3032;
constexpr int STEP_MESSAGE_PLAYED = 3034;   // next: when the message came
constexpr int STEP_MESSAGE_MENU_CHOICE = 3035;
constexpr int STEP_NO_NEXT_MESSAGE = 3036;
constexpr int STEP_RING_SOUND = 3037;        // ringing with the ring sound
constexpr int STEP_LINE_TAKEN_OVER = 3038;   // the line or handset was taken during the call
constexpr int STEP_ALARM_MESSAGE = 3039;     // an alarm call's message
constexpr int STEP_PASSWORD_BEEP = 3041;
constexpr int STEP_NEW_PASSWORD_BEEP = 3042;
constexpr int STEP_REPEAT_PASSWORD_BEEP = 3043;
constexpr int STEP_CALLBACK_NUMBER = 3044;   // next: the call-back number of a voice message

// ---- line switching events that are no step
constexpr int SWITCH_LINE_TAKEN = 1016;   // the user took the line over (TM_CALL_STOP)

// ---- TM_CALL_STEP's wParam besides 0
constexpr unsigned CALLSTEP_RING_STOP_ONLY = 1;   // at STEP_ARS_START: only the ring sound stops
constexpr unsigned CALLSTEP_TAKE_LINE = 2;        // the answering machine takes the line
constexpr unsigned CALLSTEP_STOP_PROMPT = 1013;   // a key: only the playing prompt stops

// ---- nDigitMode: where the telephone's digits go
constexpr int DIGIT_MODE_NONE = 0;
constexpr int DIGIT_MODE_DIAL = 1000;   // into strDialNumber while the line is seized
constexpr int DIGIT_MODE_WAIT = 1001;   // into strDigits: a touch-tone wait is armed

// ---- nReportMode
constexpr int REPORT_MODE_QUERY = 9000;   // the report being read answers "?"

// ---- nHookSource: who moved the hook last
constexpr int HOOK_TAKEN = 1;
constexpr int HOOK_RELEASED = 2;
