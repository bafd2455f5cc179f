#pragma once
#include "platform/WinTypes.h"

// Writes the finished call of g_env.m_call as one call-history row (CallerLog for an incoming
// call, Dialbook for an outgoing one) on a connection of its own, then clears the call record,
// also after a failure. Failures are written to the daily log. Runs on the UI thread once the
// call has ended.
void WriteCallHistory(BOOL bIncoming);
