// Wave devices over the null backend: the device list, buffers returned in order with their
// byte counts, stop and reset, sharing one input, thread-mode notices and playback.
#include "Wait.h"
#include "platform/msg/MessageThread.h"
#include "platform/waveio/NullBackend.h"
#include "platform/waveio/WaveIo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using namespace vl::wave;

namespace {

bool PumpUntil(const std::function<bool()>& done, int ms = 5000) { return velmora::test::PumpUntil(done, ms); }

struct Buffers {
    std::vector<std::vector<char>> data;
    std::vector<WAVEHDR> hdr;
    explicit Buffers(int n, DWORD bytes) : data(std::size_t(n), std::vector<char>(bytes)), hdr(std::size_t(n))
    {
        for (int i = 0; i < n; ++i) {
            hdr[std::size_t(i)].lpData = data[std::size_t(i)].data();
            hdr[std::size_t(i)].dwBufferLength = bytes;
        }
    }
};

// Lets the null input device record only as many bytes as the test allows: a chunk that would
// go past the allowance waits inside the device until more is allowed or the gate opens. The
// device's reader starts at Open, so the first chunk waits until the test has started.
class RecordingGate {
public:
    RecordingGate() : m_state(std::make_shared<State>())
    {
        NullBackend::instance()->setSignal([state = m_state](std::uint8_t* d, std::size_t n, std::uint64_t, const WaveFormat&) {
            std::fill(d, d + n, std::uint8_t(0));
            std::unique_lock g(state->lock);
            state->pending = n;
            state->waiting = true;
            state->cv.notify_all();
            state->cv.wait(g, [&] { return state->open || state->passed + n <= state->allowed; });
            state->waiting = false;
            state->passed += n;
        });
    }
    ~RecordingGate() { open(); }

    // Allows `bytes` recorded bytes in all (whole chunks of them).
    void allow(std::uint64_t bytes)
    {
        std::lock_guard g(m_state->lock);
        m_state->allowed = bytes;
        m_state->cv.notify_all();
    }
    // Waits until the device holds at a chunk past the allowance: everything allowed before it has
    // been handed to the recording handles. The bytes that passed, or -1 on time-out.
    std::int64_t waitHeld(int ms = 5000)
    {
        std::unique_lock g(m_state->lock);
        const bool held = m_state->cv.wait_for(g, std::chrono::milliseconds(ms), [&] {
            return m_state->waiting && m_state->passed + m_state->pending > m_state->allowed;
        });
        return held ? std::int64_t(m_state->passed) : -1;
    }
    void open()
    {
        std::lock_guard g(m_state->lock);
        m_state->open = true;
        m_state->cv.notify_all();
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable cv;
        std::uint64_t allowed = 0, passed = 0;
        std::size_t pending = 0;
        bool waiting = false, open = false;
    };
    std::shared_ptr<State> m_state;   // shared with the device's thread, which may outlive the gate
};

class WaveIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NullBackend::instance()->reset();
        NullBackend::instance()->setSpeed(20);
        SetEnabledBackends({"null"});
    }
    void TearDown() override { NullBackend::instance()->reset(); }

    // Window-mode notices into a list, on this thread.
    Callback Collect(std::vector<std::pair<WAVEHDR*, DWORD>>* seen)
    {
        Callback cb;
        cb.kind = CALLBACK_WINDOW;
        cb.window = &m_window;
        cb.onNotice = [seen](UINT message, WAVEHDR* h) {
            if (message == MM_WIM_DATA || message == MM_WOM_DONE)
                seen->push_back({h, h->dwBytesRecorded});
        };
        return cb;
    }

    QObject m_window;
};

}   // namespace

