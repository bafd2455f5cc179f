// The live-audio service against a real UDP client on loopback: hello, status, format and
// audio packets with the 11-byte header, the allowed listener only.
#include "AudioFixture.h"
#include "audio/LiveAudioSocket.h"
#include "platform/msg/Clock.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

using namespace audiotest;

namespace {

struct Packet {
    int type = 0;
    DWORD sequence = 0;
    int length = 0;
    QByteArray payload;
    int size = 0;
};

class LiveAudioTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        ASSERT_TRUE(service.Open(0));
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
    }

    void Send(BYTE type)
    {
        QByteArray p(11, '\0');
        p[0] = char(type);
        client.writeDatagram(p, QHostAddress::LocalHost, service.LocalPort());
        PumpUntil([] { return false; }, 30);   // let the service answer
    }

    std::vector<Packet> Receive(int waitMs = 100)
    {
        std::vector<Packet> got;
        PumpUntil([&] { return client.hasPendingDatagrams(); }, waitMs);
        while (client.hasPendingDatagrams()) {
            const QByteArray d = client.receiveDatagram().data();
            Packet p;
            p.size = int(d.size());
            if (d.size() >= 11) {
                const auto* b = reinterpret_cast<const std::uint8_t*>(d.constData());
                p.type = b[0];
                p.sequence = vl::acm::WaveFormat::get32(b + 1);
                p.length = vl::acm::WaveFormat::get16(b + 5);
                p.payload = d.mid(11);
            }
            got.push_back(p);
        }
        return got;
    }

    vl::ManualClock clock;
    vl::ScopedClock scoped{clock};
    CLiveAudioSocket service;
    QUdpSocket client;
};

}   // namespace

TEST_F(LiveAudioTest, HelloGetsAReplyAtOnceAndOneStatusWithinThreeSeconds)
{
    // Nothing goes out before the listener has spoken.
    service.SendStatus(1);
    EXPECT_EQ(service.Status(), "3");
    EXPECT_TRUE(Receive(50).empty());

    Send(LIVE_HELLO);
    auto got = Receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, LIVE_HELLO);
    EXPECT_EQ(got[0].size, 11);
    EXPECT_EQ(got[0].length, 0);

    Send(LIVE_STATUS);   // a second request before the answer: still one answer
    clock.advance(3000);
    got = Receive(300);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, LIVE_STATUS);
    EXPECT_EQ(got[0].payload, "3");
    clock.advance(3000);
    EXPECT_TRUE(Receive(50).empty());

    // Later changes are sent at once to the known peer.
    service.SendStatus(0);
    got = Receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, "4");
}

TEST_F(LiveAudioTest, OnlyTheAllowedListenerIsAnswered)
{
    service.SetListenerAddress(QHostAddress("127.0.0.2"));
    service.SendStatus(0);
    Send(LIVE_HELLO);
    EXPECT_TRUE(Receive(100).empty());
    EXPECT_FALSE(service.HasPeer());
    // The default listener is the loopback address.
    EXPECT_TRUE(CLiveAudioSocket::ListenerAddressSetting().isLoopback());
}

TEST_F(LiveAudioTest, FormatAndAudioPacketsFollowTheRecording)
{
    Send(LIVE_HELLO);
    Receive();
    CWave rec;
    rec.SetFormat(5, 1500);   // A-law: announced as A-law, not as PCM
    rec.m_Writer.m_strFileName = path("live.wav");
    rec.m_Writer.m_bCompress = 1;
    ASSERT_TRUE(rec.m_Writer.Open(&rec));
    Send(LIVE_FORMAT);
    EXPECT_TRUE(Receive(50).empty());   // nothing bound yet: no answer
    service.BindRecorder(&rec);
    Send(LIVE_FORMAT);
    auto got = Receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, LIVE_FORMAT);
    ASSERT_EQ(got[0].length, 18);
    EXPECT_EQ(vl::acm::WaveFormat::get16(reinterpret_cast<const std::uint8_t*>(got[0].payload.constData())), 0x0006);

    const QByteArray block(750, '\x55');
    service.SendAudio(&rec, reinterpret_cast<const BYTE*>(block.constData()), 750);
    EXPECT_TRUE(Receive(50).empty());   // not streaming yet
    Send(LIVE_AUDIO);
    for (int i = 0; i < 3; ++i)
        service.SendAudio(&rec, reinterpret_cast<const BYTE*>(block.constData()), 750);
    got = Receive();
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[std::size_t(i)].type, LIVE_AUDIO);
        EXPECT_EQ(got[std::size_t(i)].sequence, DWORD(i));
        EXPECT_EQ(got[std::size_t(i)].length, 750);
        EXPECT_EQ(got[std::size_t(i)].size, 11 + 750);
        EXPECT_EQ(got[std::size_t(i)].payload, block);
    }
    // The peer's stop: answered, no more audio, the count kept until the recording ends.
    Send(LIVE_STOP);
    got = Receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, LIVE_STOP);
    service.SendAudio(&rec, reinterpret_cast<const BYTE*>(block.constData()), 750);
    EXPECT_TRUE(Receive(50).empty());
    EXPECT_EQ(service.Sequence(), 3u);
    service.EndStream();
    EXPECT_EQ(service.Sequence(), 0u);

    // An uncompressed recording is announced as the 18-byte PCM block.
    CWave pcm;
    pcm.SetFormat(1, 1500);
    pcm.m_Writer.m_strFileName = path("pcm.wav");
    ASSERT_TRUE(pcm.m_Writer.Open(&pcm));
    service.BindRecorder(&pcm);
    Send(LIVE_FORMAT);
    got = Receive();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].length, 18);
    EXPECT_EQ(vl::acm::WaveFormat::get16(reinterpret_cast<const std::uint8_t*>(got[0].payload.constData())), 0x0001);
    rec.m_Writer.Close(&rec);
    pcm.m_Writer.Close(&pcm);
}
