// Status letters into call state: rings, hook, the first query report, touch tones, outgoing calls.
#include "DeviceFixture.h"
#include "core/CallSteps.h"
#include "platform/msg/Clock.h"

using namespace devtest;

class InterpreterTest : public DeviceTest {};

// WHEN rings come with the answering machine set to 3 rings THEN rings count once each, the
// caller display is raised per ring, ring-off 2 stops the ring sound and ring-off 3 starts it.
TEST_F(InterpreterTest, RingsAndAnsweringMachine)
{
    g_env.m_ars.bUseArs = 1;
    g_env.m_ars.nRingCount = 3;
    Command("Rr");
    EXPECT_EQ(g_env.m_line.nRingCount.load(), 1);
    EXPECT_EQ(g_env.m_line.nRingEndCount.load(), 1);
    EXPECT_EQ(window.countCommand(report_ids::kRing), 1);
    Command("R");
    Command("R");   // a repeated R is the same ring
    EXPECT_EQ(g_env.m_line.nRingCount.load(), 2);
    Command("r");
    EXPECT_EQ(Ids(calls.settle()), std::vector<UINT>{TM_RING_STOP});
    Command("Rr");
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_ARS);
    EXPECT_EQ(g_env.m_line.nSubState.load(), 2999);
    const auto ms = calls.settle();
    ASSERT_EQ(Ids(ms), std::vector<UINT>{TM_CALL_STEP});
    EXPECT_EQ(ms[0].wParam, 2u);
    EXPECT_EQ(window.countCommand(report_ids::kRing), 3);
}

// WHEN the line is taken and released THEN the call thread hears of each real change once.
TEST_F(InterpreterTest, LineTakenAndReleased)
{
    g_env.m_line.m_chStatusP = 'p';
    g_env.m_line.m_chStatusI = 'I';
    g_env.m_line.strDialNumber = QStringLiteral("0212345678");
    Command("P");
    EXPECT_EQ(g_env.m_line.m_chStatusP.load(), 'P');
    EXPECT_EQ(g_env.m_line.nHookSource.load(), 1);
    EXPECT_TRUE(g_env.m_call.tmStart.get().isValid());
    Command("P");   // no change: no second message
    EXPECT_EQ(Ids(calls.settle()), std::vector<UINT>{TM_CALL_STOP});
    Command("p");
    EXPECT_EQ(Ids(calls.settle()), std::vector<UINT>{TM_CALL_END});
    EXPECT_EQ(g_env.m_call.lCustomerID.load(), 42);
    EXPECT_EQ(window.countCommand(report_ids::kHookChanged), 2);
    std::lock_guard<std::mutex> g(callThread.lock);
    EXPECT_EQ(callThread.sent, (QStringList{"i", "i", "I"})) << "internet path off twice, then the saved I back";
    EXPECT_EQ(callThread.lookedUp, QStringList{"0212345678"});
}

// WHEN query reports arrive THEN the first one with a hook letter decides the starting line
// state, and a text without one leaves that decision for the next report.
TEST_F(InterpreterTest, FirstQueryReportTakesOverTheLine)
{
    g_env.m_line.nReportMode = 9000;
    report.CheckCommand(QStringLiteral("rbmhntkq"), 0);
    EXPECT_TRUE(report.m_bFirstQuery);
    report.CheckCommand(QStringLiteral("PrbSmhnItk"), 0);
    EXPECT_FALSE(report.m_bFirstQuery);
    report.CheckCommand(QStringLiteral("p"), 0);   // later query reports only store
    g_env.m_line.nReportMode = 0;
    EXPECT_EQ(Ids(calls.settle()), std::vector<UINT>{TM_CALL_STOP});
    EXPECT_EQ(window.countCommand(report_ids::kHookChanged), 1);
    EXPECT_EQ(window.read(&FakeMainWindow::modeTexts), std::vector<QString>{"Web-Tel"});
}

// WHEN the gain, flash-time and caller-ID-mode bytes of a query report look like letters THEN
// they are not taken as status letters.
TEST_F(InterpreterTest, QueryStatusIgnoresGainFlashAndModeBytes)
{
    report.m_bFirstQuery = 0;
    g_env.m_strProtocolVer = QStringLiteral("3.0");
    QByteArray p(25, ' ');
    p.replace(0, 9, "prbsmhnit");
    p[9] = 'P';
    p[10] = 'R';
    p[11] = 'S';
    p.replace(12, 3, "kqu");
    Deliver(CB_QUERY_REPORT, p);
    EXPECT_EQ(g_env.m_line.m_chStatusP.load(), 'p');
    EXPECT_EQ(g_env.m_line.m_chStatusR.load(), 'r');
    EXPECT_EQ(g_env.m_line.m_chStatusS.load(), 's');
    EXPECT_EQ(g_env.m_line.m_chStatusU.load(), 'u');
    EXPECT_EQ(g_env.m_device.strDtmfGain.get(), "80");
}

// WHEN touch tones come with pauses THEN a digit after 15 s (first) or 5 s (later) of silence
// goes to the collected digits instead of the dial number.
TEST_F(InterpreterTest, DigitsSwitchModeAfterSilence)
{
    vl::ManualClock clock;
    vl::ScopedClock scoped(clock);
    g_env.m_line.nDigitMode = 1000;
    Command("1");
    clock.advance(15001);
    Command("2");
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "1");
    EXPECT_EQ(g_env.m_line.strDigits.get(), "2");

    g_env.m_line.nDigitMode = 1000;
    g_env.m_line.strDialNumber = QStringLiteral("12");
    g_env.m_line.strDigits = QString();
    clock.advance(4000);
    Command("3");
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "123") << "within 5 s it is still dialling";
    clock.advance(5001);
    Command("4#");
    EXPECT_EQ(g_env.m_line.strDigits.get(), "4#");
}

