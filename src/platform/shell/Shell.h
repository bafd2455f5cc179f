#pragma once
#include <QString>
#include <QStringList>

// Starting programs and opening documents, never through a shell. Results follow the
// platform's convention: greater than 32 is success.
namespace vl::shell {

constexpr int SE_OK = 42;
constexpr int SE_ERR_FNF = 2;   // file not found
constexpr int SE_ERR_PNF = 3;   // path not found
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;   // no program to open this document

constexpr int SW_SHOWNORMAL = 1;

// verb "open" (or empty): an executable file is started with `parameters` split into arguments
// the way a command line is (quotes group, no shell); any other file is opened with the desktop's
// handler for it. A URL is opened with the desktop's handler. Returns > 32 on success.
// `file` without a slash is looked up on PATH first, else taken from the current folder;
// `directory` is the started program's working folder. `showCommand` has no effect here.
// Failures: SE_ERR_FNF the file is missing; SE_ERR_PNF its folder (or `directory`) is missing;
// SE_ERR_ACCESSDENIED a file that is neither a regular file nor a folder, a document we may not
// read, or an executable that cannot be started; SE_ERR_NOASSOC another verb, or a document,
// folder or URL that no desktop handler takes (also when there is no QGuiApplication).
int ShellExecute(const QString& verb, const QString& file, const QString& parameters = {},
                 const QString& directory = {}, int showCommand = SW_SHOWNORMAL);

// Splits a command line into arguments like the platform's parser: blanks (space, tab) separate,
// double quotes group and toggle ("" is an empty argument), 2n backslashes before a quote give n
// backslashes and the quote toggles, 2n+1 give n backslashes and a literal quote; other
// backslashes stay as they are.
QStringList SplitCommandLine(const QString& parameters);

}   // namespace vl::shell
