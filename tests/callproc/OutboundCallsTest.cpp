// Outbound calls on the handler: the dial frame, the alarm window and alarm calls, notification
// and queued-message calls with their stored results, and the customer lookup.
#include "AnsweringFixture.h"
#include "callproc/CallRules.h"

using namespace calltest;

namespace {

class FakeSender : public IStampMailSender {
public:
    void CheckQueue() override {}
    bool IsSending() const override { return sending; }
    void ClearSending() override { sending = false; }
    LONG CurrentMessageId() const override { return id; }
    QString CurrentRecipient() const override { return recipient; }
    QString CurrentMessageFile() const override { return file; }
    bool sending = true;
    LONG id = 0;
    QString recipient = QStringLiteral("0212345678"), file;
};

class FakeNotifier : public IVoiceMailNotifier {
public:
    void CheckNewMessages() override {}
    LONG CurrentCallInfoId() const override { return id; }
    LONG id = 0;
};

QDateTime At(int y, int m, int d, int h, int min, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }

}   // namespace

// ---- the dial frame

namespace {
struct DialCase {
    const char* name;
    int lineState;
    const char* number;
    const char* frame;        // the dial frame as the telephone gets it
    const char* callNumber;   // the number the call record keeps
};
}   // namespace

class DialTextTest : public CallThreadTest, public ::testing::WithParamInterface<DialCase> {};

// WHEN a number is dialled THEN its digits, '*', '#' and its pauses reach the dial frame, a ','
// as a longer pause, '$' only as the end mark, and the call keeps the number with single pauses.
TEST_P(DialTextTest, Frame)
{
    const DialCase& c = GetParam();
    device.dataResult = 1;
    g_env.m_line.nLineState = c.lineState;
    g_env.m_line.strDialNumber = QString::fromUtf8(c.number);
    call->OutboundDial(LINE_DIAL, 0);
    QStringList dials;
    for (const QString& t : device.texts())
        if (t.startsWith("D2:"))
            dials << t;
    EXPECT_EQ(dials, QStringList{QStringLiteral("D2:O:") + c.frame});
    EXPECT_EQ(g_env.m_call.strNumber.get(), QString::fromUtf8(c.callNumber));
    EXPECT_EQ(window.timersSet, std::vector<UINT>{IMainWindow::IDT_OUTCALL_TIMER});
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, DialTextTest,
    ::testing::Values(DialCase{"PauseDoubled", LINE_DIAL, "02-123,4", "02123,,4$", "02123,4"},
                      DialCase{"SeparatorsDropped", LINE_DIAL, "+82 (2) 555.1234/9", "82255512349$", "82255512349"},
                      DialCase{"DollarOfTheNumberDropped", LINE_DIAL, "12$34", "1234$", "1234"},
                      DialCase{"StarAndHash", LINE_DIAL, "*69#", "*69#$", "*69#"}),
    [](const auto& info) { return std::string(info.param.name); });

// WHEN the number holds nothing to dial THEN no frame is sent, the call ends at once with a log
// line and the line is idle.
TEST_F(CallThreadTest, EmptyNumberEndsTheCallAtOnce)
{
    for (const char* number : {"", "--", ",,", "$"}) {
        g_env.m_line.nLineState = LINE_ALARM;
        g_env.m_line.strDialNumber = QString::fromLatin1(number);
        call->OutboundDial(LINE_DIAL, 0);
        EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE) << number;
        for (const QString& t : device.texts())
            EXPECT_FALSE(t.startsWith("D2:")) << number;
    }
    const QString log = QString::fromUtf8(velmora::test::readFile(
        home->path("Log/VLD_" + clock.localNow().date().toString("yyyy-MM-dd") + ".log")));
    EXPECT_EQ(log.count("OUTBOUND DIAL - no number to dial"), 4);
}

