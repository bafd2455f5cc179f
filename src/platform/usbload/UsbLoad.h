#pragma once
// The telephone's library: three operations and a report callback.
//
// Contract the device link relies on:
// - CPIPERInit returns 0 when the telephone is attached and reports will arrive; it may be called
//   again after a removal (or while open: the link is then opened afresh).
// - CPIPERDeinit is idempotent; once it returns, no callback runs any more.
// - Reports arrive in order, on one thread of the library's own.
// - CPIPERInit and CPIPERDeinit are called by one thread at a time (deinit also from inside the
//   callback).
// - CPIPERSetDeviceState may be called from any thread, the callback's included; it returns 1
//   when the frame was accepted for the telephone and 0 when not (malformed, or no telephone).
//
// Behind it: a vendor driver (a shared library exporting the same three functions) when
// VELMORA_USBLOAD or the profile value [Telephone] "USBLoad Library" names one, else the simulated
// telephone on the Unix socket VELMORA_PHONE (default $XDG_RUNTIME_DIR/velmora-phone.sock).
#include "platform/WinTypes.h"

#include <QString>
#include <functional>

// One report: event code, payload length, payload. The library always hands over the whole
// 257-byte record, the bytes past the payload zeroed.
struct tagCbParams {
    BYTE byEvent;
    BYTE byLength;
    BYTE abyData[255];
};

using PIPER_CALLBACK = void (*)(tagCbParams* params);

int CPIPERInit(HWND hWnd, PIPER_CALLBACK callback);
void CPIPERDeinit(HWND hWnd);
int CPIPERSetDeviceState(const BYTE* frame, UINT size);

namespace vl::usbload {

// Where the link's own notices go (dropped records, lost connections); the program routes them to
// its daily log. Default: Qt's warning output.
void SetLogHandler(std::function<void(const QString&)> handler);

// True on the thread that delivers the reports (inside the callback).
bool IsReportThread();

// The socket of the simulated telephone the link would use now.
QString SimulatorSocketPath();

// Whether the simulated telephone at the other end of a connected Unix socket runs as this user
// (SO_PEERCRED). A simulator of another user could forge reports or sound, or hear what the
// program sends, so both the control and the sound connections are refused then; the refusal goes
// to the link's log, naming `socketPath`.
bool SimulatorPeerAllowed(int fd, const QString& socketPath);

// A command frame is [kind][count][count bytes]; its size must be exactly 2 + count.
bool IsValidCommandFrame(const BYTE* frame, UINT size);

}   // namespace vl::usbload
