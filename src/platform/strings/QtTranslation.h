#pragma once

// Qt's own texts (standard buttons, file and print dialogs) in the program's language.
namespace vl::strings {

// Installs Qt's translation for a `Language` code: 9 English, 22 Brazilian Portuguese, any other
// code Korean, like the built-in texts. Replaces the one installed before; false when Debian's
// translation file for that language is not installed (Qt's English texts stay).
bool InstallQtTranslation(int language);

}   // namespace vl::strings
