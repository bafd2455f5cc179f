// Addrimport: puts the contacts of a vCard or CSV file into Velmora Desk's address book.
#include "addrimport/AddrImportApp.h"
#include "addrimport/ImportTexts.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/ProgramHome.h"
#include "core/VelmoraApp.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

// The steps build on each other: the program folder, then the message handler, then the report of
// a folder failure, then the language and the run itself.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Addrimport"));
    app.setOrganizationName(QStringLiteral("DRAV"));

    QStringList arguments = app.arguments();
    // The first argument is the program itself, not an option.
    arguments.removeFirst();
    const AddrImportOptions options = ParseAddrImportArguments(arguments);

    // The data layer finds the database log-in (Velmora.ini) and the daily log in the home.
    const QString home = velmora::ProgramFolder(QCoreApplication::applicationDirPath());
    g_env.m_strAppPath = home;
    theApp.m_strAppPath = home;

    QString homeError;
    // The result is kept until a message handler is in place to show it.
    const bool homeReady = velmora::PrepareProgramFolder(QCoreApplication::applicationDirPath(), home, &homeError);

    if (options.noPreview) {
        // Without a preview, messages go to the console and are answered with OK at once, so none
        // of them waits for a user.
        SetMessageBoxHandler([](const QString& text, UINT style) {
            // The icon bits are compared as a whole, because MB_ICONEXCLAMATION (0x30) contains
            // the bit of MB_ICONSTOP (0x10).
            const bool failure = (style & 0xF0) == MB_ICONSTOP || (style & 0xF0) == MB_ICONEXCLAMATION;
            std::fprintf(failure ? stderr : stdout, "%s\n", text.toUtf8().constData());
            return IDOK;
        });
    } else {
        SetMessageBoxHandler([](const QString& text, UINT style) {
            // Looked up for each box, since the handler is installed before the language is
            // loaded.
            const QString title = vl::strings::LoadString(addrimport::IDS_TITLE);
            if ((style & 0xF0) == MB_ICONSTOP || (style & 0xF0) == MB_ICONEXCLAMATION)
                QMessageBox::warning(nullptr, title, text);
            else
                QMessageBox::information(nullptr, title, text);
            return IDOK;
        });
    }
    if (!homeReady) {
        ShowMessageBox(QStringLiteral("Addrimport: ") + homeError, MB_ICONSTOP);
        return 1;
    }
    LoadAddrImportLanguage(home, QCoreApplication::applicationDirPath());
    return CAddrImportApp(options).Run();
}