// WHEN the dial frame cannot be sent THEN the call ends.
TEST_F(CallThreadTest, DialFrameRefusedEndsTheCall)
{
    device.dataResult = 0;
    g_env.m_line.nLineState = LINE_ALARM;
    g_env.m_line.strDialNumber = "0212345678";
    call->OutboundDial(LINE_DIAL, 0);
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    EXPECT_TRUE(window.timersSet.empty());
}

// WHEN a transfer is dialled on protocol 3.0 THEN the frame carries the 'F' prefix; before 3.0
// the plain 'O'.
TEST_F(CallThreadTest, TransferFramePrefixByProtocol)
{
    device.dataResult = 1;
    device.setState("P");   // the line is held while a call is transferred
    for (const char* protocol : {"3.0", "2.0"}) {
        g_env.m_strProtocolVer = QString::fromLatin1(protocol);
        g_env.m_line.nLineState = LINE_TRANSFER;
        g_env.m_line.strTransferNumber = "301";
        device.frames.clear();
        call->OutboundDial(LINE_TRANSFER, 0);
        EXPECT_TRUE(device.texts().contains(QString(protocol) == "3.0" ? "D2:F:301$" : "D2:O:301$")) << protocol;
    }
}

// ---- alarms

namespace {
struct WindowCase {
    const char* name;
    int dayMode;
    QDateTime alarm, now;
    bool due;
};
const QDateTime kMonday8 = At(2026, 1, 5, 8, 0);   // a Monday
}   // namespace

class AlarmWindowTest : public ::testing::TestWithParam<WindowCase> {};

// WHEN the alarm check runs THEN an alarm is due within ±60 s of its time: a single date strictly
// inside, the time-of-day rules with the ends included and on the days their rule allows.
TEST_P(AlarmWindowTest, Due)
{
    const WindowCase& c = GetParam();
    EXPECT_EQ(callrules::AlarmDue(c.now, std::uint32_t(c.alarm.toSecsSinceEpoch()), c.dayMode), c.due);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AlarmWindowTest,
    ::testing::Values(
        WindowCase{"OnceInside", 1, kMonday8, kMonday8.addSecs(-59), true},
        WindowCase{"OnceEdgeExcluded", 1, kMonday8, kMonday8.addSecs(60), false},
        WindowCase{"OnceModeZero", 0, kMonday8, kMonday8.addSecs(30), true},
        WindowCase{"OnceOtherDay", 1, kMonday8, kMonday8.addDays(1), false},
        WindowCase{"DailyEdgeIncluded", 2, kMonday8, kMonday8.addSecs(60), true},
        WindowCase{"DailyEarlyEdge", 2, kMonday8, kMonday8.addSecs(-60), true},
        WindowCase{"DailyOutside", 2, kMonday8, kMonday8.addSecs(61), false},
        WindowCase{"DailyLaterDay", 2, kMonday8, At(2026, 3, 8, 8, 0, 20), true},   // a Sunday
        WindowCase{"ModeSixIsDaily", 6, kMonday8, At(2026, 1, 11, 7, 59, 30), true},
        WindowCase{"WeekdaysFriday", 3, kMonday8, At(2026, 1, 9, 8, 0), true},
        WindowCase{"WeekdaysSaturday", 3, kMonday8, At(2026, 1, 10, 8, 0), false},
        WindowCase{"WeekdaysSunday", 3, kMonday8, At(2026, 1, 11, 8, 0), false},
        WindowCase{"MonToSatSaturday", 4, kMonday8, At(2026, 1, 10, 8, 0), true},
        WindowCase{"MonToSatSunday", 4, kMonday8, At(2026, 1, 11, 8, 0), false},
        // Near midnight the window reaches into the next day, whose rule decides.
        WindowCase{"MidnightWrapDaily", 2, At(2026, 1, 5, 0, 0, 30), At(2026, 1, 6, 23, 59, 50), true},
        WindowCase{"MidnightWrapIntoSaturday", 3, At(2026, 1, 5, 0, 0, 30), At(2026, 1, 9, 23, 59, 50), false},
        WindowCase{"MidnightWrapIntoFriday", 3, At(2026, 1, 5, 0, 0, 30), At(2026, 1, 8, 23, 59, 50), true}),
    [](const auto& info) { return std::string(info.param.name); });

