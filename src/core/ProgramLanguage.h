#pragma once
#include <QString>

// Loads a program's language pack for `language` (9 English, 22 Brazilian Portuguese; any other
// code keeps the built-in Korean texts): "<stem>Eng" or "<stem>Bra" from the home, else from beside
// the executable, and Qt's own buttons and dialogs then speak the language of the texts in use.
// A pack that cannot be loaded gives "LoadLibrary Error!!" and the built-in texts. Texts a pack
// lacks are shown in Korean and noted in the home's daily log.
void LoadProgramLanguage(int language, const QString& home, const QString& stem);
