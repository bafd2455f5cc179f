// Letter strings to the telephone: line and audio events, verification, seizing the line for a
// call, the hook flash, the dial text and the letters the end of a call puts back to rest.
#include "CallThreadFixture.h"

#include "core/Log.h"

using namespace calltest;

namespace {

struct SwitchCase {
    const char* name;
    const char* version;
    const char* state;   // telephone switches before the event
    int lineState;
    int recordState;
    BOOL listenAlone;
    int event;
    const char* letters;   // every letter frame sent, '?' the status queries
};

}   // namespace

class SwitchLineTest : public CallThreadTest, public ::testing::WithParamInterface<SwitchCase> {};

// WHEN a line or audio event is switched THEN the telephone gets the event's letters for its
// model and switch state, verified by one status query when they are all confirmed.
TEST_P(SwitchLineTest, LettersByModelAndStatus)
{
    const SwitchCase& c = GetParam();
    device.version = QString::fromLatin1(c.version);
    device.setState(QString::fromLatin1(c.state));
    g_env.m_line.nLineState = c.lineState;
    window.recordState = c.recordState;
    window.listenAlone = c.listenAlone;
    call->SwitchLine(c.event);
    EXPECT_EQ(take(), QString::fromLatin1(c.letters));
}

constexpr const char* kOld = "VLMR0301";
constexpr const char* kNew = "VLMR0804";

