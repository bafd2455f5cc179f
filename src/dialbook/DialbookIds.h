#pragma once
#include "platform/WinTypes.h"

// Command, window and message ids of the viewer.
namespace dialbook {

constexpr UINT ID_LOG_DELETE = 32771;
constexpr UINT ID_LOG_SEARCH = 32772;
constexpr UINT ID_LOG_EXPORT = 32773;
constexpr UINT ID_LOG_PRINT = 32777;
constexpr UINT ID_LOG_PRINT_PREVIEW = 32778;
constexpr UINT ID_LOG_DIAL = 32781;
constexpr UINT ID_LOG_ADD_CUSTOMER = 32782;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;

constexpr UINT IDR_MAINFRAME = 128;   // menu and tool bar
constexpr UINT IDR_POPUP = 133;       // the frame's right-button menu

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;   // the list that is shown
constexpr UINT AFX_IDW_PANE_OTHER = 0xE901;   // the hidden one

// Strings of the status bar.
constexpr unsigned AFX_IDS_IDLEMESSAGE = 57345;
constexpr unsigned ID_INDICATOR_CAPS = 59137;
constexpr unsigned ID_INDICATOR_NUM = 59138;
constexpr unsigned ID_INDICATOR_SCRL = 59139;

// Strings of the titles and the profile.
constexpr unsigned IDS_OUTGOING = 61446;
constexpr unsigned IDS_INCOMING = 61447;
constexpr unsigned IDS_TITLE = 61448;
constexpr unsigned IDS_PRODUCT = 61452;
constexpr unsigned IDS_COMPANY = 61453;
constexpr unsigned IDS_CALL_RESULT_FIRST = 61291;   // 61291-61295, by CallFlag
constexpr int kCallResultCount = 5;

// Strings of the call lists.
constexpr unsigned IDS_NO_SELECTION = 61257;
constexpr unsigned IDS_ASK_DELETE = 61282;
constexpr unsigned IDS_DURATION_FORMAT = 61283;
constexpr unsigned IDS_DATE_FORMAT = 61286;
constexpr unsigned IDS_TIME_FORMAT = 61287;
constexpr unsigned IDS_OUTGOING_TITLE = 61288;
constexpr unsigned IDS_CALLS_CAPTION = 61289;
constexpr unsigned IDS_INCOMING_TITLE = 61296;
constexpr unsigned IDS_NOT_DELETED = 61297;
constexpr unsigned IDS_NO_PRINTER = 61298;
constexpr unsigned IDS_CANNOT_WRITE = 61299;
constexpr unsigned IDS_EXPORTING = 61300;
constexpr unsigned IDS_CANCEL = 61301;
constexpr unsigned IDS_DELETING = 61302;

// Strings of the customer dialog.
constexpr unsigned IDS_GREETING_TITLE = 61449;
constexpr unsigned IDS_BELL_TITLE = 61450;
constexpr unsigned IDS_NAME_EXISTS = 61451;

// Messages another copy of the viewer posts to the running one's window.
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SHOWWINDOW = 0x0018;

}   // namespace dialbook
