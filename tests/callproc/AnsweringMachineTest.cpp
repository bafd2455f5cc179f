// The answering machine and remote access on the handler: whole calls with the fakes, the
// manual clock and the real database.
#include "AnsweringFixture.h"
#include "callproc/CallRules.h"
#include "platform/secret/Secret.h"

using namespace calltest;

class AnsweringMachineTest : public CallFlowTest {};

// WHEN the machine answers, the caller leaves a voice message ended by '*' and then a call-back
// number ended by '*' THEN the greeting, menu, prompts and beep play in order, the recording goes
// to the next numbered file, and one row holds that file with its length, size and the number;
// the notifier is told, and the line is idle.
TEST_F(AnsweringMachineTest, VoiceMessageThenCallbackNumber)
{
    answer();
    EXPECT_EQ(g_env.m_line.nDialReason.load(), LINE_ARS);
    EXPECT_EQ(window.hints, QStringList{vl::strings::LoadString(61726)});
    EXPECT_EQ(player.lastNames(), QStringList{"Greeting_1.wav"});
    EXPECT_TRUE(take().startsWith("U"));   // then the line is taken for the prompts
    promptEnds();
    promptEnds();
    keys("1", 3002);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_02.wav"});
    take();
    promptEnds();
    EXPECT_TRUE(take().startsWith("T")) << "the single T before the beep";
    EXPECT_EQ(player.lastNames(), QStringList{"beep.wav"});
    const int before = waveSequence();
    promptEnds();
    EXPECT_EQ(g_env.m_line.nSubState.load(), 1003);
    const QString path = recordingPath();
    EXPECT_EQ(path, home->path("VoiceMail") + QStringLiteral("/%1.wav").arg(before, 8, 10, QLatin1Char('0')));
    EXPECT_EQ(waveSequence(), before + 1) << "the number is taken when the recording starts";
    writeFile(path, 11375);

    const QDateTime started = clock.localNow();
    clock.advance(7000);
    g_env.m_line.nSubState = 1005;   // '*' during the recording
    call->OnThreadMessage(TM_CALL_STEP, 0);
    EXPECT_FALSE(recorder.recording);
    const QDateTime ended = clock.localNow();
    call->OnRecordEnd();
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_03.wav"});
    promptEnds();
    EXPECT_EQ(player.lastNames(), (QStringList{"Voice_04.wav", "beep.wav"}));
    promptEnds();
    keys("0212345*", 1007);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_10.wav"});
    promptEnds();

    const auto stored = rows("SELECT fVoice, WaveFile, Duration, WaveFileSize, DialNumber, NotifiedTel, StartDate, StartTime "
                             "FROM VmsInfo");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toInt(), 1);
    EXPECT_EQ(stored[0][1].toString(), QFileInfo(path).fileName());
    EXPECT_EQ(stored[0][2].toLongLong(), started.secsTo(ended));
    EXPECT_GE(stored[0][2].toInt(), 7);
    EXPECT_EQ(stored[0][3].toInt(), 11375);
    EXPECT_EQ(stored[0][4].toString(), "0212345");
    EXPECT_EQ(stored[0][5].toInt(), 0);
    EXPECT_EQ(stored[0][6].toString(), started.toString("yyyyMMdd"));
    EXPECT_EQ(stored[0][7].toString(), started.toString("HHmmss"));
    EXPECT_EQ(waveSequence(), before + 1) << "the number is not taken twice";
    EXPECT_TRUE(notified(TM_CHECK_VOICEMAIL));
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
}

// WHEN the caller hangs up during the message (line reversal, or the line released) THEN the
// message is stored with the length it has, and the next caller's message goes to a file of its
// own.
TEST_F(AnsweringMachineTest, MessageCutShortIsKeptAndNotOverwritten)
{
    QStringList files;
    QList<qint64> seconds;
    for (const bool released : {false, true}) {
        toMenuKey("1");
        promptEnds();
        promptEnds();
        const QString path = recordingPath();
        const QDateTime started = clock.localNow();
        writeFile(path, released ? 3250 : 4875);
        clock.advance(released ? 2000 : 3000);
        if (released) {
            seconds << started.secsTo(clock.localNow());
            call->OnThreadMessage(TM_CALL_END, 0);   // line released: no notice of the recorder
        } else {
            g_env.m_line.nSubState = 1006;   // the caller is gone
            call->OnThreadMessage(TM_CALL_STEP, 0);
            EXPECT_FALSE(recorder.recording);
            seconds << started.secsTo(clock.localNow());
            call->OnRecordEnd();
        }
        EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
        files << QFileInfo(path).fileName();
    }
    EXPECT_NE(files[0], files[1]);
    EXPECT_GE(seconds[0], 3);
    EXPECT_EQ(seconds[1], 2);
    const auto stored = rows("SELECT WaveFile, Duration, WaveFileSize, fVoice, DialNumber FROM VmsInfo ORDER BY CallInfoID");
    ASSERT_EQ(stored.size(), 2);
    const qint64 sizes[] = {4875, 3250};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(stored[i][0].toString(), files[i]);
        EXPECT_EQ(stored[i][1].toLongLong(), seconds[i]);
        EXPECT_EQ(stored[i][2].toLongLong(), sizes[i]);
        EXPECT_EQ(stored[i][3].toInt(), 1);
        EXPECT_TRUE(stored[i][4].toString().isEmpty());
    }
}

