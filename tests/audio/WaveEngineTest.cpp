// The wave engine on the null and simulated telephone devices: tones survive every codec,
// the end of a recording is kept, stops and restarts never corrupt, failed starts leave no
// device running, two recordings share the input, and playback ends exactly once.
#include "AudioFixture.h"
#include "audio/AudioStartup.h"
#include "core/VelmoraApp.h"
#include "phonesim/SoundServer.h"
#include "platform/waveio/PhoneSound.h"

#include <QFile>

using namespace audiotest;
using vl::wave::NullBackend;

namespace {

// `codec` alone does not decide what is stored: index 1 appears both as pcm and as gsm, and
// `compress` picks between them. `tag` is the format tag expected in the finished file.
struct ToneCase {
    const char* name;
    int codec;
    bool compress;
    std::uint16_t tag;
};

class ToneThroughDeviceTest : public AudioTest, public ::testing::WithParamInterface<ToneCase> {};

}   // namespace

// One pass through both directions: the null device's tone is recorded and encoded, then the file
// is opened, decoded and played back to the same device. A wrong rate or a broken decoder shows up
// as a shifted or smeared pitch.
TEST_P(ToneThroughDeviceTest, A1kHzToneKeepsItsFrequency)
{
    const ToneCase c = GetParam();
    CWave rec;
    Listener l;
    ASSERT_TRUE(Record(rec, path("tone.wav"), c.codec, c.compress, 16000, l));
    CWave player;
    const QByteArray played = PlayAll(player, path("tone.wav"), WAVE_MODE_LOAD);
    EXPECT_EQ(player.m_pwfxSource.wFormatTag, c.tag);
    // One second is 16000 bytes of PCM. The slack of 1000 covers an incomplete codec block dropped
    // at the end, which for GSM is less than 640 bytes.
    ASSERT_GE(played.size(), 15000);
    EXPECT_NEAR(DominantHz(played), 1000, 25);
    // A peak at 1 kHz could still stand in heavy noise. Asking for 50 times the strength found at
    // 1500 Hz makes the tone stand clear of its surroundings.
    EXPECT_GT(Goertzel(played, 1000), 50 * Goertzel(played, 1500));
}

INSTANTIATE_TEST_SUITE_P(Codecs, ToneThroughDeviceTest,
                         ::testing::Values(ToneCase{"pcm", 1, false, 0x0001}, ToneCase{"alaw", 5, true, 0x0006},
                                           ToneCase{"mulaw", 6, true, 0x0007}, ToneCase{"gsm", 1, true, 0x0031}),
                         [](const auto& info) { return std::string(info.param.name); });

class WaveEngineTest : public AudioTest {};

// The second argument of SetFormat is a wanted buffer size in PCM bytes, and m_nCodecBlockSize is
// that size cut down to whole codec blocks. A GSM block takes 640 bytes, so 1500 becomes 2 * 640 =
// 1280.
TEST_F(WaveEngineTest, CodecIndexesMapToTheirFormats)
{
    CWave w;
    ASSERT_TRUE(w.SetFormat(0, 1500));   // 0 is GSM 6.10 on a current system
    EXPECT_EQ(w.m_wCodecTag, 0x31);
    EXPECT_EQ(w.m_nCodecBlockSize, 1280u);   // two whole 320-sample blocks
    EXPECT_EQ(w.m_pwfxSource.byteSize(), 28u);
    // 8000 samples of 2 bytes: the source side stays at the PCM rate whichever codec is chosen.
    EXPECT_EQ(w.m_pwfxSource.nAvgBytesPerSec, 16000u);
    ASSERT_TRUE(w.SetFormat(2, 1500));
    ASSERT_TRUE(w.m_pwfxCodec);
    EXPECT_EQ(w.m_pwfxCodec->byteSize(), 28u);
    // 24 bytes for every 240 samples at 8000 samples a second gives 8000 / 240 * 24 = 800.
    EXPECT_EQ(w.m_pwfxCodec->nAvgBytesPerSec, 800u);
    EXPECT_EQ(w.m_pwfxCodec->nBlockAlign, 24);
    // A block of 240 samples is 480 bytes of PCM, and three of them fit into 1500: 3 * 480 = 1440.
    EXPECT_EQ(w.m_nCodecBlockSize, 1440u);
    ASSERT_TRUE(w.SetFormat(5, 1500));
    // A-law works sample by sample, so 1500 bytes need no rounding.
    EXPECT_EQ(w.m_nCodecBlockSize, 1500u);
    // TrueSpeech (index 9 and any other) can only be decoded: no recording format.
    EXPECT_FALSE(w.SetFormat(9, 1500));
    // The refused index also clears the format left by SetFormat(5), so a caller that ignores the
    // result does not go on encoding with the previous codec.
    EXPECT_FALSE(w.m_pwfxCodec);
    EXPECT_EQ(CWave::CodecTagForIndex(9), 0x22);
    EXPECT_TRUE(velmora::audio::CodecTest(w, 4));
}

