#pragma once

// The program's language setting (18 Korean, 9 English, 22 Brazilian Portuguese) becomes the
// default locale, so that date and time pickers and number texts follow it, and the toolkit's
// own texts (standard buttons, file dialogs) come in that language where a translation of them
// is installed. Called by start-up before the first window is made. UI thread.
void UseLanguageLocale(int language);