namespace {
struct NumberCase {
    const char* name;
    const char* keys;
    int ticksBeforeKeys;
    bool stored;
    const char* dialNumber;
};
}   // namespace

class CallbackNumberTest : public AnsweringMachineTest, public ::testing::WithParamInterface<NumberCase> {};

// WHEN the caller chooses a call-back number only THEN what was keyed before '*', or before the
// wait ran out, is stored as a number-only row; a bare '*' stores nothing.
TEST_P(CallbackNumberTest, Stored)
{
    const NumberCase& c = GetParam();
    toMenuKey("2");
    EXPECT_EQ(player.lastNames(), (QStringList{"Voice_04.wav", "beep.wav"}));
    promptEnds();
    tick(1007, c.ticksBeforeKeys);
    keys(QString::fromLatin1(c.keys), 1007);
    promptEnds();   // the closing prompt
    const auto stored = rows("SELECT fVoice, DialNumber, WaveFile FROM VmsInfo");
    ASSERT_EQ(stored.size(), c.stored ? 1 : 0);
    if (c.stored) {
        EXPECT_EQ(stored[0][0].toInt(), 0);
        EXPECT_EQ(stored[0][1].toString(), QString::fromLatin1(c.dialNumber));
    }
    EXPECT_EQ(notified(TM_CHECK_VOICEMAIL), c.stored);
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallbackNumberTest,
    ::testing::Values(NumberCase{"StarAtOnce", "*", 0, false, ""},
                      NumberCase{"SevenDigitsTimeOut", "0212345", 0, true, "0212345"},
                      NumberCase{"ClosedByStar", "01012345678*", 3, true, "01012345678"},
                      NumberCase{"FifteenDigitsFillTheWait", "123456789012345", 0, true, "123456789012345"}),
    [](const auto& info) { return std::string(info.param.name); });

// WHEN no key or a wrong key is pressed at the menu twice THEN the second miss ends the call at the
// next prompt, with nothing stored.
TEST_F(AnsweringMachineTest, TwoMissesAtTheMenuEndTheCall)
{
    toMenuKey("5");
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_01.wav"}) << "asked again";
    promptEnds();
    tick(3002, 5);
    deliver();
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    EXPECT_TRUE(rows("SELECT * FROM VmsInfo").isEmpty());
}

// ---- remote access

class RemoteAccessTest : public AnsweringMachineTest {
protected:
    // Menu key 9, the password prompt and beep, then the entry.
    void password(const QString& entry)
    {
        if (g_env.m_line.nLineState != LINE_ARS)
            toMenuKey("9");
        // The password request, or the wrong-password prompt before the next try.
        const QStringList asked = player.lastNames();
        EXPECT_TRUE(asked == QStringList{"Voice_06.wav"} || asked == QStringList{"Voice_27.wav"}) << asked.join(',').toStdString();
        promptEnds();
        EXPECT_EQ(player.lastNames(), QStringList{"beep.wav"});
        promptEnds();
        keys(entry, 1010);
    }
    void addMessage(bool voice, const QString& file, const QString& number)
    {
        if (!file.isEmpty())
            writeFile(home->path("VoiceMail/" + file), 100);
        exec("INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, NotifiedTel, "
             "NotifiedEmail, DialNumber) VALUES (?, '20261218', '134500', 3, ?, 100, 0, 0, ?)",
             {voice ? 1 : 0, file, number});
    }
    // Main menu '1': the count, then the first message's ordinal, file, number and time.
    void listenToFirst()
    {
        keys("1", 1011);
        promptEnds();   // Voice_07
        promptEnds();   // the count
        promptEnds();   // the ordinal
        promptEnds();   // the message
    }
    // Through the rest of a message to the message menu.
    void toMessageMenu()
    {
        while (g_env.m_line.nSubState != 1012) {
            ASSERT_TRUE(player.playing);
            promptEnds();
        }
    }
};

