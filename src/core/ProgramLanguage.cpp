#include "core/ProgramLanguage.h"

#include "core/Log.h"
#include "platform/strings/QtTranslation.h"
#include "platform/strings/StringTable.h"

#include <QCoreApplication>

void LoadProgramLanguage(int language, const QString& home, const QString& stem)
{
    vl::strings::SetMissingTextLog([home](const QString& line) { WriteLog(home, line); });
    vl::strings::InstallQtTranslation(0);
    if (language != 9 && language != 22)
        return;
    const QString pack = stem + (language == 9 ? QStringLiteral("Eng") : QStringLiteral("Bra"));
    for (const QString& folder : {home, QCoreApplication::applicationDirPath()}) {
        if (vl::strings::LoadLanguagePack(folder, pack)) {
            vl::strings::InstallQtTranslation(language);
            return;
        }
    }
    ShowMessageBox(QStringLiteral("LoadLibrary Error!!"));
}