class AlarmCallTest : public CallFlowTest {
protected:
    void SetUp() override
    {
        CallFlowTest::SetUp();
        AlarmEntry& a = g_env.m_alarm[1];
        a.fSentSet = 1;
        a.fIsSend = 0;
        a.wDayMode = 2;
        a.strDialNo = QStringLiteral("0212345678");
        a.strWaveFile = home->path("Alarm1.wav");
        a.uSendDate = std::uint32_t(kMonday8.toSecsSinceEpoch());
        timers.SetTimer(IDT_ALARM_CHECK, kAlarmCheckMs);
    }
    void TearDown() override
    {
        g_env.m_alarm[1].fSentSet = 0;
        CallFlowTest::TearDown();
    }
    // Alarm checks every 10 s from `from` to `to`; the minute of each TM_ALARM_START posted, and
    // `onStart` runs the call it starts.
    QStringList checks(const QDateTime& from, const QDateTime& to, const std::function<void()>& onStart = {})
    {
        QStringList started;
        clock.setLocalTime(from);
        while (clock.localNow() <= to) {
            if (timers.IsTimerSet(IDT_ALARM_CHECK))
                call->OnTimer(IDT_ALARM_CHECK);
            for (auto it = poster.posts.begin(); it != poster.posts.end();) {
                if (!it->toNotifier && it->message == TM_ALARM_START) {
                    EXPECT_EQ(it->wParam, 1u);
                    started << clock.localNow().toString("HH:mm:ss");
                    it = poster.posts.erase(it);
                    if (onStart)
                        onStart();
                } else {
                    ++it;
                }
            }
            clock.advance(10000);
        }
        return started;
    }
};

// WHEN the check runs every 10 s across the window of a daily alarm with the line idle THEN it
// fires once, at the first check inside the window, even when the call is not answered and ends
// inside the window; the next day it fires again.
TEST_F(AlarmCallTest, FiresOncePerWindow)
{
    auto unansweredCall = [&] {
        call->OnThreadMessage(TM_ALARM_START, 1);
        g_env.m_line.nRingbackTones = 3;
        tick(1017, 60);   // given up
        deliver();
        EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    };
    EXPECT_EQ(checks(At(2026, 1, 5, 7, 58, 5), At(2026, 1, 5, 8, 3), unansweredCall), QStringList{"07:59:05"});
    EXPECT_EQ(g_env.m_alarm[1].fIsSend.load(), 0) << "cleared once the window has passed";
    EXPECT_EQ(checks(At(2026, 1, 6, 7, 58, 5), At(2026, 1, 6, 8, 3)), QStringList{"07:59:05"});
}

namespace {
struct DayCase {
    const char* name;
    int dayMode;
    QDate day;           // the day the checks run (2026-01-05 is a Monday)
    const char* fires;   // the check that posts the call, "" for none
};
}   // namespace

class AlarmDayTest : public AlarmCallTest, public ::testing::WithParamInterface<DayCase> {};

