#pragma once
#include <QString>

// Starting programs and opening documents, never through a shell. Results follow the
// platform's convention: greater than 32 is success.
namespace vl::shell {

constexpr int SE_OK = 42;
constexpr int SE_ERR_FNF = 2;             // file not found
constexpr int SE_ERR_PNF = 3;             // path not found
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;        // no program to open this document

constexpr int SW_SHOWNORMAL = 1;

// verb "open" (or empty): an executable file is started with `parameters` split into arguments
// the way a command line is (quotes group, no shell); any other file is opened with the desktop's
// handler for it. A URL is opened with the desktop's handler. Returns > 32 on success.
int ShellExecute(const QString& verb, const QString& file, const QString& parameters = {},
                 const QString& directory = {}, int showCommand = SW_SHOWNORMAL);

// Splits a command line into arguments like the platform's parser: blanks separate, double
// quotes group, a backslash before a quote escapes it.
QStringList SplitCommandLine(const QString& parameters);

} // namespace vl::shell
