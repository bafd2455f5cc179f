#pragma once
// The event pump moved to the shared wait helper; kept so older includes still build.
#include "Wait.h"
