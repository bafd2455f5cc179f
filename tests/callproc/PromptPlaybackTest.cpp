// What the call thread plays: step prompts with their waits, the wrong-entry limit, the ring
// sound, and the remote-listening sequence over real voice-mail rows.
#include "CallThreadFixture.h"

using namespace calltest;

namespace {

struct MentCase {
    int step;
    QStringList names;
    int waitDigits, waitTicks;
    int stepAfter;
};

}   // namespace

class PlayMentTest : public CallThreadTest, public ::testing::WithParamInterface<MentCase> {};

// WHEN a step's prompt is played THEN the line path is switched to the player, the player is
// stopped and emptied first, the step's files are queued from the prompt folder, the step's
// touch-tone wait is armed and the step moves where the step says.
TEST_P(PlayMentTest, QueuesTheStepsFiles)
{
    const MentCase& c = GetParam();
    g_env.m_line.nLineState = LINE_ARS;
    g_env.m_line.nSubState = c.step;
    g_env.m_line.nDigitMode = 0;
    call->PlayMent(c.step);
    EXPECT_EQ(take(), "MT?");
    EXPECT_EQ(player.log.mid(0, 3), (QStringList{"detach", "stop", "begin"}));
    EXPECT_EQ(player.lastNames(), c.names);
    EXPECT_TRUE(player.played.back().front().startsWith(home->path("SysMent/")));
    EXPECT_EQ(g_env.m_line.nSubState.load(), c.stepAfter);
    if (c.waitDigits) {
        EXPECT_EQ(g_env.m_line.nDigitMode.load(), 1001);
        EXPECT_EQ(g_env.m_line.nDigitWanted.load(), c.waitDigits);
        EXPECT_EQ(g_env.m_line.nDigitTimeLimit.load(), c.waitTicks);
    } else {
        EXPECT_EQ(g_env.m_line.nDigitMode.load(), 0);
    }
    EXPECT_EQ(window.statusRows.back(), "웨이브출력/정상 " + player.played.back().front());
}

INSTANTIATE_TEST_SUITE_P(Table, PlayMentTest,
                         ::testing::Values(MentCase{3002, {"Voice_01.wav"}, 1, 3, 3002},
                                           MentCase{3005, {"Voice_04.wav", "beep.wav"}, 15, 15, 3010},
                                           MentCase{3026, {"Voice_23.wav"}, 1, 3, 3026},
                                           MentCase{3028, {"Voice_25.wav"}, 1, 5, 3028},
                                           MentCase{3032, {"Voice_27.wav"}, 1, 3, 3007},
                                           MentCase{2201, {"Voice_28.wav"}, 1, 5, 2201},
                                           MentCase{3001, {"beep.wav"}, 0, 0, 3001}));

// WHEN the greeting is played twice in one call with a caller's own greeting THEN the caller's
// plays first and the configured one after it.
TEST_F(CallThreadTest, CallerGreetingPlaysOnce)
{
    g_env.m_line.nLineState = LINE_ARS;
    g_env.m_ars.nGreetingFile = 2;
    g_env.m_ars.strGreetingFile[2] = "/greetings/Greeting_3.wav";
    g_env.m_line.strCallerGreeting = "/greetings/caller.wav";
    call->PlayMent(3000);
    EXPECT_EQ(player.played.back(), QStringList{"/greetings/caller.wav"});
    call->PlayMent(3000);
    EXPECT_EQ(player.played.back(), QStringList{"/greetings/Greeting_3.wav"});
}

