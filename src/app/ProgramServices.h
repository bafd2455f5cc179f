#pragma once
#include "core/StartupServices.h"

// What this program has of the pieces start-up calls on.
class ProgramServices : public CStartupServices {
};