// WHEN the report text is empty THEN the report event stays unset; any other report sets it.
TEST_F(InterpreterTest, ReportEventOnlyAfterNonEmptyReport)
{
    report.CheckCommand(QString(), 0);
    EXPECT_FALSE(g_env.m_hReportEvent.isSet());
    report.CheckCommand(QStringLiteral("D"), 0);
    EXPECT_TRUE(g_env.m_hReportEvent.isSet());
}

// WHEN an outgoing call gets ring-back, is answered, and the line reverses THEN each kind of call
// is told it was answered, and the second reversal ends it.
TEST_F(InterpreterTest, OutgoingCallAnswered)
{
    Command("G");
    EXPECT_NE(g_env.m_dwOutcallTick.load(), 0u);
    Command("g");
    EXPECT_EQ(g_env.m_dwOutcallTick.load(), 0u);
    EXPECT_EQ(Ids(calls.settle()), std::vector<UINT>{TM_STATUS_CONNECTED});

    g_env.m_line.nLineState = LINE_ALARM;
    Command("g");
    EXPECT_EQ(g_env.m_line.nSubState.load(), 3039);
    EXPECT_EQ(Ids(calls.settle()), std::vector<UINT>{TM_ALARM_STEP});
    EXPECT_EQ(callThread.killed, std::vector<UINT>{STEP_ALARM_ANSWER_WAIT});

    // With line reversal on, ring-back end and voice do not count; the reversals do.
    g_env.m_strProtocolVer = QStringLiteral("2.0");
    g_env.m_nLineReversal = 1;
    g_env.m_line.nLineState = LINE_DIAL;
    g_env.m_bVoiceDetection = 1;
    g_env.m_line.bAwaitAnswer = 1;
    Command("gEE");
    EXPECT_TRUE(calls.settle().empty());
    Command("Q");
    EXPECT_EQ(Ids(calls.settle()), std::vector<UINT>{TM_STATUS_CONNECTED});
    Command("Q");
    const auto ms = calls.settle();
    ASSERT_EQ(Ids(ms), std::vector<UINT>{TM_CALL_STEP});
    EXPECT_EQ(ms[0].wParam, 0u);
    EXPECT_EQ(g_env.m_strRingbackMarks.get(), "QQ");
    EXPECT_TRUE(g_env.m_call.tmEnd.get().isValid());
}

// A call-thread object whose customer lookup holds until the test lets it go.
class HeldLookup : public FakeCallThread {
public:
    LONG LookupCustomer(const QString& number) override
    {
        entered.set();
        released.wait(20000);
        unlinkedDuringUse = unlinked.load();
        return FakeCallThread::LookupCustomer(number);
    }
    vl::Event entered{true, false};
    vl::Event released{true, false};
    std::atomic<bool> unlinked{false};
    std::atomic<bool> unlinkedDuringUse{false};
};

// WHEN the call thread unlinks its object (and then destroys it) while a report on the library's
// thread is using it THEN unlinking waits until that use is over.
TEST_F(InterpreterTest, UnlinkingTheCallThreadWaitsForTheReportUsingIt)
{
    HeldLookup held;
    report.SetCallThreadLink(&held);
    g_env.m_line.m_chStatusP = 'P';
    g_env.m_line.strDialNumber = QStringLiteral("0212345678");
    std::thread library([&] { Command("p"); });
    ASSERT_TRUE(held.entered.wait(5000));
    std::thread callThreadExit([&] {
        report.SetCallThreadLink(nullptr);
        held.unlinked = true;
    });
    // Unlinking cannot finish while the lookup holds; give a wrong one the time to show.
    EXPECT_FALSE(WaitFor([&] { return held.unlinked.load(); }, 300));
    held.released.set();
    library.join();
    callThreadExit.join();
    EXPECT_FALSE(held.unlinkedDuringUse.load());
    EXPECT_TRUE(held.unlinked.load());
    EXPECT_EQ(g_env.m_call.lCustomerID.load(), 42);
}

#include "core/DebugConsole.h"

namespace {
struct NullSink : ConsoleSink {
    void Write(const QString&, int) override {}
};
}   // namespace

// WHEN the caller keys in a password THEN neither the daily log nor the status log holds its
// digits; outside such calls the report text is logged as it came.
TEST_F(InterpreterTest, KeyedDigitsOfARemoteCallReachNoLog)
{
    CDebugConsole::SetFactory([] { return std::make_unique<NullSink>(); });
    ASSERT_TRUE(g_env.m_bConsoleCreated || g_env.CreateConsole());
    const QString day = vl::currentClock().localNow().toString("yyyy-MM-dd");
    auto logs = [&] {
        return velmora::test::readFile(home->path("Log/VLD_" + day + ".log")) +
            velmora::test::readFile(home->path("Log/VLDStatus.log"));
    };
    for (int state : {LINE_ARS, LINE_NOTIFY}) {
        g_env.m_line.nLineState = state;
        Command("7394");
        EXPECT_FALSE(logs().contains("7394")) << state;
    }
    g_env.m_line.nLineState = LINE_STAMPMAIL;
    g_env.m_line.nDigitMode = 1001;   // a touch-tone wait in any call
    Command("2580");
    EXPECT_FALSE(logs().contains("2580"));
    EXPECT_TRUE(logs().contains("xxxx"));

    g_env.m_line.nDigitMode = 0;
    g_env.m_line.nLineState = LINE_IDLE;
    Command("Rr");
    EXPECT_TRUE(logs().contains(" >> Rr\n"));
    CDebugConsole::SetFactory({});
}