// WHEN the automated calls play their own files THEN the alarm plays its entry's file, a delivery
// the queued message and the reply just recorded from the voice-mail folder.
TEST_F(CallThreadTest, AutomatedCallFiles)
{
    g_env.m_line.nLineState = LINE_ALARM;
    g_env.m_line.nAlarmIndex = 2;
    g_env.m_alarm[2].strWaveFile = "/alarms/Alarm3.wav";
    call->PlayMent(3039);
    EXPECT_EQ(player.played.back(), QStringList{"/alarms/Alarm3.wav"});

    struct Sender : IStampMailSender {
        void CheckQueue() override {}
        bool IsSending() const override { return true; }
        void ClearSending() override {}
        LONG CurrentMessageId() const override { return 1; }
        QString CurrentRecipient() const override { return {}; }
        QString CurrentMessageFile() const override { return "/queue/msg.wav"; }
    } sender;
    g_pStampMailSender = &sender;
    g_env.m_line.nLineState = LINE_STAMPMAIL;
    call->PlayMent(2101);
    EXPECT_EQ(player.played.back(), QStringList{"/queue/msg.wav"});
    g_pStampMailSender = nullptr;

    call->m_strVoiceFile = "00000042.wav";
    call->PlayMent(2110);
    EXPECT_EQ(player.played.back(), QStringList{home->path("VoiceMail/00000042.wav")});
}

// WHEN the second wrong entry in a row reaches the next prompt THEN nothing is played and the
// call ends; a notification call asks the notifier to check again.
TEST_F(CallThreadTest, SecondWrongEntryEndsTheCallAtThePrompt)
{
    for (const auto& [step, posts] : {std::pair{3028, 0u}, {2201, 1u}}) {
        poster.posts.clear();
        player.played.clear();
        g_env.m_line.nLineState = LINE_NOTIFY;
        g_env.m_line.nWrongEntries = 2;
        call->PlayMent(step);
        EXPECT_TRUE(player.played.empty());
        EXPECT_EQ(g_env.m_line.nWrongEntries.load(), 0);
        EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
        ASSERT_EQ(poster.posts.size(), posts);
        if (posts) {
            EXPECT_EQ(poster.posts[0], (Post{true, TM_CHECK_VOICEMAIL, 0}));
        }
    }
    g_env.m_line.nLineState = LINE_ARS;
    g_env.m_line.nWrongEntries = 1;
    call->PlayMent(3028);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_25.wav"}) << "one wrong entry still gets the prompt";
}

// WHEN a prompt cannot be played THEN the call ends at once.
TEST_F(CallThreadTest, UnplayablePromptEndsTheCall)
{
    g_env.m_line.nLineState = LINE_NOTIFY;
    player.missing << "Voice_25.wav";
    call->PlayMent(3028);
    EXPECT_TRUE(player.played.empty());
    EXPECT_EQ(window.sent, std::vector<UINT>{312});
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
}

// WHEN a ring comes while the ring sound applies THEN the ring file plays once per ring, only
// while ringing and when nothing plays; its end changes nothing.
TEST_F(CallThreadTest, RingSound)
{
    g_env.m_line.nLineState = LINE_RINGING;
    call->OnThreadMessage(TM_RING_PLAY, 0);
    EXPECT_EQ(player.played.back(), QStringList{home->path("RingWave/RingIn.wav")});
    call->OnThreadMessage(TM_RING_PLAY, 0);
    EXPECT_EQ(player.played.size(), 1u) << "still playing";
    player.playing = false;
    g_env.m_tel.strWaveNotifyFile = "/sounds/bell.wav";
    call->OnThreadMessage(TM_RING_PLAY, 0);
    EXPECT_EQ(player.played.back(), QStringList{"/sounds/bell.wav"});
    player.playing = false;
    g_env.m_line.nLineState = LINE_ARS;
    call->OnThreadMessage(TM_RING_PLAY, 0);
    EXPECT_EQ(player.played.size(), 2u);
    EXPECT_TRUE(device.frames.empty());
}

// ---- remote listening over the real database

class ListeningTest : public DatabaseCallTest {
protected:
    void SetUp() override
    {
        DatabaseCallTest::SetUp();
        g_env.m_line.nLineState = LINE_ARS;
    }
    void addMessage(bool voice, const QString& date, const QString& time, const QString& file, const QString& number,
                    int notifiedTel = 0)
    {
        exec("INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, NotifiedTel, "
             "NotifiedEmail, DialNumber) VALUES (?, ?, ?, 3, ?, 100, ?, 0, ?)",
             {voice ? 1 : 0, date, time, file, notifiedTel, number});
    }
};