TEST_F(WaveIoTest, DevicesRunOverTheEnabledBackendsInOrder)
{
    NullBackend::instance()->setDeviceNames({"Mic A", "Speakers (Drav USB Velmora Audio)"}, {"Out A"});
    EXPECT_EQ(WaveInDeviceNames(), QStringList({"Mic A", "Speakers (Drav USB Velmora Audio)"}));
    EXPECT_EQ(waveInGetNumDevs(), 2u);
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    std::unique_ptr<WaveIn> in;
    EXPECT_EQ(WaveIn::Open(&in, 2, WaveFormat::telephonePcm(), {}), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(WaveIn::Open(&in, WAVE_MAPPER, WaveFormat::telephonePcm(), {}), MMSYSERR_NOERROR);
    WaveFormat gsm = WaveFormat::telephonePcm();
    gsm.wFormatTag = 0x31;
    EXPECT_EQ(WaveIn::Query(0, gsm), WAVERR_BADFORMAT);
    SetEnabledBackends({"no-such-backend"});
    EXPECT_TRUE(WaveInDeviceNames().isEmpty());
    EXPECT_FALSE(waveOutGetErrorText(MMSYSERR_ALLOCATED).isEmpty());
}

TEST_F(WaveIoTest, BuffersComeBackInOrderFullThenPartialOnStopAndAllOnReset)
{
    std::vector<std::pair<WAVEHDR*, DWORD>> seen;
    std::unique_ptr<WaveIn> in;
    RecordingGate gate;   // after `in`: opened before the handle's destructor joins the device
    ASSERT_EQ(WaveIn::Open(&in, 0, WaveFormat::telephonePcm(), Collect(&seen)), MMSYSERR_NOERROR);
    Buffers b(5, 1000);
    for (auto& h : b.hdr) {
        EXPECT_EQ(in->AddBuffer(&h), WAVERR_UNPREPARED);
        ASSERT_EQ(in->Prepare(&h), MMSYSERR_NOERROR);
        ASSERT_EQ(in->AddBuffer(&h), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(in->AddBuffer(&b.hdr[0]), WAVERR_STILLPLAYING);
    ASSERT_EQ(in->Start(), MMSYSERR_NOERROR);

    // Two buffers and a part of the third are recorded, then the device holds.
    gate.allow(2400);
    const std::int64_t recorded = gate.waitHeld();
    ASSERT_GT(recorded, 2000);
    ASSERT_LT(recorded, 3000);
    EXPECT_EQ(in->PositionBytes(), DWORD(recorded));
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 2; }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(&b.hdr[0], DWORD(1000)));
    EXPECT_EQ(seen[1], std::make_pair(&b.hdr[1], DWORD(1000)));
    EXPECT_TRUE(b.hdr[0].dwFlags & WHDR_DONE);
    EXPECT_EQ(in->Unprepare(&b.hdr[2]), WAVERR_STILLPLAYING);
    EXPECT_EQ(in->Close(), WAVERR_STILLPLAYING);

    // Stop hands back the buffer being filled with what it holds; the empty ones stay queued.
    ASSERT_EQ(in->Stop(), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen[2], std::make_pair(&b.hdr[2], DWORD(recorded - 2000)));
    EXPECT_EQ(in->Close(), WAVERR_STILLPLAYING);

    // Reset hands back all the rest, in order, before it returns.
    ASSERT_EQ(in->Reset(), MMSYSERR_NOERROR);
    EXPECT_FALSE(b.hdr[4].dwFlags & WHDR_INQUEUE);
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 5; }));
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[3], std::make_pair(&b.hdr[3], DWORD(0)));
    EXPECT_EQ(seen[4], std::make_pair(&b.hdr[4], DWORD(0)));
    gate.open();
    EXPECT_EQ(in->Close(), MMSYSERR_NOERROR);
}

TEST_F(WaveIoTest, TwoUsersOfOneInputBothGetEveryByteAndAnotherFormatIsRefused)
{
    // A ramp, so that each user's bytes can be checked for gaps and repeats.
    NullBackend::instance()->setSignal([](std::uint8_t* d, std::size_t n, std::uint64_t offset, const WaveFormat&) {
        for (std::size_t i = 0; i < n; i += 2) {
            const auto v = std::uint16_t((offset + i) / 2);
            d[i] = std::uint8_t(v);
            d[i + 1] = std::uint8_t(v >> 8);
        }
    });
    std::vector<std::pair<WAVEHDR*, DWORD>> seenA, seenB;
    std::unique_ptr<WaveIn> a, b;
    ASSERT_EQ(WaveIn::Open(&a, 0, WaveFormat::telephonePcm(), Collect(&seenA)), MMSYSERR_NOERROR);
    ASSERT_EQ(WaveIn::Open(&b, 0, WaveFormat::telephonePcm(), Collect(&seenB)), MMSYSERR_NOERROR);
    WaveFormat other = WaveFormat::telephonePcm();
    other.nSamplesPerSec = 16000;
    other.nAvgBytesPerSec = 32000;
    std::unique_ptr<WaveIn> c;
    EXPECT_EQ(WaveIn::Open(&c, 0, other, {}), MMSYSERR_ALLOCATED);

    Buffers ba(4, 640), bb(4, 640);
    for (int i = 0; i < 4; ++i) {
        a->Prepare(&ba.hdr[std::size_t(i)]);
        a->AddBuffer(&ba.hdr[std::size_t(i)]);
        b->Prepare(&bb.hdr[std::size_t(i)]);
        b->AddBuffer(&bb.hdr[std::size_t(i)]);
    }
    a->Start();
    b->Start();
    ASSERT_TRUE(PumpUntil([&] { return seenA.size() == 4 && seenB.size() == 4; }));
    for (const auto* bufs : {&ba, &bb}) {
        const auto* first = reinterpret_cast<const std::uint16_t*>(bufs->data[0].data());
        std::uint16_t expect = first[0];
        for (const auto& d : bufs->data) {
            const auto* s = reinterpret_cast<const std::uint16_t*>(d.data());
            for (int i = 0; i < 320; ++i)
                ASSERT_EQ(s[i], expect++);
        }
    }
    a->Reset();
    b->Reset();
    EXPECT_EQ(a->Close(), MMSYSERR_NOERROR);
    EXPECT_EQ(b->Close(), MMSYSERR_NOERROR);
}

