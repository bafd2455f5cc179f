#pragma once
#include "platform/WinTypes.h"

// Writes the finished call of g_env.m_call as one call-history row (CallerLog for an incoming
// call, Dialbook for an outgoing one), then clears the call record. The row goes through the
// deferred writer (DeferredWrites.h): a database that refuses it keeps it until it answers, and
// the refusal is logged. Called once the call has ended (the UI thread for the user's calls, the
// call thread for the calls the program holds itself).
void WriteCallHistory(BOOL bIncoming);
// The same for the call and line state of another call state than g_env.
struct CallRecord;
struct LineState;
void WriteCallHistory(BOOL bIncoming, CallRecord& call, LineState& line);
