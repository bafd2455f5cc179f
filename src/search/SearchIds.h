#pragma once
#include "platform/WinTypes.h"

// Command, message and string ids of the information-search window.
namespace search_ids {

// Commands of the frame's menu, tool bar and context menu.
constexpr UINT kSearch = 32779, kSave = 32794, kDelete = 32781, kDetails = 32811, kPlay = 32782,
               kMail = 32783, kMailClient = 32825, kDial = 32799, kClose = 32784, kHelp = 57667,
               kAbout = 57664;

// Messages of the frame and the views.
constexpr UINT WM_ADDRBOOK_CHANGED = WM_USER + 22;   // 0x416: wParam 3 customers, 4 groups
constexpr UINT WM_LIST_UPDATE = WM_USER + 100;
constexpr WPARAM kListSearch = 1125, kListCopyRow = 1126;

// Strings.
constexpr unsigned kNotFound = 61254, kSearchCaption = 61268, kDocTitle = 61263, kDateFormat = 61458, kDiskPane = 61790,
                   kDeleteCaption = 61281, kSaveCaption = 61259, kPlayCaption = 61282,
                   kMailCaption = 61283, kDialCaption = 61286;

}   // namespace search_ids