// The file is only complete if the buffer being filled at the stop comes back with its partial
// content and is written before the done notice.
TEST_F(WaveEngineTest, TheEndOfARecordingIsWrittenAndDoneComesOnce)
{
    NullBackend::instance()->setSpeed(1);
    CWave w;
    w.SetFormat(1, 1500);
    w.m_Writer.m_strFileName = path("end.wav");
    Listener l;
    ASSERT_TRUE(w.Record(nullptr, 1280, &l, 0, CALLBACK_WINDOW));
    EXPECT_TRUE(w.m_bRecording);
    ASSERT_TRUE(PumpUntil([&] { return l.pcmBytes >= 2560; }));
    // Stop while a buffer is part filled (the device hands over sound in 20 ms pieces).
    WORD h, m, s;
    // A 1280-byte buffer holds 80 ms, or four pieces of 320 bytes. Position 2880 leaves a
    // remainder of 320 and will do; 3840 is exactly three buffers and would make the test prove
    // nothing, so the loop waits on.
    ASSERT_TRUE(PumpUntil([&] {
        const DWORD at = w.m_pRecordWnd->GetPosition(&w, &h, &m, &s);
        return at >= 2560 && at % 1280 != 0;
    }));
    w.StopAndWait();
    // In window mode the done notice arrives through the message loop, so it has to be pumped for
    // even after StopAndWait.
    ASSERT_TRUE(PumpUntil([&] { return l.recordDone > 0; }));
    // The condition is never true, so this pumps for the full time and gives a second done notice
    // the chance to arrive before the count is checked.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(l.recordDone, 1);
    EXPECT_FALSE(w.m_bRecording);
    EXPECT_NE(l.pcmBytes % 1280, 0) << "the part-filled buffer came back";
    CWave r;
    ASSERT_TRUE(r.Open(path("end.wav"), 0));
    EXPECT_EQ(qint64(r.m_nDataSize), l.pcmBytes.load());
    EXPECT_EQ(NullBackend::instance()->openCaptures(), 0);
}

