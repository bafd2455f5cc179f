#pragma once
#include "platform/WinTypes.h"

#include <QString>

// The program's message box of a text with the style's buttons and icon; the answer as IDOK,
// IDCANCEL, IDYES or IDNO. A box that ends without the user's answer (the program is being ended
// while it waits) answers Cancel or No, so that no question counts as agreed to. UI thread.
int ShowProgramMessageBox(const QString& text, UINT style);

// A box of start-up: a plain OK box is shown without waiting for it, so that start-up goes on and a
// kill request is answered while it is open; a question still waits for its answer (IDOK at once
// for the first). UI thread.
int ShowStartupMessageBox(const QString& text, UINT style);
// Waits until the boxes start-up left open are closed (a failed start-up lets its user read why)
// or the program is being ended. UI thread.
void WaitForStartupMessageBoxes();
