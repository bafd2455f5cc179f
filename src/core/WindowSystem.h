#pragma once

// The skinned windows need X11: their masks and the positions they keep are not honoured by a
// Wayland compositor. On a Wayland session the programs therefore run through XWayland, unless the
// user chose a platform (QT_QPA_PLATFORM). Call before the application object is made.
void ChooseWindowSystem();
