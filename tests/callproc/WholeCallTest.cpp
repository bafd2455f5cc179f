// Whole calls of the call thread, on its own thread, against velmora-phonesim running as a
// process of its own: the letters the telephone logged, in order.
#include "PhoneProcess.h"
#include "TestHome.h"
#include "Wait.h"
#include "callproc/CallThreadHost.h"
#include "core/GlobalEnv.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "device/DeviceReport.h"
#include "device/UsbDevice.h"
#include "platform/msg/MessageThread.h"
#include "platform/profile/Profile.h"
#include "platform/waveio/WaveIo.h"

#include <QDate>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 10000) { return velmora::test::WaitFor(done, ms); }

// The sound data of a WAV file (what follows its "data" chunk header).
QByteArray WaveData(const QByteArray& file)
{
    const qsizetype at = file.indexOf("data");
    return at < 0 ? QByteArray() : file.mid(at + 8);
}

// The main window as the call thread and the telephone thread see it; only what is shown.
class LockedWindow : public IMainWindow {
public:
    void SetPhoneText(const QString& text) override
    {
        lock([&] { phoneTexts << text; });
    }
    QString GetPhoneText() const override { return {}; }
    void SetModeText(const QString&) override {}
    void SetMessageCount(int) override {}
    void OnCallerID(const QString&, const QString&, const QString&) override {}
    void PostCommand(UINT) override {}
    void SendCommand(UINT) override {}
    void PostWindowMessage(UINT, WPARAM, LPARAM) override {}
    void SetTimer(UINT, UINT) override {}
    void KillTimer(UINT) override {}
    int count(const QString& text)
    {
        std::lock_guard<std::mutex> g(m_lock);
        return int(phoneTexts.count(text));
    }

private:
    void lock(const std::function<void()>& f)
    {
        std::lock_guard<std::mutex> g(m_lock);
        f();
    }
    std::mutex m_lock;
    QStringList phoneTexts;
};

}   // namespace

using calltest::PhoneProcess;

class WholeCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<velmora::test::TestHome>();
        vl::Profile::resetUser();
        g_env.m_strAppPath = home->home();
        theApp.m_strAppPath = home->home();
        ResetCallState();
        ResetCallRecord();
        g_env.m_strProtocolVer = QStringLiteral("1.0");
        g_env.m_tel.nFwdCancel = 1;
        g_env.m_tel.fHoofreshtime = 500;
        g_env.m_ars.bUseArs = 0;
        g_env.m_line.nPendingVoiceMail = 0;
        g_env.m_pBackMainWnd = &window;
        // As at program start: the first status report decides whether the line is taken.
        g_deviceReport.m_bFirstQuery = 1;
        g_deviceReport.m_bFirstModeText = 1;
        socket = home->runtimeDir() + "/phone.sock";
        played = home->path("played.wav");
        theApp.m_strRingWavePath = QStringLiteral(VELMORA_BUILD_HOME "/RingWave");
        g_env.m_tel.strWaveNotifyFile = QString();
        qputenv("VELMORA_PHONE", socket.toUtf8());
        vl::wave::SetEnabledBackends({"phonesim"});   // the ring sound goes to the telephone
    }
    void TearDown() override
    {
        host.Stop();
        usb.Close();
        theApp.m_usb = nullptr;
        theApp.m_nCallThreadId = 0;
        g_env.m_pBackMainWnd = nullptr;
        vl::wave::SetEnabledBackends(backendsBefore);
        vl::Profile::resetUser();
        home.reset();
    }

    // Opens the telephone and starts the call thread; the first status report ends a call
    // processing that nothing started (the line is free).
    void open(PhoneProcess& phoneProcess, const QString& version)
    {
        phone = &phoneProcess;
        PhoneProcess& phone = phoneProcess;
        ASSERT_TRUE(phone.waitForLine("ready " + socket)) << phone.log().toStdString();
        theApp.m_usb = &usb;
        theApp.m_nCallThreadId = host.Start(&usb);
        ASSERT_NE(theApp.m_nCallThreadId.load(), 0u);
        ASSERT_TRUE(usb.Open(&g_deviceReport));
        ASSERT_TRUE(WaitFor([&] { return usb.GetVersion() == version; }));
        usb.SendCommand('?', 1);
        settle();
        phone.takeFrames();
    }
    // Waits until the call thread has handled everything posted before, including what the
    // telephone's echoes posted meanwhile, and the telephone has logged nothing new for a while.
    void settle()
    {
        qsizetype seen = -1;
        for (int round = 0; round < 50; ++round) {
            const int before = window.count("Connected   ");
            vl::PostThreadMessage(theApp.m_nCallThreadId, TM_STATUS_CONNECTED, 0, 0);
            ASSERT_TRUE(WaitFor([&] { return window.count("Connected   ") > before; }, 20000));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const qsizetype now = phone->log().size();
            if (now == seen)
                return;
            seen = now;
        }
        FAIL() << "the call thread does not come to rest";
    }
    void post(UINT message) { vl::PostThreadMessage(theApp.m_nCallThreadId, message, 0, 0); }

    const QStringList backendsBefore = vl::wave::EnabledBackends();
    std::unique_ptr<velmora::test::TestHome> home;
    QString socket, played;
    PhoneProcess* phone = nullptr;
    LockedWindow window;
    CUsbDevice usb;
    CCallThreadHost host{g_env, g_deviceReport};
};

