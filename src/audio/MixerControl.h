#pragma once
// A mixer-control wrapper of the application object. None is ever opened, so setting a level
// reports failure and changes nothing.
#include "platform/WinTypes.h"

class CMixerControl {
public:
    BOOL IsOpen() const { return FALSE; }
    BOOL SetLevel(DWORD /*level*/) { return FALSE; }
};
