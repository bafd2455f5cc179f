// The call thread's messages and its timer window: touch-tone waits, answer waits, the alarm
// check timer and the messages that only stop or switch.
#include "CallThreadFixture.h"

using namespace calltest;

namespace {

struct DigitCase {
    const char* name;
    UINT timer;
    int wanted, ticks;
    int keyAtTick;   // a key arrives before this tick (0: none)
    const char* keys;
    int endsAtTick;   // the tick that kills the timer
    const char* digitsAfter;
};

}   // namespace

class DigitTimerTest : public CallThreadTest, public ::testing::WithParamInterface<DigitCase> {};

// WHEN a touch-tone wait ticks with or without keys THEN its timer dies on the tick the wait is
// complete or used up, and only the number and password waits close a time-out with "*".
TEST_P(DigitTimerTest, EndsOnTheRightTick)
{
    const DigitCase& c = GetParam();
    g_env.m_line.nLineState = LINE_ARS;
    CCallProcessWnd::StartDigitWait(g_env.m_line, c.wanted, 1000, c.ticks);
    EXPECT_EQ(g_env.m_line.nDigitMode.load(), 1001);
    timers.SetTimer(c.timer, 1000);
    int endedAt = 0;
    for (int tick = 1; tick <= c.ticks + 2 && !endedAt; ++tick) {
        if (tick == c.keyAtTick)
            g_env.m_line.strDigits = QString::fromLatin1(c.keys);
        call->OnTimer(c.timer);
        if (!timers.IsTimerSet(c.timer))
            endedAt = tick;
    }
    EXPECT_EQ(endedAt, c.endsAtTick);
    EXPECT_EQ(g_env.m_line.strDigits.get(), QString::fromLatin1(c.digitsAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Rule, DigitTimerTest,
    ::testing::Values(
        DigitCase{"MenuKey", 3002, 1, 3, 2, "1", 2, "1"},
        DigitCase{"MenuNoKey", 3002, 1, 3, 0, "", 3, ""},
        DigitCase{"MainMenuNoKey", 1011, 1, 5, 0, "", 5, ""},
        DigitCase{"MessageMenuKeyOnLastTick", 1012, 1, 3, 3, "#", 3, "#"},
        DigitCase{"PasswordComplete", 1010, 4, 10, 4, "7394", 4, "7394"},
        DigitCase{"PasswordShortTimesOut", 1010, 4, 10, 2, "73", 10, "73*"},
        DigitCase{"NewPasswordTimesOut", 1014, 4, 10, 0, "", 10, "*"},
        DigitCase{"RepeatPasswordTimesOut", 1015, 4, 10, 0, "", 10, "*"},
        DigitCase{"NumberClosedByStar", 1007, 15, 15, 6, "0212*", 6, "0212*"},
        DigitCase{"NumberTimesOut", 1007, 15, 15, 3, "1234567", 15, "1234567*"},
        DigitCase{"DeliveryKey", 2113, 1, 3, 1, "2", 1, "2"},
        DigitCase{"NotifyNoKeyNoStar", 2204, 1, 5, 0, "", 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// WHEN a touch-tone timer ticks after the line became idle THEN it is killed and counts nothing.
TEST_F(CallThreadTest, TouchToneTickOnIdleLineOnlyKills)
{
    CCallProcessWnd::StartDigitWait(g_env.m_line, 1, 1000, 3);
    timers.SetTimer(3002, 1000);
    g_env.m_line.nLineState = LINE_IDLE;
    call->OnTimer(3002);
    EXPECT_FALSE(timers.IsTimerSet(3002));
    EXPECT_EQ(g_env.m_line.nDigitTicks.load(), 0);
    EXPECT_TRUE(poster.posts.empty());
    EXPECT_TRUE(device.frames.empty());
}

namespace {

struct AnswerCase {
    const char* name;
    UINT timer;
    int lineState;
    int ringbackTones;
    int endsAtTick;
    int step;   // nSubState afterwards (0: unchanged)
    UINT posted;
};

}   // namespace

class AnswerTimerTest : public CallThreadTest, public ::testing::WithParamInterface<AnswerCase> {};

// WHEN an automated call waits for its answer (limit 50 ticks) THEN with no ring-back tone it
// counts as answered on the 26th tick, with ring-back tones it is given up on the 51st; the
// step and message that follow are those of the call.
TEST_P(AnswerTimerTest, AnsweredOrGivenUp)
{
    const AnswerCase& c = GetParam();
    LineState& line = g_env.m_line;
    line.nLineState = c.lineState;
    line.nSubState = 1017;
    line.nRingbackTones = std::int16_t(c.ringbackTones);
    line.bAwaitAnswer = 1;
    CCallProcessWnd::StartDigitWait(g_env.m_line, 1, 0, 50);
    timers.SetTimer(c.timer, 1000);
    int endedAt = 0;
    for (int tick = 1; tick <= 60 && !endedAt; ++tick) {
        call->OnTimer(c.timer);
        if (!timers.IsTimerSet(c.timer))
            endedAt = tick;
        else
            EXPECT_TRUE(poster.posts.empty()) << "tick " << tick;
    }
    EXPECT_EQ(endedAt, c.endsAtTick);
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0], (Post{false, c.posted, 0}));
    EXPECT_EQ(line.nSubState.load(), c.step ? c.step : 1017);
    EXPECT_EQ(line.bAwaitAnswer.load(), c.ringbackTones == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, AnswerTimerTest,
    ::testing::Values(AnswerCase{"AlarmAnswered", 1017, LINE_ALARM, 0, 26, 3039, TM_ALARM_STEP},
                      AnswerCase{"AlarmGivenUp", 1017, LINE_ALARM, 2, 51, 0, TM_CALL_END},
                      AnswerCase{"DeliveryAnswered", 1018, LINE_STAMPMAIL, 0, 26, 2101, TM_STAMPMAIL_STEP},
                      AnswerCase{"DeliveryGivenUp", 1018, LINE_STAMPMAIL, 1, 51, 2102, TM_STAMPMAIL_STEP},
                      AnswerCase{"NotifyAnswered", 1019, LINE_NOTIFY, 0, 26, 2201, TM_NOTIFY_STEP},
                      AnswerCase{"NotifyGivenUp", 1019, LINE_NOTIFY, 3, 51, 2202, TM_NOTIFY_STEP}),
    [](const auto& info) { return std::string(info.param.name); });

// WHEN the alarm timer is switched on and off, and ticks on an idle line THEN it is set to 10 s,
// killed, and on an idle line it stays (only it survives there).
TEST_F(CallThreadTest, AlarmCheckTimerOnOffAndKeptWhenIdle)
{
    call->OnThreadMessage(TM_ALARM_TIMER_ON, 0);
    EXPECT_EQ(timers.timers.at(IDT_ALARM_CHECK), 10000u);
    g_env.m_line.nLineState = LINE_IDLE;
    call->OnTimer(IDT_ALARM_CHECK);
    EXPECT_TRUE(timers.IsTimerSet(IDT_ALARM_CHECK));
    call->OnThreadMessage(TM_ALARM_TIMER_OFF, 0);
    EXPECT_FALSE(timers.IsTimerSet(IDT_ALARM_CHECK));
}

// WHEN a step message comes with 1013 (a key during a prompt) THEN only the remote-access clock
// is restarted and the playing prompt stopped; no letter goes out, nothing stops when nothing plays.
TEST_F(CallThreadTest, KeyDuringPromptOnlyStopsIt)
{
    g_env.m_line.nLineState = LINE_ARS;
    g_env.m_nArsSeconds = 300;
    call->OnThreadMessage(TM_CALL_STEP, 1013);
    EXPECT_EQ(g_env.m_nArsSeconds.load(), 1);
    EXPECT_TRUE(player.log.isEmpty());
    player.playing = player.attached = true;
    call->OnThreadMessage(TM_CALL_STEP, 1013);
    EXPECT_EQ(player.log, QStringList{"stop"});
    EXPECT_TRUE(player.endPending) << "the prompt's end notice moves the step on";
    EXPECT_TRUE(device.frames.empty());
}

// WHEN any other step message comes THEN the microphone path letter goes first, unverified: "U"
// from protocol 2.0 on, "I" before.
TEST_F(CallThreadTest, StepMessageSendsTheAudioLetterByProtocol)
{
    for (const auto& [protocol, letters] : {std::pair{"1.0", "I"}, {"2.0", "U"}, {"3.1", "U"}}) {
        g_env.m_strProtocolVer = QString::fromLatin1(protocol);
        g_env.m_nArsSeconds = 0;
        call->OnThreadMessage(TM_CALL_STEP, 0);
        EXPECT_EQ(take(), QString::fromLatin1(letters)) << protocol;
        EXPECT_EQ(g_env.m_nArsSeconds.load(), 1);
    }
}

// WHEN the line or handset is taken during a call of the program THEN the player stops, the
// step becomes 3038, both listeners are detached and a running recording is stopped.
TEST_F(CallThreadTest, CallStopDetachesAndStops)
{
    g_env.m_line.nLineState = LINE_ARS;
    g_env.m_line.nSubState = 3002;
    player.playing = player.attached = true;
    recorder.recording = true;
    device.setState("Psmk");
    window.recordState = 9;
    call->OnThreadMessage(TM_CALL_STOP, 0);
    EXPECT_EQ(g_env.m_line.nSubState.load(), 3038);
    EXPECT_EQ(player.log, (QStringList{"stop", "detach"}));
    EXPECT_FALSE(player.endPending);
    EXPECT_EQ(recorder.log, (QStringList{"detach", "stop", "free"}));
    EXPECT_EQ(take(), "TK?") << "recording the call: its path goes to the PC";
    EXPECT_EQ(window.phoneTexts.back(), "Hook-Off     ");
}

// WHEN the ring count is reached THEN the ring sound stops without its end notice.
TEST_F(CallThreadTest, RingStopStopsTheRingSound)
{
    player.playing = player.attached = true;
    call->OnThreadMessage(TM_RING_STOP, 0);
    EXPECT_EQ(player.log, (QStringList{"detach", "stop"}));
    EXPECT_FALSE(player.endPending);
}

// WHEN the quit message comes in the middle of a call THEN the loop is told to end and the call
// is not ended (no letters, the line state stays).
TEST_F(CallThreadTest, QuitDoesNotEndTheCall)
{
    g_env.m_line.nLineState = LINE_ARS;
    EXPECT_FALSE(call->OnThreadMessage(TM_THREAD_QUIT, 0));
    EXPECT_TRUE(device.frames.empty());
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_ARS);
    EXPECT_TRUE(call->OnThreadMessage(0x7777, 0)) << "unknown ids are ignored";
}