// WHEN a user's call on a newer telephone (protocol 3.1) is dialled, recorded, listened to together
// and alone, its transfer released and the call ended THEN the telephone gets each event's letters
// in order, the line letters asked first as this protocol does, and the line is idle at the end.
TEST_F(WholeCallTest, NewerTelephoneUserCall)
{
    PhoneProcess phone(socket, "VLMR0804", played);
    open(phone, "VLMR0804");
    ASSERT_TRUE(g_env.m_strProtocolVer.get() >= "3.0");

    // A ring while the ring sound applies: the ring file plays on the telephone's sound device.
    g_env.m_line.nLineState = LINE_RINGING;
    post(TM_RING_PLAY);
    const QByteArray ring = WaveData(velmora::test::readFile(theApp.m_strRingWavePath.get() + "/RingIn.wav"));
    ASSERT_GT(ring.size(), 4000);
    EXPECT_TRUE(WaitFor([&] { return WaveData(velmora::test::readFile(played)).contains(ring); }, 15000))
        << "the line did not carry the whole ring sound";
    settle();
    EXPECT_EQ(phone.takeFrames(), "") << "the ring sound needs no letter";

    g_env.m_line.strDialNumber = "0212345678";
    g_env.m_line.nLineState = LINE_DIAL;
    post(TM_CALL_DIAL);
    settle();
    // Lamp off, the seizing groups of this protocol, then the dial hands the line over ("m")
    // and the number goes with the 'O' prefix and the end mark.
    EXPECT_EQ(phone.takeFrames(), "n?iTK?m?m?[D:O0212345678$]");

    // Recording the call takes the line: the telephone is asked before 'P'; its echo makes the
    // report interpreter switch the internet-phone path off ('i'). The listening requests posted
    // while the recording's letters are still being verified wait their turn, in order.
    post(TM_CALLREC_START);
    post(TM_LISTEN_TOGETHER);
    post(TM_LISTEN_ALONE);
    settle();
    EXPECT_EQ(phone.takeFrames(), "?PimTK?MKmk?");
    EXPECT_EQ(g_env.m_line.m_chStatusP.load(), 'P');

    post(TM_CALLREC_STOP);
    settle();
    EXPECT_EQ(phone.takeFrames(), "mk?");

    post(TM_TRANSFER_RELEASE);
    settle();
    EXPECT_EQ(phone.takeFrames(), "fffff[D:O]");
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);

    g_env.m_line.nLineState = LINE_STOPPED;
    post(TM_CALL_END);
    settle();
    // 'p' (asked first), the interpreter's 'i' on its echo, the saved 'i' and 't'; the echo's own
    // end of call processing then sends the saved 'i' and the 't' it has no report of.
    EXPECT_EQ(phone.takeFrames(), "?piitit");
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    EXPECT_EQ(g_env.m_line.m_chStatusP.load(), 'p');
}