// WHEN the right password is given THEN the main menu follows; the messages are listed, played,
// marked heard with '2' and deleted with '3' (row and file), and Nonext ends the list.
TEST_F(RemoteAccessTest, RightPasswordListsPlaysMarksAndDeletes)
{
    addMessage(true, "00000007.wav", "0212345");
    addMessage(false, QString(), "01099998888");
    password("7394");
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_25.wav"});
    promptEnds();
    keys("1", 1011);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_07.wav"});
    promptEnds();
    EXPECT_EQ(player.lastNames(), (QStringList{"No_a02.wav", "Voice_11.wav"}));
    promptEnds();
    EXPECT_EQ(player.lastNames(), (QStringList{"No_l01.wav", "Voice_24.wav"}));
    promptEnds();
    // Newest first: the number-only message speaks its digits.
    EXPECT_EQ(player.lastNames().first(), "No_c00.wav");
    toMessageMenu();
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_23.wav"});
    keys("2", 1012);   // heard, next
    EXPECT_EQ(player.lastNames(), (QStringList{"No_l02.wav", "Voice_24.wav"}));
    promptEnds();
    EXPECT_EQ(player.lastNames(), QStringList{"00000007.wav"});
    toMessageMenu();
    keys("3", 1012);   // deleted, and it was the last
    EXPECT_EQ(player.lastNames(), QStringList{"Nonext.wav"});
    promptEnds();
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_25.wav"});

    const auto left = rows("SELECT fVoice, NotifiedTel, NotifiedEmail FROM VmsInfo");
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0], (QVariantList{0, 3, 3}));
    EXPECT_FALSE(QFile::exists(home->path("VoiceMail/00000007.wav")));
}

// WHEN a wrong password is given twice THEN the wrong-password prompt asks again once and the call
// ends when it would play the second time; the digits reach no log.
TEST_F(RemoteAccessTest, WrongPasswordTwiceEndsTheCall)
{
    password("1111");
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_27.wav"});
    password("7395");
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    EXPECT_FALSE(dailyLog().contains("1111"));
    EXPECT_FALSE(dailyLog().contains("7395"));
}

// WHEN five calls within an hour end on a wrong password THEN remote access is shut for fifteen
// minutes, also for a program started again: the right password is refused with the
// wrong-password prompt, each refusal logged; afterwards it is taken again.
TEST_F(RemoteAccessTest, RepeatedWrongPasswordsShutRemoteAccess)
{
    for (int i = 0; i < 5; ++i) {
        if (i)
            clock.advance(10 * 60 * 1000);
        password("0000");
        call->OnThreadMessage(TM_CALL_END, 0);   // the caller hangs up
        EXPECT_EQ(dailyLog().contains("REMOTE ACCESS - shut"), i == 4) << i;
    }
    clock.advance(10 * 60 * 1000);

    // A restart: a new handler and the profile read again.
    call.reset();
    vl::Profile::resetUser();
    call = std::make_unique<CCallThread>(g_env, device, player, recorder, timers, poster);
    password("7394");
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_27.wav"});
    EXPECT_EQ(dailyLog().count("REMOTE ACCESS - refused"), 1);
    call->OnThreadMessage(TM_CALL_END, 0);

    clock.advance(4 * 60 * 1000);   // 14 minutes after the fifth call
    password("7394");
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_27.wav"});
    call->OnThreadMessage(TM_CALL_END, 0);

    clock.advance(90 * 1000);
    password("7394");
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_25.wav"});
    EXPECT_EQ(dailyLog().count("REMOTE ACCESS - refused"), 2);
    EXPECT_FALSE(dailyLog().contains("7394"));
}

// WHEN failed calls are spread wider than an hour THEN they do not shut remote access.
TEST(RemoteAccessLockTest, CountsOnlyTheLastHour)
{
    velmora::test::TestHome home;
    vl::Profile::resetUser();
    callrules::RemoteAccessLock lock;
    QDateTime t(QDate(2026, 3, 1), QTime(10, 0));
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(lock.AddFailedCall(t)) << i;
        t = t.addSecs(16 * 60);   // four within any hour
    }
    EXPECT_FALSE(lock.IsShut(t));
    EXPECT_FALSE(lock.AddFailedCall(t.addSecs(-30)));   // the four of the last hour and this one
    EXPECT_TRUE(lock.AddFailedCall(t));
    EXPECT_TRUE(lock.IsShut(t));
    lock.Save();
    vl::Profile::resetUser();
    EXPECT_TRUE(callrules::RemoteAccessLock::Load().IsShut(t.addSecs(14 * 60)));
    EXPECT_FALSE(callrules::RemoteAccessLock::Load().IsShut(t.addSecs(15 * 60)));
    vl::Profile::resetUser();
}