INSTANTIATE_TEST_SUITE_P(
    Table, SwitchLineTest,
    ::testing::Values(
        SwitchCase{"RecordStartsOlder", kOld, "ps", LINE_ARS, 0, TRUE, 1003, "PTK?"},
        SwitchCase{"RecordStartsOlderLineTaken", kOld, "Ps", LINE_ARS, 0, TRUE, 1003, "TK?"},
        SwitchCase{"RecordStartsNewerHandsetUp", kNew, "pS", LINE_ARS, 0, TRUE, 1003, "TK?P"},
        SwitchCase{"CallerGone", kOld, "PMTs", LINE_ARS, 0, TRUE, 1006, "pmt?"},
        SwitchCase{"StopNotRecording", kNew, "Ps", LINE_ARS, 0, TRUE, 1016, ""},
        SwitchCase{"StopWhileRecordingCall", kNew, "Ps", LINE_ARS, 9, TRUE, 1016, "TK?"},
        SwitchCase{"AwaitAnswer", kNew, "ps", LINE_ALARM, 0, TRUE, 1017, "T?"},
        SwitchCase{"AwaitAnswerDelivery", kNew, "ps", LINE_STAMPMAIL, 0, TRUE, 1018, "T?"},
        SwitchCase{"PromptToLineOlder", kOld, "ps", LINE_ARS, 0, TRUE, 1149, "PMk?"},
        SwitchCase{"PromptToLineNewerTaken", kNew, "Ps", LINE_ARS, 0, TRUE, 1149, "Mk?"},
        SwitchCase{"MessageRecordStart", kOld, "ps", LINE_IDLE, 0, TRUE, 2000, "PTK"},
        SwitchCase{"MessageRecordStop", kOld, "ps", LINE_IDLE, 0, TRUE, 2002, "Pmk?"},
        SwitchCase{"CallRecordOlderFree", kOld, "ps", LINE_STOPPED, 0, TRUE, 2003, "PmTK?"},
        SwitchCase{"CallRecordOlderTaken", kOld, "Ps", LINE_STOPPED, 0, TRUE, 2003, "mTK?"},
        SwitchCase{"CallRecordNewerHandsetUp", kNew, "pS", LINE_STOPPED, 0, TRUE, 2003, "mTK?P"},
        SwitchCase{"CallRecordStopLineGone", kNew, "ps", LINE_STOPPED, 0, TRUE, 2004, ""},
        SwitchCase{"CallRecordStopLineTaken", kNew, "Ps", LINE_STOPPED, 0, TRUE, 2004, "mk?"},
        SwitchCase{"CallRecordStopOtherState", kNew, "ps", LINE_DIAL, 0, TRUE, 2004, "mk?"},
        SwitchCase{"ListenAlone", kNew, "Ps", LINE_STOPPED, 0, TRUE, 2009, "mk?"},
        SwitchCase{"ListenAloneWhileTogether", kNew, "Ps", LINE_STOPPED, 0, FALSE, 2009, "mk?MK"},
        SwitchCase{"ListenTogetherTaken", kNew, "Ps", LINE_STOPPED, 0, TRUE, 2010, "MK"},
        SwitchCase{"ListenTogetherFree", kOld, "ps", LINE_IDLE, 0, TRUE, 2010, "PM?"},
        SwitchCase{"OtherEvent", kNew, "ps", LINE_IDLE, 0, TRUE, 1234, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// WHEN the status rows of the recording events are written THEN start and end are named, the end
// even when no letter was needed.
TEST_F(CallThreadTest, RecordingStatusRows)
{
    g_env.m_line.nLineState = LINE_STOPPED;
    call->SwitchLine(2003);
    call->SwitchLine(2004);
    EXPECT_EQ(window.statusRows, (QStringList{"녹음/시작", "녹음/종료"}));
}

// WHEN a letter is never confirmed THEN it is sent again at most once more than the string has
// letters, each time with a new query, and the send then ends.
TEST_F(CallThreadTest, UnconfirmedLetterIsRetriedWithinBound)
{
    device.deaf = {'T'};
    const std::uint32_t start = clock.tickCount();
    call->SendDeviceCommand("PTK", TRUE);
    EXPECT_EQ(take(), "PTK?T?T?T?T?");
    // 3 letters and the query (100 ms each), then four tries of letter and query.
    EXPECT_EQ(clock.tickCount() - start, 400u + 4 * 200u);
}

// WHEN a newer model gets letters with 'B' or with 'P' while its line is taken THEN those are
// left out; an older model skips 'P' only while the line is taken and the handset down.
TEST_F(CallThreadTest, NewerModelDropsBAndTakenP)
{
    EXPECT_EQ(linecmd::LettersToSend("BPiTK", true, 'p', 's'), "PiTK");
    EXPECT_EQ(linecmd::LettersToSend("BPiTbK", true, 'P', 's'), "iTbK");
    EXPECT_EQ(linecmd::LettersToSend("BPiTK", false, 'P', 's'), "BPiTK");
    device.version = "VLMR0301";
    device.setState("PS");
    call->SendDeviceCommand("P", FALSE);
    EXPECT_EQ(take(), "P") << "older model, handset up: the line letter still goes";
    device.setState("Ps");
    call->SendDeviceCommand("P", FALSE);
    EXPECT_EQ(take(), "");
}

namespace {

struct SeizeCase {
    const char* name;
    const char* protocol;
    const char* version;
    int lineState;
    const char* letters;    // before the dial
    int stateAtLastGroup;   // the line state while the last group goes out
};

}   // namespace

class SeizeTest : public CallThreadTest, public ::testing::WithParamInterface<SeizeCase> {};

// WHEN the call thread seizes the line for a call THEN the lamp goes off and the letters are
// those of the protocol and the kind of call; a request made while the line is in use becomes a
// dial before its last letters.
TEST_P(SeizeTest, LettersByProtocol)
{
    const SeizeCase& c = GetParam();
    g_env.m_strProtocolVer = QString::fromLatin1(c.protocol);
    device.version = QString::fromLatin1(c.version);
    device.setState("pbsmhNItku");
    g_env.m_line.nLineState = c.lineState;
    g_env.m_line.strDialNumber = "0212345678";
    EXPECT_TRUE(call->SeizeLineAndDial(0));
    const QString letters = device.letters();
    EXPECT_TRUE(letters.startsWith(QString::fromLatin1(c.letters))) << letters.toStdString();
    EXPECT_EQ(g_env.m_line.m_chSavedStatusI.load(), 'I');
    // The last group's first letter went out in the line state the call keeps.
    const QString expected = QString::fromLatin1(c.letters);
    const int lastGroup = int(expected.chopped(1).lastIndexOf(u'?')) + 1;
    ASSERT_GT(int(device.frames.size()), lastGroup);
    EXPECT_EQ(device.frames[std::size_t(lastGroup)].lineState, c.stateAtLastGroup);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SeizeTest,
    ::testing::Values(SeizeCase{"P3Dial", "3.0", kNew, LINE_DIAL, "n?iTK?m?", LINE_DIAL},
                      SeizeCase{"P3InUse", "3.0", kNew, LINE_DIAL_INUSE, "n?iT?", LINE_DIAL},
                      SeizeCase{"P31Pickup", "3.1", kNew, LINE_PICKUP, "n?imTK?", LINE_PICKUP},
                      SeizeCase{"P3Alarm", "3.0", kNew, LINE_ALARM, "n?imTK?", LINE_ALARM},
                      SeizeCase{"P2Dial", "2.0", kOld, LINE_DIAL, "n?Bimt?bPiTK?m?", LINE_DIAL},
                      SeizeCase{"P2InUse", "2.0", kOld, LINE_DIAL_INUSE, "n?Bimt?bPiT?", LINE_DIAL},
                      SeizeCase{"P1Delivery", "1.0", kOld, LINE_STAMPMAIL, "n?PimTK?", LINE_STAMPMAIL},
                      SeizeCase{"P1Notify", "1.0", kOld, LINE_NOTIFY, "n?PimTK?", LINE_NOTIFY}),
    [](const auto& info) { return std::string(info.param.name); });

// WHEN an older protocol seizes for a user's dial THEN 2000 ms pass between the "Bimt" group
// (with its query and pause) and the next letters.
TEST_F(CallThreadTest, OlderProtocolPausesBetweenSeizingGroups)
{
    g_env.m_strProtocolVer = "2.0";
    device.version = "VLMR0301";
    g_env.m_line.nLineState = LINE_DIAL;
    g_env.m_line.strDialNumber = "123";
    call->SeizeLineAndDial(0);
    const auto& f = device.frames;
    // n ? B i m t ? b
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(f[6].text, "L:?");
    EXPECT_EQ(f[7].text, "L:b");
    EXPECT_EQ(f[7].tick - f[6].tick, 100u + 2000u);
}

// WHEN there is nothing to dial THEN the line is not seized: an automated or user call ends at
// once with a log line, a request made while the user holds the line leaves it alone.
TEST_F(CallThreadTest, EmptyNumberEndsTheCallWithoutSeizing)
{
    for (const char* number : {"", "--- ()"}) {
        g_env.m_line.nLineState = LINE_ALARM;
        g_env.m_line.strDialNumber = QString::fromLatin1(number);
        EXPECT_FALSE(call->SeizeLineAndDial(0));
        EXPECT_FALSE(device.letters().contains(u'n')) << "no lamp letter: nothing was seized";
        EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
        EXPECT_EQ(window.phoneTexts.back(), "Waiting...     ");
        device.frames.clear();
    }
    const QString log = QString::fromUtf8(velmora::test::readFile(
        home->path("Log/VLD_" + clock.localNow().date().toString("yyyy-MM-dd") + ".log")));
    EXPECT_EQ(log.count("no number to dial"), 2);

    window.sent.clear();
    g_env.m_line.nLineState = LINE_DIAL_INUSE;
    g_env.m_line.strDialNumber = QString();
    EXPECT_FALSE(call->SeizeLineAndDial(0));
    EXPECT_TRUE(device.frames.empty());
    EXPECT_TRUE(window.sent.empty());
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
}

namespace {

struct FlashCase {
    int flashMs;
    int repeats;
    const char* letters;
};

}   // namespace

class HookFlashTest : public CallThreadTest, public ::testing::WithParamInterface<FlashCase> {};

// WHEN a transfer is released THEN the hook is flashed nFwdCancel times: one 'f' per 100 ms of
// flash time as letters, and 1000 ms later an empty dial frame; the line is idle afterwards.
TEST_P(HookFlashTest, LettersThenEmptyDialFrame)
{
    const FlashCase& c = GetParam();
    g_env.m_tel.fHoofreshtime = std::int16_t(c.flashMs);
    g_env.m_tel.nFwdCancel = std::int16_t(c.repeats);
    g_env.m_line.nLineState = LINE_TRANSFER;
    call->OnThreadMessage(TM_TRANSFER_RELEASE, 0);
    QStringList expected;
    for (int i = 0; i < c.repeats; ++i)
        expected << QStringLiteral("D1:O:%1").arg(QString::fromLatin1(c.letters)) << "D2:O:";
    EXPECT_EQ(device.texts(), expected);
    for (std::size_t i = 0; i + 1 < device.frames.size(); i += 2)
        EXPECT_EQ(device.frames[i + 1].tick - device.frames[i].tick, 1000u);
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
}

INSTANTIATE_TEST_SUITE_P(Table, HookFlashTest,
                         ::testing::Values(FlashCase{500, 1, "fffff"}, FlashCase{50, 1, ""}, FlashCase{250, 2, "ff"},
                                           FlashCase{1000, 1, "ffffffffff"}));

// WHEN a transfer is dialled THEN the answering machine's line flashes first and takes the keyed
// digits up to '*' as the number; otherwise only protocols before 3.0 flash by letters.
TEST_F(CallThreadTest, TransferDialFlashesByStateAndProtocol)
{
    g_env.m_line.nLineState = LINE_ARS;
    g_env.m_line.strDigits = "12#3*9";
    call->OnThreadMessage(TM_TRANSFER_DIAL, 0);
    EXPECT_EQ(device.texts().value(0), "D1:O:fffff");
    EXPECT_EQ(g_env.m_line.strTransferNumber.get(), "123");
    EXPECT_EQ(window.phoneTexts.value(0), "Hook-Off     ");

    for (const auto& [protocol, flashes] : {std::pair{"3.0", false}, {"2.0", true}}) {
        device.frames.clear();
        g_env.m_strProtocolVer = QString::fromLatin1(protocol);
        g_env.m_line.nLineState = LINE_TRANSFER;
        call->RemoteDial();
        EXPECT_EQ(device.texts().contains("D1:O:fffff"), flashes) << protocol;
    }
}

// The dial text of a number: digits, '*' and '#' kept, ',' doubled, '$' only as the end mark.
TEST(DialTextTest, Table)
{
    struct Case {
        const char* number;
        const char* dial;
        const char* kept;
    };
    for (const Case& c : {Case{"02-123,4", "02123,,4$", "02123,4"}, Case{"(02) 555-0100", "025550100$", "025550100"},
                          Case{"*8#", "*8#$", "*8#"}, Case{"12$34", "1234$", "1234"}, Case{"1,,2", "1,,,,2$", "1,,2"},
                          Case{"", "$", ""}, Case{"+82 2 ext.7", "8227$", "8227"}}) {
        QString kept;
        EXPECT_EQ(linecmd::DialText(QString::fromLatin1(c.number), &kept), QString::fromLatin1(c.dial)) << c.number;
        EXPECT_EQ(kept, QString::fromLatin1(c.kept)) << c.number;
    }
}

namespace {

struct RestCase {
    const char* name;
    const char* version;
    const char* state;
    char savedI;
    int pending;
    const char* letters;
};

}   // namespace

class EndCallTest : public CallThreadTest, public ::testing::WithParamInterface<RestCase> {};

// WHEN call processing ends outside the answering machine THEN the lamp shows pending voice mail,
// every switch not at rest is put back, the saved internet-phone letter goes back, and the line
// is idle with the main window told to re-read the hook.
TEST_P(EndCallTest, SwitchesBackToRest)
{
    const RestCase& c = GetParam();
    device.version = QString::fromLatin1(c.version);
    device.setState(QString::fromLatin1(c.state));
    g_env.m_line.m_chSavedStatusI = c.savedI;
    g_env.m_line.nPendingVoiceMail = std::int16_t(c.pending);
    g_env.m_line.nLineState = LINE_STOPPED;
    call->OnThreadMessage(TM_CALL_END, 0);
    EXPECT_EQ(take(), QString::fromLatin1(c.letters));
    EXPECT_EQ(g_env.m_line.m_chSavedStatusI.load(), 'i');
    EXPECT_EQ(g_env.m_line.m_chStatusP.load(), 'p');
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    EXPECT_EQ(window.sent, std::vector<UINT>{312});
    EXPECT_EQ(window.timersKilled, (std::vector<UINT>{IMainWindow::IDT_OUTCALL_TIMER, IMainWindow::IDT_INARS_TIMER}));
    EXPECT_EQ(window.phoneTexts.back(), "Waiting...     ");
    EXPECT_EQ(window.statusRows.back(), "초기화/정상");
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndCallTest,
    ::testing::Values(RestCase{"AllOnOlder", kOld, "PBMKTU", 'I', 0, "pbImktu"},
                      RestCase{"AllOnNewerKeepsB", kNew, "PBMKTU", 'I', 0, "pImktu"},
                      RestCase{"AtRest", kNew, "pbmktu", 'i', 0, "i"},
                      RestCase{"NothingSaved", kNew, "pbmktu", 0, 0, ""},
                      RestCase{"MutedOnly", kNew, "pbmktU", 'i', 0, "iu"},
                      RestCase{"PendingVoiceMail", kNew, "pbmktu", 'i', 2, "N?i"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

class FakeSender : public IStampMailSender {
public:
    void CheckQueue() override {}
    bool IsSending() const override { return sending; }
    void ClearSending() override { sending = false; }
    LONG CurrentMessageId() const override { return 7; }
    QString CurrentRecipient() const override { return "0212345678"; }
    QString CurrentMessageFile() const override { return "/msg/queued.wav"; }
    bool sending = true;
};

}   // namespace

// WHEN a call ends while a delivery was in progress and an alarm is set THEN the sender is asked
// to check its queue once and the alarm check runs again; the pending recording is stopped.
TEST_F(CallThreadTest, EndCallRestartsAlarmAndQueue)
{
    FakeSender sender;
    g_pStampMailSender = &sender;
    g_env.m_alarm[1].fSentSet = 1;
    g_env.m_line.nLineState = LINE_STAMPMAIL;
    g_env.m_line.strCallerGreeting = "/home/greet.wav";
    recorder.recording = true;
    call->EndCallProcessing();
    g_pStampMailSender = nullptr;
    EXPECT_EQ(poster.posts, (std::vector<Post>{{true, TM_CHECK_STAMPMAIL, 0}}));
    EXPECT_FALSE(sender.sending);
    EXPECT_EQ(timers.timers.at(IDT_ALARM_CHECK), 10000u);
    EXPECT_EQ(recorder.log, (QStringList{"detach", "stop", "free"}));
    EXPECT_TRUE(g_env.m_line.strCallerGreeting.get().isEmpty());
    call->EndCallProcessing();
    EXPECT_EQ(poster.posts.size(), 1u);
}

// WHEN an answering-machine call ends THEN the call state is reset, and the call record too
// unless the call-recording window shows it.
TEST_F(DatabaseCallTest, AnsweringMachineEndResetsCallState)
{
    for (BOOL shown : {FALSE, TRUE}) {
        window.callInfoShown = shown;
        g_env.m_line.nLineState = LINE_ARS;
        g_env.m_line.nSubState = 3002;
        g_env.m_line.strDigits = "1";
        g_env.m_call.strNumber = "0212345678";
        call->OnThreadMessage(TM_CALL_END, 0);
        EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
        EXPECT_EQ(g_env.m_line.nSubState.load(), 0);
        EXPECT_TRUE(g_env.m_line.strDigits.get().isEmpty());
        EXPECT_EQ(g_env.m_call.strNumber.get().isEmpty(), !shown);
        EXPECT_TRUE(take().startsWith("n?")) << "the lamp shows the count (none here)";
    }
}

// WHEN the voice-mail notifier resets the telephone THEN a status query goes first and the call
// processing ends though nothing was in progress.
TEST_F(CallThreadTest, CallResetQueriesAndEnds)
{
    g_env.m_line.m_chSavedStatusI = 'i';
    call->OnThreadMessage(TM_CALL_RESET, 0);
    EXPECT_EQ(take(), "?i");
    EXPECT_EQ(window.sent, std::vector<UINT>{312});
}