// WHEN an older telephone (protocol 1.0) is seized for a user's dial, then for a pick-up THEN the
// dial goes through "Bimt", two seconds, "bPiTK" and "m"; the pick-up takes the line with "PimTK".
TEST_F(WholeCallTest, OlderTelephoneSeizing)
{
    PhoneProcess phone(socket, "VLMR0301", played);
    open(phone, "VLMR0301");
    ASSERT_EQ(g_env.m_strProtocolVer.get(), "1.0");

    g_env.m_line.strDialNumber = "0212345678";
    g_env.m_line.nLineState = LINE_DIAL;
    post(TM_CALL_DIAL);
    settle();
    // The line taken by 'P' (its echo: the interpreter's 'i'), so the dial keeps it; no prefix.
    EXPECT_EQ(phone.takeFrames(), "n?Bimt?bPiiTK?m?[D:0212345678$]");

    post(TM_CALL_END);
    settle();
    // An older model also gets 'b' back when it is on (here it is off already).
    EXPECT_EQ(phone.takeFrames(), "piiktikt");
    ASSERT_EQ(g_env.m_line.m_chStatusP.load(), 'p');

    // A pick-up: the line letter comes first; its echo switches the internet-phone path off.
    g_env.m_line.strDialNumber = "*8";
    g_env.m_line.nLineState = LINE_PICKUP;
    post(TM_CALL_PICKUP);
    settle();
    EXPECT_EQ(phone.takeFrames(), "n?PiimTK?[D:*8$]");
}

// WHEN a slow telephone answers "?" 400 ms late and a touch tone is reported just after the
// query of a verified sequence THEN the sequence waits for the answer to its own query: the
// letters it confirms are sent once, not again on the status from before.
TEST_F(WholeCallTest, VerifiedLettersWaitForTheirOwnQueryAnswer)
{
    PhoneProcess phone(socket, "VLMR0804", played);
    open(phone, "VLMR0804");
    phone.command("report MK");
    phone.command("query");
    settle();
    ASSERT_EQ(g_env.m_line.m_chStatusM.load(), 'M');
    phone.takeFrames();

    phone.command("latency 400");
    const qsizetype queries = phone.log().count("RX letter ?");
    post(TM_LISTEN_ALONE);
    ASSERT_TRUE(WaitFor([&] { return phone.log().count("RX letter ?") > queries; }));
    phone.command("report 5");
    settle();
    EXPECT_EQ(phone.takeFrames(), "mk?");
    EXPECT_EQ(g_env.m_line.m_chStatusM.load(), 'm');
    EXPECT_EQ(g_env.m_line.m_chStatusK.load(), 'k');
}

// WHEN numbers are dialled whose dial text just fits the telephone's dial frame (124 digits and
// the end mark) and one digit longer THEN the first is dialled whole, with its end mark; the
// second is refused with a log line before the line is seized, and the line is idle.
TEST_F(WholeCallTest, DialTextLongerThanTheFrameIsRefused)
{
    PhoneProcess phone(socket, "VLMR0804", played);
    open(phone, "VLMR0804");
    const QString fits(124, QLatin1Char('7'));
    g_env.m_line.strDialNumber = fits;
    g_env.m_line.nLineState = LINE_DIAL;
    post(TM_CALL_DIAL);
    settle();
    EXPECT_TRUE(phone.takeFrames().endsWith("[D:O" + fits + "$]"));
    post(TM_CALL_END);
    settle();
    phone.takeFrames();

    g_env.m_line.strDialNumber = fits + "7";
    g_env.m_line.nLineState = LINE_DIAL;
    post(TM_CALL_DIAL);
    settle();
    const QString frames = phone.takeFrames();
    EXPECT_FALSE(frames.contains("[D:")) << frames.toStdString();
    EXPECT_FALSE(frames.contains("T")) << "the line is not seized: " << frames.toStdString();
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    const QString log = QString::fromUtf8(velmora::test::readFile(
        home->path("Log/VLD_" + QDate::currentDate().toString("yyyy-MM-dd") + ".log")));
    EXPECT_TRUE(log.contains("DIAL - the dial text has 126 characters, the telephone takes 125")) << log.toStdString();
}
