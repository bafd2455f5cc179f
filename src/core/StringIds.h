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
constexpr unsigned IDS_WRONG_OUTPUT_DEVICE = 63003;   // the volume of a device that is not there

// Names of a record's fields: the search list's columns, the labels of the phone numbers.
constexpr unsigned IDS_FIELD_CUSTOMER = 61230;
constexpr unsigned IDS_FIELD_START_DATE = 61231;
constexpr unsigned IDS_FIELD_START_TIME = 61232;
constexpr unsigned IDS_FIELD_END_DATE = 61233;
constexpr unsigned IDS_FIELD_END_TIME = 61234;
constexpr unsigned IDS_FIELD_LENGTH = 61235;
constexpr unsigned IDS_FIELD_FILE_NAME = 61236;
constexpr unsigned IDS_FIELD_FILE_SIZE = 61237;
constexpr unsigned IDS_FIELD_CALL_NOTES = 61238;
constexpr unsigned IDS_FIELD_IMPORTANCE = 61239;
constexpr unsigned IDS_FIELD_PHONE = 61240;
constexpr unsigned IDS_FIELD_FAX = 61241;
constexpr unsigned IDS_FIELD_MOBILE = 61242;
constexpr unsigned IDS_FIELD_HOME_PHONE = 61243;
constexpr unsigned IDS_FIELD_EMAIL = 61244;
constexpr unsigned IDS_FIELD_CODE = 61245;
constexpr unsigned IDS_FIELD_RESIDENT_NUMBER = 61264;
constexpr unsigned IDS_FIELD_IN_OUT = 61265;
constexpr unsigned IDS_FIELD_ADDRESS = 61278;
constexpr unsigned IDS_FIELD_GROUP_NAME = 61284;

// A stored date and time as the search lists show them: the text after each part.
constexpr unsigned IDS_AFTER_YEAR = 61248;
constexpr unsigned IDS_AFTER_MONTH = 61249;
constexpr unsigned IDS_AFTER_DAY = 61250;
constexpr unsigned IDS_AFTER_HOUR = 61251;
constexpr unsigned IDS_AFTER_MINUTE = 61252;
constexpr unsigned IDS_AFTER_SECOND = 61253;

// The search window's questions, "[ name ]" before each, and its checks.
constexpr unsigned IDS_ASK_DELETE_RECORDING = 61446;
constexpr unsigned IDS_ASK_SAVE_RECORDING = 61447;
constexpr unsigned IDS_ASK_DELETE_ITEM = 61551;
constexpr unsigned IDS_RECORDING_FILE_MISSING = 61752;

// Columns and states of the mail list.
constexpr unsigned IDS_MAIL_COL_STATE = 61538;
constexpr unsigned IDS_MAIL_COL_TO = 61539;
constexpr unsigned IDS_MAIL_COL_SUBJECT = 61540;
constexpr unsigned IDS_MAIL_COL_SCHEDULED = 61541;
constexpr unsigned IDS_MAIL_COL_RESULT = 61542;
constexpr unsigned IDS_MAIL_COL_ID = 61543;
constexpr unsigned IDS_MAIL_WAITING_SCHEDULED = 61569;
constexpr unsigned IDS_MAIL_DONE = 61570;
constexpr unsigned IDS_MAIL_SEND_ERROR = 61571;
constexpr unsigned IDS_MAIL_WAITING_UNSCHEDULED = 61572;
constexpr unsigned IDS_MAIL_READ = 61718;

// Columns and states of the voice-mail list.
constexpr unsigned IDS_VOICE_COL_COMPRESSED = 61575;
constexpr unsigned IDS_VOICE_COL_RECEIVED = 61576;
constexpr unsigned IDS_VOICE_COL_LENGTH = 61577;
constexpr unsigned IDS_VOICE_COL_CONTACT = 61578;
constexpr unsigned IDS_VOICE_COL_STATE = 61579;
constexpr unsigned IDS_VOICE_HEARD = 61580;
constexpr unsigned IDS_VOICE_NOT_HEARD = 61581;
constexpr unsigned IDS_VOICE_ERROR = 61582;
constexpr unsigned IDS_VOICE_COL_VOICE = 61757;
constexpr unsigned IDS_VOICE_YES = 61758;
constexpr unsigned IDS_VOICE_NO = 61759;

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

