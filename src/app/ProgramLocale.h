#pragma once

// The program's language setting (18 Korean, 9 English, 22 Brazilian Portuguese) becomes the
// default locale, so that date and time pickers and number texts follow it (the toolkit's own
// texts follow the language pack that start-up loads, platform/strings/QtTranslation.h). Called
// by start-up before the first window is made. UI thread.
void UseLanguageLocale(int language);
