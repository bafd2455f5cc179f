#pragma once
#include "platform/WinTypes.h"

#include <QString>

// The program's message box of a text with the style's buttons and icon; the answer as IDOK,
// IDCANCEL, IDYES or IDNO. A box that ends without the user's answer (the program is being ended
// while it waits) answers Cancel or No, so that no question counts as agreed to. UI thread.
int ShowProgramMessageBox(const QString& text, UINT style);
