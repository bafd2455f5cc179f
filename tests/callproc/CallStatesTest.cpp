// Call threads and report interpreters work on the call state they are given, so two of them in
// one process hold two calls apart.
#include "CallThreadFixture.h"
#include "device/DeviceReport.h"

using namespace calltest;

namespace {

// One call thread with its own state, telephone, wave objects, timers, posts and main window.
struct OwnCall {
    explicit OwnCall(const QString& home)
    {
        env.m_strAppPath = home;
        env.m_strProtocolVer = QStringLiteral("3.1");
        env.m_pBackMainWnd = &window;
        device.env = &env;
        device.setState("pbsmhnitku");
        call = std::make_unique<CCallThread>(env, device, player, recorder, timers, poster);
        report.SetCallThreadLink(call.get());
    }
    ~OwnCall() { report.SetCallThreadLink(nullptr); }

    CGlobalEnv env;
    CDeviceReport report{env};
    FakeDevice device;
    FakePlayer player;
    FakeRecorder recorder;
    FakeTimers timers;
    FakePoster poster;
    FakeWindow window;
    std::unique_ptr<CCallThread> call;
};

}   // namespace

// WHEN one call thread dials for the user while another answers a caller with the answering
// machine, each with a state of its own, THEN each call's line, record, keys, letters and prompts
// stay in its own state, and the program's state sees neither.
TEST_F(CallThreadTest, TwoCallThreadsWithTwoStatesKeepTheirCallsApart)
{
    OwnCall dialling(home->home());
    OwnCall answering(home->home());
    answering.env.m_ars.strGreetingFile[0] = home->path("Greeting.wav");

    dialling.env.m_line.strDialNumber = QStringLiteral("0212345678");
    dialling.env.m_line.nLineState = LINE_DIAL;
    dialling.call->OnThreadMessage(TM_CALL_DIAL, 0);

    answering.env.m_line.nLineState = LINE_ARS;
    answering.env.m_line.nSubState = 2999;
    answering.call->OnThreadMessage(TM_CALL_STEP, 2);
    // The caller keys in during the greeting.
    answering.report.CheckCommand(QStringLiteral("1"), 0);

    const LineState& dialLine = dialling.env.m_line;
    EXPECT_EQ(dialLine.nLineState.load(), LINE_STOPPED);
    EXPECT_EQ(dialling.env.m_call.strNumber.get(), QStringLiteral("0212345678"));
    EXPECT_EQ(dialling.env.m_call.bHistoryDue.load(), 1);
    EXPECT_TRUE(dialLine.strDigits.get().isEmpty());
    EXPECT_TRUE(dialling.device.texts().contains(QStringLiteral("D2:O:0212345678$")));
    EXPECT_TRUE(dialling.player.played.empty());

    const LineState& arsLine = answering.env.m_line;
    EXPECT_EQ(arsLine.nLineState.load(), LINE_ARS);
    EXPECT_EQ(arsLine.nSubState.load(), 3000);
    EXPECT_EQ(arsLine.strDigits.get(), QStringLiteral("1"));
    EXPECT_TRUE(answering.env.m_call.strNumber.get().isEmpty());
    EXPECT_EQ(answering.env.m_call.bHistoryDue.load(), 0);
    EXPECT_EQ(answering.player.lastNames(), QStringList{"Greeting.wav"});
    for (const QString& frame : answering.device.texts())
        EXPECT_FALSE(frame.startsWith("D2:")) << "the answering machine dialled: " << frame.toStdString();
    EXPECT_TRUE(answering.window.timersSet == std::vector<UINT>{IMainWindow::IDT_INARS_TIMER});
    EXPECT_TRUE(dialling.window.timersSet == std::vector<UINT>{IMainWindow::IDT_OUTCALL_TIMER});

    // The program's own state and main window saw none of it.
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    EXPECT_EQ(g_env.m_line.nSubState.load(), 0);
    EXPECT_TRUE(g_env.m_line.strDigits.get().isEmpty());
    EXPECT_TRUE(g_env.m_call.strNumber.get().isEmpty());
    EXPECT_TRUE(window.phoneTexts.isEmpty());
    EXPECT_TRUE(window.statusRows.isEmpty());
}