TEST_F(WaveEngineTest, RecordRightAfterStopFinishesTheFirstFileAndStartsCleanly)
{
    CWave w;
    Listener first, second;
    w.SetFormat(1, 1500);
    w.m_Writer.m_strFileName = path("one.wav");
    w.m_Writer.m_bCompress = 1;
    // Buffers of m_nCodecBlockSize hold whole GSM blocks, so each one can be encoded without a
    // remainder carried into the next.
    ASSERT_TRUE(w.Record(nullptr, w.m_nCodecBlockSize, &first, 0, CALLBACK_WINDOW));
    ASSERT_TRUE(PumpUntil([&] { return first.pcmBytes >= 6400; }));
    w.Stop();
    // No pumping in between: the first recording's buffers are still on their way back.
    w.m_Writer.m_strFileName = path("two.wav");
    // Record has to finish the old recording itself before it starts. The file name has already
    // changed by now, yet the remaining buffers must still go to one.wav, and the first listener
    // must have its done notice when the call returns.
    ASSERT_TRUE(w.Record(nullptr, w.m_nCodecBlockSize, &second, 0, CALLBACK_WINDOW));
    EXPECT_EQ(first.recordDone, 1);
    ASSERT_TRUE(PumpUntil([&] { return second.pcmBytes >= 6400; }));
    w.StopAndWait();
    ASSERT_TRUE(PumpUntil([&] { return second.recordDone > 0; }));
    EXPECT_EQ(first.recordDone, 1);
    for (const char* name : {"one.wav", "two.wav"}) {
        CWave p;
        const QByteArray played = PlayAll(p, path(name), WAVE_MODE_LOAD);
        EXPECT_GE(played.size(), 6400) << name;
        EXPECT_NEAR(DominantHz(played), 1000, 25) << name;
    }
    CWave one;
    ASSERT_TRUE(one.Open(path("one.wav"), 0));
    // The size in the header matches the bytes reported to the first listener, so one.wav was
    // closed properly and took in nothing from the second recording.
    EXPECT_EQ(qint64(one.m_nDataSize), first.dataBytes.load());
}

// Two different failures are tried: the file cannot be created, and then the device refuses to
// open. After either one, no capture may stay open and m_bRecording must not be left set.
TEST_F(WaveEngineTest, AFailedStartLeavesNoDeviceRunning)
{
    CWave w;
    w.SetFormat(1, 1500);
    Listener l;
    w.m_Writer.m_strFileName = path("no/such/folder/x.wav");
    EXPECT_FALSE(w.Record(nullptr, 1280, &l, 0, CALLBACK_WINDOW));
    EXPECT_FALSE(w.m_bRecording);
    EXPECT_EQ(NullBackend::instance()->openCaptures(), 0);
    EXPECT_FALSE(messages.isEmpty());

    // Emptied so that the count of one below covers the device failure alone.
    messages.clear();
    NullBackend::instance()->failNextCaptureOpens(1, vl::wave::MMSYSERR_ALLOCATED);
    w.m_Writer.m_strFileName = path("x.wav");
    EXPECT_FALSE(w.Record(nullptr, 1280, &l, 0, CALLBACK_THREAD));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], vl::wave::waveOutGetErrorText(vl::wave::MMSYSERR_ALLOCATED));
    EXPECT_EQ(NullBackend::instance()->openCaptures(), 0);
    // The device is usable again at once.
    ASSERT_TRUE(Record(w, path("x.wav"), 1, false, 3200, l));
}

TEST_F(WaveEngineTest, ACallRecordingAndARecorderShareTheInput)
{
    // The call recording compresses on its record thread, the recorder records PCM in window
    // mode: both get the sound, each with its own encoder.
    CWave call, recorder;
    Listener lc, lr;
    call.SetFormat(1, 1500);
    call.m_Writer.m_strFileName = path("call.wav");
    call.m_Writer.m_bCompress = 1;
    recorder.SetFormat(1, 1500);
    recorder.m_Writer.m_strFileName = path("rec.wav");
    // Input 0 is opened a second time while the first capture runs, with a different buffer size
    // (1280 against 1024) and the other callback mode, so nothing may depend on the two moving in
    // step.
    ASSERT_TRUE(call.Record(nullptr, call.m_nCodecBlockSize, &lc, 0, CALLBACK_THREAD));
    ASSERT_TRUE(recorder.Record(nullptr, 1024, &lr, 0, CALLBACK_WINDOW));
    ASSERT_TRUE(PumpUntil([&] { return lc.pcmBytes >= 16000 && lr.pcmBytes >= 16000; }));
    call.StopAndWait();
    EXPECT_EQ(lc.recordDone, 1);   // thread mode: the file is finished when StopAndWait returns
    recorder.StopAndWait();
    ASSERT_TRUE(PumpUntil([&] { return lr.recordDone > 0; }));
    for (const char* name : {"call.wav", "rec.wav"}) {
        CWave p;
        const QByteArray played = PlayAll(p, path(name), WAVE_MODE_LOAD);
        EXPECT_GE(played.size(), 15000) << name;
        EXPECT_NEAR(DominantHz(played), 1000, 25) << name;
    }
}