TEST_F(WaveIoTest, ThreadModeNoticesArriveAsThreadMessagesWithTheTag)
{
    std::mutex lock;
    std::vector<std::pair<WPARAM, WAVEHDR*>> got;
    vl::MessageThread thread("record");
    ASSERT_TRUE(thread.start([&](const vl::ThreadMessage& m) {
        if (m.message == MM_WIM_DATA) {
            std::lock_guard g(lock);
            got.push_back({m.wParam, reinterpret_cast<WAVEHDR*>(m.lParam)});
        }
    }));
    Callback cb;
    cb.kind = CALLBACK_THREAD;
    cb.threadId = thread.threadId();
    cb.tag = 77;
    std::unique_ptr<WaveIn> in;
    ASSERT_EQ(WaveIn::Open(&in, 0, WaveFormat::telephonePcm(), cb), MMSYSERR_NOERROR);
    Buffers b(2, 320);
    for (auto& h : b.hdr) {
        in->Prepare(&h);
        in->AddBuffer(&h);
    }
    in->Start();
    ASSERT_TRUE(PumpUntil([&] { std::lock_guard g(lock); return got.size() == 2; }));
    EXPECT_EQ(got[0].first, 77u);
    EXPECT_EQ(got[0].second, &b.hdr[0]);
    EXPECT_EQ(got[1].second, &b.hdr[1]);
    EXPECT_EQ(in->Close(), MMSYSERR_NOERROR);
}

TEST_F(WaveIoTest, PlaybackPlaysEveryByteInOrderWithVolumeAndResetReturnsTheRest)
{
    std::vector<std::pair<WAVEHDR*, DWORD>> seen;
    std::unique_ptr<WaveOut> out;
    ASSERT_EQ(WaveOut::Open(&out, 0, WaveFormat::telephonePcm(), Collect(&seen)), MMSYSERR_NOERROR);
    Buffers b(2, 800);
    for (std::size_t i = 0; i < 2; ++i) {
        auto* s = reinterpret_cast<std::int16_t*>(b.data[i].data());
        for (int k = 0; k < 400; ++k)
            s[k] = std::int16_t(1000 * (i + 1));
        out->Prepare(&b.hdr[i]);
        ASSERT_EQ(out->Write(&b.hdr[i]), MMSYSERR_NOERROR);
    }
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0].first, &b.hdr[0]);
    EXPECT_EQ(out->PositionBytes(), 1600u);
    QByteArray played = NullBackend::instance()->played(0);
    ASSERT_EQ(played.size(), 1600);
    EXPECT_EQ(reinterpret_cast<const std::int16_t*>(played.constData())[399], 1000);
    EXPECT_EQ(reinterpret_cast<const std::int16_t*>(played.constData())[400], 2000);

    // Half volume on both channels halves the samples.
    ASSERT_EQ(waveOutSetVolume(0, 0x80008000u), MMSYSERR_NOERROR);
    DWORD vol = 0;
    out->GetVolume(&vol);
    EXPECT_EQ(vol, 0x80008000u);
    NullBackend::instance()->clearPlayed();
    NullBackend::instance()->setSpeed(0.05);   // slow enough to reset in the middle
    std::unique_ptr<WaveOut> slow;
    ASSERT_EQ(WaveOut::Open(&slow, 0, WaveFormat::telephonePcm(), Collect(&seen)), MMSYSERR_NOERROR);
    seen.clear();
    for (auto& h : b.hdr)
        ASSERT_EQ(slow->Write(&h), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([&] { return !NullBackend::instance()->played(0).isEmpty(); }));
    ASSERT_EQ(slow->Reset(), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0].first, &b.hdr[0]);
    EXPECT_EQ(seen[1].first, &b.hdr[1]);
    played = NullBackend::instance()->played(0);
    EXPECT_LT(played.size(), 1600);
    EXPECT_NEAR(reinterpret_cast<const std::int16_t*>(played.constData())[0], 500, 1);
    EXPECT_EQ(slow->Close(), MMSYSERR_NOERROR);
    EXPECT_EQ(slow->SetPlaybackRate(0x10000), MMSYSERR_NOTSUPPORTED);
}

TEST_F(WaveIoTest, AlsaListsWhatTheSystemHasAndRefusesMissingDevices)
{
    // The machine may have no sound card: the list may be empty, never wrong.
    SetEnabledBackends({"alsa"});
    const QStringList names = WaveInDeviceNames();
    for (const QString& n : names)
        EXPECT_TRUE(n.contains('(') && n.endsWith(')')) << n.toStdString();
    std::unique_ptr<WaveIn> in;
    EXPECT_EQ(WaveIn::Open(&in, UINT(names.size()), WaveFormat::telephonePcm(), {}), MMSYSERR_BADDEVICEID);
    std::unique_ptr<WaveOut> out;
    EXPECT_EQ(WaveOut::Open(&out, UINT(WaveOutDeviceNames().size()), WaveFormat::telephonePcm(), {}),
              MMSYSERR_BADDEVICEID);
}
