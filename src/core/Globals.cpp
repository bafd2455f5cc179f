// The two shared objects, in one unit so that g_env is constructed before theApp and
// destroyed after it.
#include "core/GlobalEnv.h"
#include "core/VelmoraApp.h"

CGlobalEnv g_env;
CVelmoraApp theApp;
vl::CriticalSection g_csSwitchOnOff;