TEST_F(WaveEngineTest, ANewThreadModeRecordingCanStartFromTheDoneNotice)
{
    // The record thread ends under its own handler here; the next recording gets a new one.
    struct Restarter : Listener {
        // `wave` and `next` must be set before the first Record, because the handler uses them on
        // the record thread. `restarted` is atomic since the test's thread reads it meanwhile.
        CWave* wave = nullptr;
        QString next;
        std::atomic<bool> restarted{false};
        void OnRecordDone() override
        {
            Listener::OnRecordDone();
            // The exchange lets only the first done notice start a recording. Without it the final
            // StopAndWait would set off a third one, and recordDone would not stay at 2.
            if (!restarted.exchange(true)) {
                wave->m_Writer.m_strFileName = next;
                wave->Record(nullptr, 1280, this, 0, CALLBACK_THREAD);
            }
        }
    };
    CWave w;
    Restarter l;
    l.wave = &w;
    l.next = path("second.wav");
    w.SetFormat(1, 1500);
    w.m_Writer.m_strFileName = path("first.wav");
    w.m_Writer.m_bCompress = 1;
    ASSERT_TRUE(w.Record(nullptr, 1280, &l, 0, CALLBACK_THREAD));
    ASSERT_TRUE(PumpUntil([&] { return l.pcmBytes >= 6400; }));
    w.StopAndWait();
    // `restarted` turns true before the handler calls Record, so it is not enough by itself;
    // m_bRecording shows that the new recording really runs.
    ASSERT_TRUE(PumpUntil([&] { return l.restarted && w.m_bRecording; }));
    // Both recordings report to the same listener and its counts run on, so progress of the second
    // is measured from here.
    const qint64 before = l.pcmBytes;
    ASSERT_TRUE(PumpUntil([&] { return l.pcmBytes >= before + 6400; }));
    w.StopAndWait();
    EXPECT_EQ(l.recordDone, 2);
    for (const char* name : {"first.wav", "second.wav"}) {
        CWave p;
        EXPECT_NEAR(DominantHz(PlayAll(p, path(name), WAVE_MODE_LOAD)), 1000, 25) << name;
    }
}

TEST_F(WaveEngineTest, StreamingPlaysTheLastHalfBlockAndEndsOnce)
{
    // 2.5 blocks of 1600 bytes.
    CWave w;
    w.SetFormat(1, 1500);
    w.m_Writer.m_strFileName = path("s.wav");
    ASSERT_TRUE(w.m_Writer.Open(&w));
    // 2000 samples counting up from 0 make every sample different, so the exact comparison below
    // catches a lost or repeated block as well as padding after the last 800 bytes.
    QByteArray pcm(4000, '\0');
    for (int i = 0; i < 2000; ++i)
        reinterpret_cast<std::int16_t*>(pcm.data())[i] = std::int16_t(i);
    w.m_Writer.Write(&w, reinterpret_cast<const BYTE*>(pcm.constData()), 4000);
    w.m_Writer.Close(&w);

    CWave p;
    p.m_nMode = WAVE_MODE_STREAM;
    ASSERT_TRUE(p.Open(path("s.wav"), 0));
    EXPECT_EQ(p.m_nBlockSize, 1600u);
    Listener l;
    NullBackend::instance()->clearPlayed();
    ASSERT_TRUE(p.Play(nullptr, &l, 0));
    EXPECT_TRUE(p.IsPlaying());
    ASSERT_TRUE(PumpUntil([&] { return l.playDone > 0; }));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(l.playDone, 1);
    EXPECT_EQ(NullBackend::instance()->played(0), pcm);

    // Stopped in the middle: exactly one end notice.
    NullBackend::instance()->setSpeed(0.5);
    // The file lasts only a quarter of a second, so the device is slowed to let Stop land before
    // the natural end. Either way of ending must give a single notice.
    Listener stopped;
    p.Close();
    ASSERT_TRUE(p.Open(path("s.wav"), 0));
    ASSERT_TRUE(p.Play(nullptr, &stopped, 0));
    p.Stop();
    ASSERT_TRUE(PumpUntil([&] { return stopped.playDone > 0; }));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(stopped.playDone, 1);

    // An empty data chunk does not play and sends no notice.
    CWave e;
    // Open followed by Close without a Write leaves a valid file with no sound in it: opening it
    // works, and it is Play that refuses.
    e.SetFormat(1, 1500);
    e.m_Writer.m_strFileName = path("empty.wav");
    e.m_Writer.Open(&e);
    e.m_Writer.Close(&e);
    CWave q;
    ASSERT_TRUE(q.Open(path("empty.wav"), 0));
    Listener none;
    EXPECT_FALSE(q.Play(nullptr, &none, 0));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(none.playDone, 0);
}

