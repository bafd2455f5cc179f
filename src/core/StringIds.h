#pragma once
// Ids of the main program's string table (resources/strings/RcEng.lang and the other packs).

// Start and end of the program.
constexpr unsigned IDS_SOCKETS_INIT_FAILED = 104;
constexpr unsigned IDS_ASK_EXIT = 61204;
constexpr unsigned IDS_CONNECTION_FAILED = 61207;
constexpr unsigned IDS_NO_DRIVER_SELECTED = 61469;
constexpr unsigned IDS_AUDIO_DEVICE_ERROR = 61750;
constexpr unsigned IDS_DEVICE_DISCONNECTED = 61751;

// Programs started beside this one, by file name, and their failures.
constexpr unsigned IDS_ADDRIMPORT_PROGRAM = 61256;
constexpr unsigned IDS_ADDRIMPORT_FAILED = 61461;
constexpr unsigned IDS_FTP_AGENT_FAILED = 61452;
constexpr unsigned IDS_FTP_AGENT_PROGRAM = 61453;
constexpr unsigned IDS_VIEWER_PROGRAM = 61520;

// The viewer's window titles: IDS_VIEWER_TITLE + " - " + one list.
constexpr unsigned IDS_VIEWER_TITLE = 61745;
constexpr unsigned IDS_VIEWER_OUTGOING = 61746;
constexpr unsigned IDS_VIEWER_INCOMING = 61747;

// Help.
constexpr unsigned IDS_HELP_FILE = 61593;
constexpr unsigned IDS_HELP_MISSING = 61594;
constexpr unsigned IDS_HELP_WINDOW = 61595;

// Settings.
constexpr unsigned IDS_SETTINGS_CAPTION = 61205;
constexpr unsigned IDS_CHOOSE_RECORDING_FOLDER = 61208;
constexpr unsigned IDS_CHOOSE_VOICE_MAIL_FOLDER = 61277;
constexpr unsigned IDS_CHOOSE_LOG_FOLDER = 61449;
constexpr unsigned IDS_ENTER_INTEGER = 63000;
constexpr unsigned IDS_INTEGER_RANGE = 63001;
constexpr unsigned IDS_GAIN_DEFAULT_REPLUG = 63002;

// Names of a record's fields: the search list's columns, the labels of the phone numbers.
constexpr unsigned IDS_FIELD_CUSTOMER = 61230;
constexpr unsigned IDS_FIELD_PHONE = 61240;

// A recording file's name: the elements to choose from ("text;code|..."), and their formats.
constexpr unsigned IDS_RECORDING_NAME_ELEMENTS = 62070;
constexpr unsigned IDS_RECORDING_DATE_FORMAT = 62071;
constexpr unsigned IDS_RECORDING_TIME_FORMAT = 62072;
constexpr unsigned IDS_RECORDING_LENGTH_FORMAT = 62073;

// The caller's kind stored in the call history; the same in every language.
constexpr unsigned IDS_CALLER_ANSWERING_MACHINE = 61535;
constexpr unsigned IDS_CALLER_USER = 61547;
constexpr unsigned IDS_CALLER_NOTIFY = 61548;
constexpr unsigned IDS_CALLER_ALARM = 61549;
constexpr unsigned IDS_CALLER_VOICE_MAIL = 61550;

// Notices of the main window and the phone's display.
constexpr unsigned IDS_FINISH_RECORDING_FIRST = 61466;
constexpr unsigned IDS_VOICE_MAIL_WHILE_RECORDING = 61508;
constexpr unsigned IDS_LISTEN_MODE_WHILE_RECORDING = 61511;
constexpr unsigned IDS_PHONE_WAITING = 61529;
constexpr unsigned IDS_PHONE_HOOK_OFF = 61537;
constexpr unsigned IDS_PRESS_TELEPHONE_TO_LISTEN = 61552;
constexpr unsigned IDS_WEBTEL_MAY_FAIL = 61623;
constexpr unsigned IDS_WEBTEL_AFTER_CALL = 61741;
constexpr unsigned IDS_NO_RECORDING_NUMBER = 61756;

// The caller-ID line of the main window and the status window's event.
constexpr unsigned IDS_CALLER_ID_NAME = 61730;
constexpr unsigned IDS_CALLER_ID_NUMBER = 61731;
constexpr unsigned IDS_CALLER_ID_TYPE1 = 61732;
constexpr unsigned IDS_CALLER_ID_TYPE2 = 61733;

// Columns of the status window's event list.
constexpr unsigned IDS_STATUS_COL_MODE = 61624;
constexpr unsigned IDS_STATUS_COL_STATUS = 61625;
constexpr unsigned IDS_STATUS_COL_DETAILS = 61626;
constexpr unsigned IDS_STATUS_COL_TIME = 61627;

// Columns of the prefix list.
constexpr unsigned IDS_PREFIX_COL_PREFIX = 61584;
constexpr unsigned IDS_PREFIX_COL_DESCRIPTION = 61585;

// The call-information page.
constexpr unsigned IDS_CALL_START_FORMAT = 61270;    // from the call's date and time
constexpr unsigned IDS_STORED_TIME_FORMAT = 61271;   // from a stored "yyyymmdd" and "hhmmss"
constexpr unsigned IDS_START_PARTIAL_RECORDING = 61753;
constexpr unsigned IDS_END_PARTIAL_RECORDING = 61754;
