#include "app/ProgramLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void UseLanguageLocale(int language)
{
    QLocale locale(QLocale::Korean, QLocale::SouthKorea);
    if (language == 9)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    else if (language == 22)
        locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(locale);

    static QTranslator toolkit;
    QCoreApplication::removeTranslator(&toolkit);
    if (toolkit.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&toolkit);
}