TEST_F(WaveEngineTest, PlayRightAfterStopAndAReplayOfALoadedCompressedFile)
{
    CWave rec;
    Listener l;
    ASSERT_TRUE(Record(rec, path("g.wav"), 1, true, 16000, l));
    CWave p;
    p.m_nMode = WAVE_MODE_STREAM;
    ASSERT_TRUE(p.Open(path("g.wav"), 0));
    Listener first, second;
    ASSERT_TRUE(p.Play(nullptr, &first, 0));
    p.Stop();
    // The first playback has already read blocks from the file, so a streaming file must be
    // rewound or the second playback would begin partway in.
    p.SeekBlock(0);
    NullBackend::instance()->clearPlayed();
    // No pumping in between: the first playback's buffers are still on their way back.
    ASSERT_TRUE(p.Play(nullptr, &second, 0));
    EXPECT_EQ(first.playDone, 1);
    ASSERT_TRUE(PumpUntil([&] { return second.playDone > 0; }));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(first.playDone, 1);
    EXPECT_EQ(second.playDone, 1);
    const QByteArray played = NullBackend::instance()->played(0);
    // GSM keeps whole blocks only: 16000 recorded bytes round down to 12 * 1280 = 15360, with one
    // buffer of tolerance.
    EXPECT_NEAR(played.size(), l.pcmBytes / 1280 * 1280, 1280);
    EXPECT_NEAR(DominantHz(played), 1000, 25);

    // A loaded file plays the same twice (its blocks are decoded once).
    CWave q;
    q.m_nMode = WAVE_MODE_LOAD;
    ASSERT_TRUE(q.Open(path("g.wav"), 0));
    for (int round = 0; round < 2; ++round) {
        NullBackend::instance()->clearPlayed();
        Listener pl;
        ASSERT_TRUE(q.Play(nullptr, &pl, 0));
        ASSERT_TRUE(PumpUntil([&] { return pl.playDone > 0; }));
        EXPECT_NEAR(DominantHz(NullBackend::instance()->played(0)), 1000, 25) << "round " << round;
    }
}

TEST_F(WaveEngineTest, ALoadedFileStoppedWithFreeLosesItsBlocksAfterTheLastBuffer)
{
    CWave rec;
    Listener l;
    ASSERT_TRUE(Record(rec, path("g.wav"), 1, true, 16000, l));
    NullBackend::instance()->setSpeed(0.5);
    CWave p;
    p.m_nMode = WAVE_MODE_LOAD;
    // 650 bytes are ten GSM blocks of 65. A second of sound is 25 such blocks, so the list gets
    // several entries and there is something to free.
    ASSERT_TRUE(p.Open(path("g.wav"), 650));
    EXPECT_GT(p.m_BlockList.GetCount(), 1);
    Listener pl;
    ASSERT_TRUE(p.Play(nullptr, &pl, 0));
    // TRUE asks for the blocks to be freed as well. The device may still hold buffers at this
    // moment, so the list is checked only after the end notice.
    p.Stop(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return pl.playDone > 0; }));
    EXPECT_TRUE(p.m_BlockList.IsEmpty());
}