namespace {
struct NewPasswordCase {
    const char* name;
    const char* first;
    const char* second;   // nullptr: the first entry is refused
    bool changed;
};
}   // namespace

class NewPasswordTest : public RemoteAccessTest, public ::testing::WithParamInterface<NewPasswordCase> {};

// WHEN a new password is keyed THEN one with fewer than four digits or another character is
// refused (asked again), two different entries are refused, and the same four digits twice are
// stored and saved in the profile.
TEST_P(NewPasswordTest, Change)
{
    const NewPasswordCase& c = GetParam();
    password("7394");
    promptEnds();
    keys("2", 1011);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_08.wav"});
    promptEnds();
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_16.wav"});
    promptEnds();
    promptEnds();   // beep
    keys(QString::fromLatin1(c.first), 1014);
    if (!c.second) {
        EXPECT_EQ(player.lastNames(), QStringList{"Voice_16.wav"});
    } else {
        EXPECT_EQ(player.lastNames(), QStringList{"Voice_17.wav"});
        promptEnds();
        promptEnds();
        keys(QString::fromLatin1(c.second), 1015);
        EXPECT_EQ(player.lastNames(), QStringList{c.changed ? "Voice_18.wav" : "Voice_17.wav"});
    }
    const QString expected = c.changed ? QString::fromLatin1(c.first) : QStringLiteral("7394");
    EXPECT_EQ(g_env.m_ars.strPasswd.get(), expected);
    vl::Profile::resetUser();
    EXPECT_EQ(vl::secret::Unprotect(vl::Profile::user().GetProfileString("Ars", "strPasswd", "7394")), expected);
    EXPECT_FALSE(dailyLog().contains(QString::fromLatin1(c.first)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewPasswordTest,
    ::testing::Values(NewPasswordCase{"Letter", "12#4", nullptr, false},
                      NewPasswordCase{"TooShort", "123", nullptr, false},
                      NewPasswordCase{"Different", "2468", "2469", false},
                      NewPasswordCase{"Same", "2468", "2468", true}),
    [](const auto& info) { return std::string(info.param.name); });

// WHEN the called party of a notification call listens THEN no password is asked to listen or to
// mark a message heard, but deleting asks for it and deletes only once it is right; so does the
// password change.
TEST_F(RemoteAccessTest, NotificationListenerGivesThePasswordToDelete)
{
    addMessage(true, "00000009.wav", QString());
    g_env.m_line.nLineState = LINE_ARS;
    g_env.m_line.nSubState = 2203;   // the called party confirmed
    call->OnThreadMessage(TM_CALL_STEP, 0);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_07.wav"});
    promptEnds();
    promptEnds();
    promptEnds();
    toMessageMenu();
    keys("3", 1012);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_06.wav"}) << "the password first";
    EXPECT_EQ(rows("SELECT * FROM VmsInfo").size(), 1);
    password("7394");
    EXPECT_EQ(player.lastNames(), QStringList{"Nonext.wav"});
    EXPECT_TRUE(rows("SELECT * FROM VmsInfo").isEmpty());
    promptEnds();
    promptEnds();   // the main menu
    keys("2", 1011);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_08.wav"}) << "the password was given in this call";
}

TEST_F(RemoteAccessTest, NotificationListenerChangesThePasswordOnlyAfterGivingIt)
{
    g_env.m_line.nLineState = LINE_ARS;
    g_env.m_line.nSubState = 3028;
    call->OnThreadMessage(TM_CALL_STEP, 0);
    promptEnds();
    keys("2", 1011);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_06.wav"});
    password("1234");
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_27.wav"});
    password("7394");
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_08.wav"});
}

// WHEN the recording cannot start THEN the call ends, nothing is stored and the recording number
// taken for it is given back.
TEST_F(AnsweringMachineTest, RecordingThatCannotStartEndsTheCall)
{
    recorder.failStart = true;
    const int before = waveSequence();
    toMenuKey("1");
    promptEnds();   // Voice_02
    promptEnds();   // beep: the recording should start
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    EXPECT_TRUE(rows("SELECT * FROM VmsInfo").isEmpty());
    EXPECT_FALSE(notified(TM_CHECK_VOICEMAIL));
    EXPECT_EQ(waveSequence(), before);
}