// WHEN 25 messages wait in Korean THEN the count is spoken as twenty and five, and only 20 can be
// listened to; none waiting gives the no-message prompt.
TEST_F(ListeningTest, MessageCount)
{
    call->SpeakMessageCount();
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_14.wav"});
    EXPECT_EQ(g_env.m_line.nSubState.load(), 3017);

    for (int i = 0; i < 25; ++i)
        addMessage(true, "20261218", "093000", QStringLiteral("%1.wav").arg(i, 8, 10, QLatin1Char('0')), {});
    addMessage(true, "20261218", "093000", "heard.wav", {}, 3);
    device.frames.clear();
    call->SpeakMessageCount();
    EXPECT_EQ(player.lastNames(), (QStringList{"No_a20.wav", "No_a05.wav", "Voice_11.wav"}));
    EXPECT_EQ(g_env.m_call.nArsMessageCount.load(), 20);
    EXPECT_EQ(g_env.m_line.nSubState.load(), 3014);
    EXPECT_EQ(take(), "M?");
}

// WHEN a message is listened to in English THEN its ordinal, its file, its call-back number and
// its time (00:45 as twelve, forty, five, am) follow each other, newest message first, and a
// call-back-only message speaks its number.
TEST_F(ListeningTest, OneMessageAfterTheOther)
{
    theApp.m_nLanguage = 9;
    addMessage(false, "20261217", "131500", {}, "02-123");
    addMessage(true, "20261218", "004512", "00000007.wav", "0101");
    call->SpeakMessageCount();
    EXPECT_EQ(player.lastNames(), (QStringList{"No_a02.wav", "Voice_12.wav"}));

    call->SpeakMessageOrdinal();
    EXPECT_EQ(player.lastNames(), (QStringList{"No_j01.wav", "Voice_24.wav"}));
    EXPECT_EQ(g_env.m_line.nSubState.load(), 3027);

    call->PlayCurrentMessage();
    EXPECT_EQ(player.played.back(), QStringList{home->path("VoiceMail/00000007.wav")});
    EXPECT_EQ(g_env.m_line.nSubState.load(), 3044) << "it has a call-back number too";
    EXPECT_EQ(g_env.m_line.nDigitMode.load(), 1001) << "keys are taken while it plays";
    const LONG newest = g_env.m_call.lArsCallInfoID;
    EXPECT_GT(newest, 0);

    call->SpeakCallbackNumber();
    EXPECT_EQ(player.lastNames(), (QStringList{"No_c00.wav", "No_c01.wav", "No_c00.wav", "No_c01.wav"}));
    EXPECT_EQ(g_env.m_line.nSubState.load(), 3034);

    call->SpeakReceivedTime();
    EXPECT_EQ(player.lastNames(), (QStringList{"No_i12.wav", "No_j18.wav", "No_a12.wav", "No_a40.wav", "No_a05.wav", "am.wav"}));
    EXPECT_EQ(g_env.m_line.nSubState.load(), 3016);

    g_env.m_call.bArsMoved = 1;
    g_env.m_call.nArsMessageIndex = 1;
    call->PlayCurrentMessage();
    EXPECT_EQ(player.lastNames(), (QStringList{"No_c00.wav", "No_c02.wav", "No_c01.wav", "No_c02.wav", "No_c03.wav"}));
    EXPECT_EQ(g_env.m_line.nSubState.load(), 3034);
    EXPECT_LT(g_env.m_call.lArsCallInfoID.load(), newest);

    call->PlayNoNextMessage();
    EXPECT_EQ(player.lastNames(), QStringList{"Nonext.wav"});
    EXPECT_EQ(g_env.m_line.nSubState.load(), 3036);
}

// WHEN an answering-machine call ends with messages waiting THEN the main window shows their
// count and the lamp goes on.
TEST_F(ListeningTest, EndOfAnsweringMachineCallLightsTheLamp)
{
    addMessage(true, "20261218", "093000", "00000001.wav", {});
    addMessage(false, "20261218", "093500", {}, "0212345678");
    call->EndCallProcessing();
    EXPECT_EQ(window.messageCounts, std::vector<int>{2});
    EXPECT_TRUE(take().startsWith("N?"));
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
}
