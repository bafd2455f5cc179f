#pragma once
#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

// How the import program was started: `Addrimport [window] [--yes] [file]`. The address book passes
// its window's handle in decimal; without a file the user picks one; --yes adds the contacts without
// showing them first (for scripts), with the messages on the standard streams.
struct AddrImportOptions {
    HWND addressBook = 0;
    QString file;
    bool noPreview = false;
};
AddrImportOptions ParseAddrImportArguments(const QStringList& arguments);

// Loads the language pack of the main program's Language setting (English 9, Brazilian
// Portuguese 22) from the program's home, else from beside the executable.
void LoadAddrImportLanguage(const QString& home, const QString& executableFolder);

// One run of the import program: the file, its contacts shown, the customers added, and the
// address book told that the import has ended.
class CAddrImportApp {
public:
    explicit CAddrImportApp(const AddrImportOptions& options) : m_options(options) {}
    // Returns the program's exit code: 0 when the import was done or left by the user, 1 when it failed.
    int Run();

private:
    int Import();
    void TellAddressBook();

    AddrImportOptions m_options;
    bool m_bTold = false;
};
