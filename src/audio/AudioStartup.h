#pragma once
// What start-up asks of the sound layer: the device names the telephone search runs over and
// the codec test on the application's own wave object.
#include <QStringList>

class CWave;

namespace velmora::audio {

QStringList WaveOutDeviceNames();   // by device index
QStringList WaveInDeviceNames();
// CWave::SetFormat(codec, 1500) on `wave` (the application's own wave object).
bool CodecTest(CWave& wave, int codec);

}   // namespace velmora::audio
