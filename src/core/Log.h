#pragma once
#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>
#include <functional>

// The daily log: <folder>/Log/VLD_<yyyy-MM-dd>.log, one line per event, from any thread.
// Line breaks in the text are written as \r and \n so that no text can forge a line.
void WriteLog(const QString& folder, const QString& text);

// The call-event line "%-20s %-10s %s": mode and status string-table texts (empty for id 0) and
// the texts joined by " | " up to the first empty one.
void WriteLogEntry(const QString& folder, unsigned modeId, unsigned statusId, const QStringList& texts);
QString FormatLogEntry(unsigned modeId, unsigned statusId, const QStringList& texts);

// Escapes CR and LF (and other control characters) of outside text for a log line.
QString EscapeLogText(const QString& text);

// Message boxes. Style and result values keep the framework's numbers.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a text in a message box and returns the button pressed. The user interface installs
// the real box; without one the text goes to the daily log and IDOK is returned.
using MessageBoxHandler = std::function<int(const QString& text, UINT style)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
int ShowMessageBox(const QString& text, UINT style = MB_OK);

// The handler the program installs: `show` runs on the UI thread. Called from another thread, the
// box is queued to the UI thread and waited for, until shutdown begins (SetMessageBoxWaitsEnded):
// the UI thread may then be waiting for that very thread to end, so the box is dropped and IDOK
// returned instead of both threads waiting for each other.
MessageBoxHandler UiThreadMessageBoxHandler(MessageBoxHandler show);
void SetMessageBoxWaitsEnded(bool ended);
int ShowMessageById(unsigned stringId, UINT style = MB_OK, UINT helpId = 0);

// The folder-browse dialog: false when cancelled. Installed by the user interface.
using BrowseForFolderHandler = std::function<bool(const QString& title, QString* folder)>;
void SetBrowseForFolderHandler(BrowseForFolderHandler handler);
bool BrowseForFolder(const QString& title, QString* folder);
