#pragma once
// The sound side of the simulated telephone: its own Unix socket beside the control socket
// (<control socket>.audio), one connection per audio stream, frames of platform/usbload's
// PhoneWire. The program opens a stream with AudioOpen [direction][18-byte format]; the
// telephone then sends the far end's voice as AudioData (capture), or takes what the program
// plays as AudioData (playback). Sound is 8 kHz 16-bit mono PCM.
#include <QString>
#include <cstdint>

namespace vl::wave::phonesound {

constexpr std::uint8_t kCapture = 0;    // the line's sound to the program
constexpr std::uint8_t kPlayback = 1;   // the program's sound to the line

// Named like the telephone's own USB sound device.
inline const char* const kInputName = "Microphone (Drav USB Velmora Audio)";
inline const char* const kOutputName = "Speakers (Drav USB Velmora Audio)";

QString SocketPath();

}   // namespace vl::wave::phonesound
