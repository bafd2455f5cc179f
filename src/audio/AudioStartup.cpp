#include "audio/AudioStartup.h"

#include "audio/Wave.h"
#include "platform/waveio/WaveIo.h"

namespace velmora::audio {

QStringList WaveOutDeviceNames() { return vl::wave::WaveOutDeviceNames(); }
QStringList WaveInDeviceNames() { return vl::wave::WaveInDeviceNames(); }
bool CodecTest(CWave& wave, int codec) { return wave.SetFormat(codec, 1500) != FALSE; }

}   // namespace velmora::audio
