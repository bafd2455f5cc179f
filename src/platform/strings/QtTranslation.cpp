/*
 * Loads Qt's translation file for a language and keeps the translator in a static, because
 * installTranslator() does not take ownership and the object must outlive the call.
 */
#include "platform/strings/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace vl::strings {

bool InstallQtTranslation(int language)
{
    static std::unique_ptr<QTranslator> installed;
    // The old translator goes before the new file is tried, so a failed load leaves none
    // installed.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const char* name = language == 9 ? "qtbase_en" : language == 22 ? "qtbase_pt_BR"
                                                                    : "qtbase_ko";
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromLatin1(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

}   // namespace vl::strings