TEST_F(WaveEngineTest, VolumeIsSetOnBothChannels)
{
    ASSERT_TRUE(CWaveOutWnd::SetVolume(65534, 0));
    DWORD v = 0;
    ASSERT_EQ(vl::wave::waveOutGetVolume(0, &v), vl::wave::MMSYSERR_NOERROR);
    // Each 16-bit half is one channel. The stored value is one above the argument here: 65534
    // gives 0xFFFF, and 6553 gives 6554 in both halves.
    EXPECT_EQ(v, 0xFFFFFFFFu);
    ASSERT_TRUE(CWaveOutWnd::SetVolume(6553, 0));
    vl::wave::waveOutGetVolume(0, &v);
    EXPECT_EQ(v, (6554u << 16) | 6554u);
    EXPECT_FALSE(CWaveOutWnd::SetVolume(100, 7));
    EXPECT_EQ(messages.last(), QStringLiteral("출력장치를 잘못 선택하셨습니다."));
}

TEST_F(WaveEngineTest, TheSimulatedTelephoneIsFoundByNameAndCarriesTheLine)
{
    qputenv("VELMORA_PHONE", path("phone.sock").toLocal8Bit());
    // The far end says 600 Hz for a second, then 1400 Hz.
    for (const char* hz : {"600", "1400"})
        ASSERT_EQ(RunTool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", path(QString("f%1.wav").arg(hz)), "synth", "1", "sine", hz, "vol", "0.5"}).exitCode, 0);
    ASSERT_EQ(RunTool("sox", {path("f600.wav"), path("f1400.wav"), path("far.wav")}).exitCode, 0);
    phonesim::SoundServer sound;
    QString error;
    ASSERT_TRUE(sound.setFarEndFile(path("far.wav"), &error)) << error.toStdString();
    ASSERT_TRUE(sound.listen(vl::wave::phonesound::SocketPath(), &error)) << error.toStdString();
    NullBackend::instance()->setDeviceNames({"Built-in Microphone"}, {"Built-in Speakers"});
    // The order of the names sets the device numbers: the null device's built-in ones come first
    // as 0, and the telephone follows as 1.
    vl::wave::SetEnabledBackends({"null", "phonesim"});

    const int in = CVelmoraApp::FindTelephoneDevice(velmora::audio::WaveInDeviceNames());
    const int out = CVelmoraApp::FindTelephoneDevice(velmora::audio::WaveOutDeviceNames());
    ASSERT_EQ(in, 1);
    ASSERT_EQ(out, 1);

    CWave w;
    Listener l;
    w.SetFormat(1, 1500);
    w.m_Writer.m_strFileName = path("line.wav");
    ASSERT_TRUE(w.Record(nullptr, 1600, &l, UINT(in), CALLBACK_WINDOW));
    ASSERT_TRUE(PumpUntil([&] { return l.pcmBytes >= 32000; }, 8000)) << l.pcmBytes << " streams " << sound.openStreams() << " msgs " << messages.join(";").toStdString();
    w.StopAndWait();
    ASSERT_TRUE(PumpUntil([&] { return l.recordDone > 0; }));
    QFile f(path("line.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll().mid(84);
    ASSERT_GE(data.size(), 32000);
    // At 16000 bytes a second the far end changes pitch at byte 16000. The windows cover 2000 to
    // 14000 and 18000 to 30000, which keeps 2000 bytes clear of the change on both sides.
    EXPECT_NEAR(DominantHz(data.mid(2000, 12000)), 600, 25);
    EXPECT_NEAR(DominantHz(data.mid(18000, 12000)), 1400, 25);

    // What the program plays reaches the line (a caller hears the greeting).
    CWave p;
    p.m_nMode = WAVE_MODE_LOAD;
    ASSERT_TRUE(p.Open(path("far.wav"), 0));
    Listener pl;
    ASSERT_TRUE(p.Play(nullptr, &pl, UINT(out)));
    ASSERT_TRUE(PumpUntil([&] { return pl.playDone > 0; }, 8000));
    // The end notice comes from the player's side, while the sound crosses a socket, so the server
    // is given time to receive the full two seconds.
    ASSERT_TRUE(PumpUntil([&] { return sound.played().size() >= 32000; }));
    EXPECT_NEAR(DominantHz(sound.played().mid(2000, 12000)), 600, 25);
    qunsetenv("VELMORA_PHONE");
}

TEST_F(WaveEngineTest, ThePhonesimProgramCarriesTonesAndKeepsWhatWasPlayed)
{
    // velmora-phonesim as its own process: far end from generated tones, the line's playback
    // kept in a WAV file that FFmpeg reads.
    const QString socket = path("p.sock");
    qputenv("VELMORA_PHONE", socket.toLocal8Bit());
    QProcess sim;
    sim.setProgram(QStringLiteral(VELMORA_BUILD_HOME "/velmora-phonesim"));
    sim.setArguments({"--socket", socket, "--far-tone", "700", "--played", path("played.wav"), "--interactive"});
    sim.start();
    QString out;
    ASSERT_TRUE(PumpUntil([&] {
        sim.waitForReadyRead(20);
        // Output is collected across reads because the word may arrive in pieces. Devices are used
        // only after it, when the program has announced that it is up.
        out += QString::fromUtf8(sim.readAllStandardOutput());
        return out.contains("ready ");
    },
                          5000))
        << out.toStdString();
    vl::wave::SetEnabledBackends({"phonesim"});
    ASSERT_EQ(CVelmoraApp::FindTelephoneDevice(velmora::audio::WaveInDeviceNames()), 0);

    CWave rec;
    Listener l;
    rec.SetFormat(5, 1500);
    rec.m_Writer.m_strFileName = path("line.wav");
    rec.m_Writer.m_bCompress = 1;
    ASSERT_TRUE(rec.Record(nullptr, rec.m_nCodecBlockSize, &l, 0, CALLBACK_WINDOW));
    ASSERT_TRUE(PumpUntil([&] { return l.pcmBytes >= 12000; }));
    rec.StopAndWait();
    ASSERT_TRUE(PumpUntil([&] { return l.recordDone > 0; }));
    CWave back;
    NullBackend::instance()->reset();
    vl::wave::SetEnabledBackends({"null", "phonesim"});
    // Set after the reset, so that the reset cannot undo it.
    NullBackend::instance()->setSpeed(20);
    const QByteArray heard = PlayAll(back, path("line.wav"), WAVE_MODE_LOAD);
    EXPECT_NEAR(DominantHz(heard), 700, 25);

    CWave p;
    p.m_nMode = WAVE_MODE_LOAD;
    ASSERT_TRUE(p.Open(path("line.wav"), 0));
    Listener pl;
    ASSERT_TRUE(p.Play(nullptr, &pl, 1));   // the telephone's output after the null one
    ASSERT_TRUE(PumpUntil([&] { return pl.playDone > 0; }));
    p.SetNotify(nullptr);
    PumpUntil([] { return false; }, 200);
    // Closing its input tells the interactive program to end. The played file is examined only
    // once the process has gone, with a kill if it does not leave within three seconds.
    sim.closeWriteChannel();
    if (!sim.waitForFinished(3000))
        sim.kill();
    sim.waitForFinished(3000);
    const ToolResult probe = RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,duration", "-of", "default=nw=1", path("played.wav")});
    EXPECT_TRUE(probe.out.contains("codec_name=pcm_s16le")) << probe.out.toStdString();
    EXPECT_TRUE(probe.out.contains("sample_rate=8000")) << probe.out.toStdString();
    QFile played(path("played.wav"));
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    const QByteArray pcm = played.readAll().mid(44);
    // A-law keeps one byte per sample, so decoding restores as many PCM bytes as were recorded;
    // 1600 bytes, a tenth of a second, are allowed either way.
    EXPECT_NEAR(pcm.size(), l.pcmBytes.load(), 1600);
    EXPECT_NEAR(DominantHz(pcm), 700, 25);
    qunsetenv("VELMORA_PHONE");
}