// WHEN the check runs every 10 s from 07:58:05 to 08:03 on the manual clock THEN an 08:00 alarm is
// posted once at the first check within ±60 s, on the days its rule allows; a single-date alarm
// (08:00 of Monday 2026-01-05, checked from 07:58:05) only on its date, strictly inside.
TEST_P(AlarmDayTest, FiresOnItsDays)
{
    const DayCase& c = GetParam();
    g_env.m_alarm[1].wDayMode = std::int16_t(c.dayMode);
    const QStringList fired = checks(QDateTime(c.day, QTime(7, 58, 5)), QDateTime(c.day, QTime(8, 3)));
    EXPECT_EQ(fired, *c.fires ? QStringList{c.fires} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Days, AlarmDayTest,
    ::testing::Values(DayCase{"OnceOnItsDate", 1, QDate(2026, 1, 5), "07:59:05"},
                      DayCase{"OnceNextDay", 1, QDate(2026, 1, 6), ""},
                      DayCase{"OnceModeZero", 0, QDate(2026, 1, 5), "07:59:05"},
                      DayCase{"DailySunday", 2, QDate(2026, 1, 11), "07:59:05"},
                      DayCase{"WeekdaysFriday", 3, QDate(2026, 1, 9), "07:59:05"},
                      DayCase{"WeekdaysSaturday", 3, QDate(2026, 1, 10), ""},
                      DayCase{"WeekdaysSunday", 3, QDate(2026, 1, 11), ""},
                      DayCase{"MonToSatSaturday", 4, QDate(2026, 1, 10), "07:59:05"},
                      DayCase{"MonToSatSunday", 4, QDate(2026, 1, 11), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// WHEN the line is busy through the whole window THEN the alarm does not fire that day.
TEST_F(AlarmCallTest, BusyLineThroughTheWindow)
{
    g_env.m_line.nLineState = LINE_STOPPED;
    EXPECT_TRUE(checks(At(2026, 1, 5, 7, 58, 5), At(2026, 1, 5, 8, 2)).isEmpty());
    g_env.m_line.nLineState = LINE_IDLE;
    EXPECT_TRUE(checks(At(2026, 1, 5, 8, 2), At(2026, 1, 5, 8, 5)).isEmpty());
}

// WHEN an alarm call is answered (no ring-back tone by the 26th tick) THEN the alarm's message
// plays on the line and the call ends after it; the line is idle.
TEST_F(AlarmCallTest, AnsweredCallPlaysTheMessage)
{
    call->OnThreadMessage(TM_ALARM_START, 1);
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_ALARM);
    EXPECT_EQ(g_env.m_line.nDialReason.load(), LINE_ALARM);
    EXPECT_EQ(window.hints, QStringList{vl::strings::LoadString(61729)});
    EXPECT_TRUE(device.texts().contains("D2:O:0212345678$"));
    EXPECT_EQ(timers.timers[1017], 1000u);
    EXPECT_EQ(tick(1017, 60), 26);
    deliver();
    EXPECT_EQ(player.lastNames(), QStringList{"Alarm1.wav"});
    EXPECT_EQ(g_env.m_alarm[1].fIsSend.load(), 1);
    promptEnds();
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
}

// WHEN an alarm call hears ring-back tones THEN it is given up at the 51st tick and ends silently.
TEST_F(AlarmCallTest, UnansweredCallEndsAtTick51)
{
    call->OnThreadMessage(TM_ALARM_START, 1);
    g_env.m_line.nRingbackTones = 1;
    EXPECT_EQ(tick(1017, 60), 51);
    EXPECT_EQ(poster.posts.back(), (Post{false, TM_CALL_END, 0}));
    deliver();
    EXPECT_TRUE(player.played.empty());
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
}

// ---- notification calls

class NotifyCallTest : public CallFlowTest {
protected:
    void SetUp() override
    {
        CallFlowTest::SetUp();
        exec("INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, NotifiedTel, "
             "NotifiedEmail, DialNumber) VALUES (1, '20260105', '083000', 3, '00000004.wav', 100, 0, 0, '')");
        notifier.id = rows("SELECT MAX(CallInfoID) FROM VmsInfo")[0][0].toInt();
        g_pVoiceMailNotifier = &notifier;
        g_env.m_line.nLineState = LINE_NOTIFY;
        g_env.m_line.nSubState = 2200;
        g_env.m_line.strDialNumber = QStringLiteral("01012345678");
        call->OnThreadMessage(TM_NOTIFY_STEP, 0);
    }
    void TearDown() override
    {
        g_pVoiceMailNotifier = nullptr;
        CallFlowTest::TearDown();
    }
    int notifiedTel() { return rows("SELECT NotifiedTel FROM VmsInfo WHERE CallInfoID = ?", {int(notifier.id)})[0][0].toInt(); }
    FakeNotifier notifier;
};

// WHEN the called party answers and presses a key THEN the message counts as announced by
// telephone and the listening starts.
TEST_F(NotifyCallTest, AnsweredAndConfirmed)
{
    EXPECT_EQ(g_env.m_line.nDialReason.load(), LINE_NOTIFY);
    EXPECT_EQ(timers.timers[1019], 2000u);
    EXPECT_EQ(tick(1019, 60, 2000), 26);
    deliver();
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_28.wav"});
    promptEnds();
    keys("5", 2204);
    EXPECT_EQ(notifiedTel(), 1);
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_ARS);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_07.wav"});
}

// WHEN the called party answers without a key THEN the prompt is asked once more, then the call
// ends, the notifier is asked to check again and nothing is stored.
TEST_F(NotifyCallTest, AnsweredWithoutKey)
{
    tick(1019, 60, 2000);
    deliver();
    promptEnds();
    tick(2204, 10);
    deliver();
    EXPECT_EQ(player.played.size(), 2u) << "asked twice";
    promptEnds();
    tick(2204, 10);
    deliver();
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    EXPECT_TRUE(notified(TM_CHECK_VOICEMAIL));
    EXPECT_EQ(notifiedTel(), 0);
}

// WHEN nobody answers THEN 101 is stored and the notifier checks again.
TEST_F(NotifyCallTest, NotAnswered)
{
    g_env.m_line.nRingbackTones = 2;
    EXPECT_EQ(tick(1019, 60, 2000), 51);
    deliver();
    EXPECT_EQ(notifiedTel(), 101);
    EXPECT_TRUE(notified(TM_CHECK_VOICEMAIL));
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
}

// ---- queued-message delivery calls

class StampMailCallTest : public CallFlowTest {
protected:
    void SetUp() override
    {
        CallFlowTest::SetUp();
        sender.file = home->path("VoiceMail/msg.wav");
        exec("INSERT INTO VStampMail (fReplyID, fto, fattatchfile, fsendflag, fsendkind, CustomerID, fCompressed, "
             "fresult, fPrefix, fIsReply) VALUES (0, '0212345678', ?, 0, 1, 1, 0, 0, '', 0)",
             {sender.file});
        sender.id = rows("SELECT MAX(ID) FROM VStampMail")[0][0].toInt();
        g_pStampMailSender = &sender;
        g_env.m_line.nLineState = LINE_STAMPMAIL;
        g_env.m_line.nSubState = 2100;
        g_env.m_line.strDialNumber = QStringLiteral("0212345678");
        call->OnThreadMessage(TM_STAMPMAIL_STEP, 0);
    }
    void TearDown() override
    {
        g_pStampMailSender = nullptr;
        CallFlowTest::TearDown();
    }
    int result() { return rows("SELECT fresult FROM VStampMail WHERE ID = ?", {int(sender.id)})[0][0].toInt(); }
    void answered()
    {
        EXPECT_EQ(tick(1018, 60, 2000), 26);
        deliver();
        EXPECT_EQ(result(), 1);
        EXPECT_EQ(player.lastNames(), QStringList{"msg.wav"});
        promptEnds();
        EXPECT_EQ(player.lastNames(), QStringList{"Voice_101.wav"});
        promptEnds();
    }
    FakeSender sender;
};

// WHEN the called party answers and confirms with '1' THEN the result is 1 when answered, 2 when
// confirmed, the closing prompt plays and the sender checks its queue again.
TEST_F(StampMailCallTest, AnsweredAndConfirmed)
{
    EXPECT_EQ(g_env.m_line.nDialReason.load(), LINE_STAMPMAIL);
    answered();
    keys("1", 2113);
    EXPECT_EQ(result(), 2);
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_102.wav"});
    promptEnds();
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    EXPECT_TRUE(notified(TM_CHECK_STAMPMAIL));
}

// WHEN nobody answers THEN the result is 102.
TEST_F(StampMailCallTest, NotAnswered)
{
    g_env.m_line.nRingbackTones = 1;
    EXPECT_EQ(tick(1018, 60, 2000), 51);
    deliver();
    EXPECT_EQ(result(), 102);
    EXPECT_TRUE(notified(TM_CHECK_STAMPMAIL));
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
}

// WHEN the called party keys nothing twice THEN the call ends and the row keeps 1.
TEST_F(StampMailCallTest, AnsweredWithoutKeyKeepsDelivered)
{
    answered();
    tick(2113, 10);
    deliver();
    EXPECT_EQ(player.lastNames(), QStringList{"Voice_101.wav"});
    promptEnds();
    tick(2113, 10);
    deliver();
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    EXPECT_EQ(result(), 1);
}

// WHEN the called party replies with '2' and ends the reply with '*', or hangs up during it THEN
// the reply is filed to the message with its own file either way.
TEST_F(StampMailCallTest, ReplyIsFiled)
{
    for (const bool hangUp : {false, true}) {
        if (hangUp) {
            g_env.m_line.nLineState = LINE_STAMPMAIL;
            g_env.m_line.nSubState = 2100;
            call->OnThreadMessage(TM_STAMPMAIL_STEP, 0);
        }
        answered();
        keys("2", 2113);
        EXPECT_EQ(player.lastNames(), QStringList{"Voice_103.wav"});
        promptEnds();
        EXPECT_EQ(player.lastNames(), QStringList{"beep.wav"});
        promptEnds();
        EXPECT_EQ(g_env.m_line.nSubState.load(), 2112);
        writeFile(recordingPath(), 1625);
        clock.advance(4000);
        if (hangUp) {
            call->OnThreadMessage(TM_CALL_END, 0);
        } else {
            call->OnThreadMessage(TM_STAMPMAIL_STEP, 0);   // '*'
            call->OnRecordEnd();
            EXPECT_EQ(player.lastNames(), QStringList{"Voice_105.wav"});
            promptEnds();
        }
        EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
    }
    const auto replies = rows("SELECT fReplyID, fto, fattatchfile, fIsReply FROM VStampMail WHERE fIsReply = 1 ORDER BY ID");
    ASSERT_EQ(replies.size(), 2);
    EXPECT_NE(replies[0][2], replies[1][2]);
    for (const auto& r : replies) {
        EXPECT_EQ(r[0].toInt(), sender.id);
        EXPECT_TRUE(r[1].toString().endsWith("0212345678"));
        EXPECT_TRUE(QFile::exists(r[2].toString())) << r[2].toString().toStdString();
    }
}

// ---- the customer of a number

// WHEN a number is looked up THEN the first named customer with those digits in any of their
// numbers is found (the part after a ',' only), "[Noname]" and blank names passed over.
TEST_F(CallFlowTest, LookupCustomerByDigits)
{
    exec("INSERT INTO Customer (Name, JuminID, Phone, Mobile, HomePhone) VALUES ('  ', '', '02-123-4567', '', '')");
    exec("INSERT INTO Customer (Name, JuminID, Phone, Mobile, HomePhone) VALUES ('[noname]', '', '021234567', '', '')");
    exec("INSERT INTO Customer (Name, JuminID, Phone, Mobile, HomePhone) VALUES ('Kim', '800101', '', '', '(02) 123 4567')");
    exec("INSERT INTO Customer (Name, JuminID, Phone, Mobile, HomePhone) VALUES ('Lee', '', '021234567', '', '')");
    const LONG kim = rows("SELECT CustomerID FROM Customer WHERE Name = 'Kim'")[0][0].toInt();
    EXPECT_EQ(call->LookupCustomer("9,02-123-4567"), kim);
    EXPECT_EQ(g_env.m_line.strDialName.get(), "Kim");
    EXPECT_EQ(g_env.m_line.strDialJuminID.get(), "800101");
    EXPECT_EQ(g_env.m_call.lCustomerID.load(), kim);
    EXPECT_EQ(call->LookupCustomer("0299999999"), 0);
    EXPECT_EQ(call->LookupCustomer("--"), 0);
}
