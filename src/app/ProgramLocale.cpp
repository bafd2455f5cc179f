/*
 * Sets Qt's default locale from the program's language number; a number without a branch here gets
 * Korean.
 */
#include "app/ProgramLocale.h"

#include <QLocale>

void UseLanguageLocale(int language)
{
    QLocale locale(QLocale::Korean, QLocale::SouthKorea);
    if (language == 9)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    else if (language == 22)
        locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(locale);
}