// The phone's display and the device's mode.
constexpr unsigned IDS_PHONE_CONNECTED = 61530;
constexpr unsigned IDS_PHONE_DIALING = 61531;
constexpr unsigned IDS_PHONE_END_DIALING = 61546;
constexpr unsigned IDS_MODE_NORMAL = 61533;
constexpr unsigned IDS_MODE_WEBTEL = 61536;
constexpr unsigned IDS_MODE_MIC_MUTE = 62074;

// Hints of the calls the program makes or answers by itself.
constexpr unsigned IDS_HINT_ANSWERING_MACHINE = 61726;
constexpr unsigned IDS_HINT_ANNOUNCING_VOICE_MAIL = 61727;
constexpr unsigned IDS_HINT_SENDING_VOICE_MAIL = 61728;
constexpr unsigned IDS_HINT_SENDING_ALARM = 61729;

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

// An event of the status window: what it is about, then how it went.
constexpr unsigned IDS_EVENT_CALL = 61628;
constexpr unsigned IDS_EVENT_ANSWERING_MACHINE = 61629;
constexpr unsigned IDS_EVENT_NOTIFY = 61630;
constexpr unsigned IDS_EVENT_ALARM = 61631;
constexpr unsigned IDS_EVENT_RECORDING = 61632;
constexpr unsigned IDS_EVENT_DIALING = 61633;
constexpr unsigned IDS_EVENT_VOICE_MAIL = 61635;
constexpr unsigned IDS_EVENT_WAVE_OUTPUT = 61637;
constexpr unsigned IDS_EVENT_RESET = 61644;
constexpr unsigned IDS_EVENT_OK = 61638;
constexpr unsigned IDS_EVENT_CONNECTED = 61640;
constexpr unsigned IDS_EVENT_START = 61642;
constexpr unsigned IDS_EVENT_END = 61643;

// Columns of the prefix list.
constexpr unsigned IDS_PREFIX_COL_PREFIX = 61584;
constexpr unsigned IDS_PREFIX_COL_DESCRIPTION = 61585;

// The call-information page.
constexpr unsigned IDS_CALL_START_FORMAT = 61270;    // from the call's date and time
constexpr unsigned IDS_STORED_TIME_FORMAT = 61271;   // from a stored "yyyymmdd" and "hhmmss"
constexpr unsigned IDS_START_PARTIAL_RECORDING = 61753;
constexpr unsigned IDS_END_PARTIAL_RECORDING = 61754;

// Mail and voice messages.
constexpr unsigned IDS_PROGRAM_DATE_FORMAT = 61521;
constexpr unsigned IDS_PROGRAM_TIME_FORMAT = 61522;
constexpr unsigned IDS_SEND_BY_MAIL = 61525;
constexpr unsigned IDS_SEND_BY_PHONE = 61526;
constexpr unsigned IDS_TELEPHONE_IN_USE = 61527;
constexpr unsigned IDS_ENTER_RECIPIENT = 61573;
constexpr unsigned IDS_ENTER_PHONE_NUMBER = 61574;
constexpr unsigned IDS_NO_MAIL_SERVER = 61583;

// The address book: the record editor's tabs, its checks, the group list's columns.
constexpr unsigned IDS_ADDRESS_BOOK = 324;
constexpr unsigned IDS_NO_ITEM_SELECTED = 61260;
constexpr unsigned IDS_ASK_DELETE_ENTRY = 61703;
constexpr unsigned IDS_TAB_CUSTOMER = 61274;
constexpr unsigned IDS_TAB_GROUP = 61275;
constexpr unsigned IDS_TAB_MEMBERSHIP = 61276;
constexpr unsigned IDS_NO_CUSTOMER_NAME = 61459;
constexpr unsigned IDS_NO_GROUP_NAME = 61462;
constexpr unsigned IDS_GROUP_NAME_EXISTS = 61463;
constexpr unsigned IDS_GROUP_COL_REJECT = 61683;
constexpr unsigned IDS_GROUP_COL_DESCRIPTION = 61684;
constexpr unsigned IDS_GROUP_COL_GREETING = 61685;
constexpr unsigned IDS_GROUP_COL_RING = 61686;

// Columns of an address list, also the address import's.
constexpr unsigned IDS_COL_NAME = 61645;
constexpr unsigned IDS_COL_EMAIL = 61646;
constexpr unsigned IDS_COL_HOME = 61647;
constexpr unsigned IDS_COL_PHONE = 61648;
constexpr unsigned IDS_COL_PHONE_NUMBER = 61649;
constexpr unsigned IDS_COL_MOBILE = 61662;
