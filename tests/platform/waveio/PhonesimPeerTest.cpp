// The simulated telephone's sound device talks only to a simulator of this user.
#include "ForeignUserSocket.h"
#include "platform/usbload/UsbLoad.h"
#include "platform/waveio/PhoneSound.h"
#include "platform/waveio/WaveIo.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace vl::wave;

// WHEN the sound socket is served by a process of another user THEN the device is still listed
// but input and output refuse to open on it, and the link's log says why.
TEST(PhonesimPeerTest, SoundSocketOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to serve the socket as another user";
    QStringList log;
    vl::usbload::SetLogHandler([&](const QString& text) { log << text; });
    SetEnabledBackends({"phonesim"});
    velmora::test::ForeignUserSocket foreign(phonesound::SocketPath());
    ASSERT_TRUE(foreign.listening()) << foreign.error().toStdString();
    ASSERT_EQ(WaveInDeviceNames(), QStringList{QString::fromUtf8(phonesound::kInputName)});

    std::unique_ptr<WaveIn> in;
    EXPECT_EQ(WaveIn::Open(&in, 0, WaveFormat::telephonePcm(), {}), MMSYSERR_ALLOCATED);
    std::unique_ptr<WaveOut> out;
    EXPECT_EQ(WaveOut::Open(&out, 0, WaveFormat::telephonePcm(), {}), MMSYSERR_ALLOCATED);
    vl::usbload::SetLogHandler({});
    const QString line = QStringLiteral("telephone socket %1 belongs to another user; refused").arg(phonesound::SocketPath());
    EXPECT_EQ(log, QStringList({line, line})) << log.join(u'\n').toStdString();
}
