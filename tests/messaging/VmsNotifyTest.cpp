// The voice-mail notifier: the e-mail notice through a real SMTP server, the notification call's
// timer and hand-over to the call thread, the days without calls, and what is written back.
#include "NotifierFixture.h"
#include "messaging/NotifierWindows.h"

using namespace notifiertest;

class VmsNotifyTest : public NotifierTest {
protected:
    LONG addMessage(const QDate& day, const QString& wave = "00000100.wav", int tel = 0, int email = 0,
                    const QString& number = "0212345678")
    {
        exec("INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, NotifiedTel, "
             "NotifiedEmail, DialNumber) VALUES (?, ?, '093000', 6, ?, 4, ?, ?, ?)",
             {wave.isEmpty() ? 0 : 1, day.toString("yyyyMMdd"), wave, tel, email, number});
        return rows("SELECT MAX(CallInfoID) FROM VmsInfo")[0][0].toInt();
    }
    std::pair<int, int> notified(LONG id)
    {
        const auto r = rows("SELECT NotifiedTel, NotifiedEmail FROM VmsInfo WHERE CallInfoID = ?", {int(id)});
        return r.isEmpty() ? std::pair{-1, -1} : std::pair{r[0][0].toInt(), r[0][1].toInt()};
    }
    QDate today() const { return clock.localNow().date(); }
};

// WHEN the window is made with a main window THEN it shows the pending count, checks (arming the
// call's timer for today's new message) and then resets the call thread.
TEST_F(VmsNotifyTest, CreateShowsTheCountChecksAndResetsTheCallThread)
{
    FakeMainWindow window;
    g_env.m_pBackMainWnd = &window;
    g_env.m_ars.fCallAlarm = 1;
    addMessage(today().addDays(-1));
    const LONG id = addMessage(today());
    addMessage(today(), "00000101.wav", 3, 3);

    CVmsNotifyWnd w(poster);
    w.Create();
    EXPECT_EQ(g_pVoiceMailNotifier.load(), &w);
    EXPECT_EQ(theApp.m_pVmsNotifyWnd.load(), &w);
    EXPECT_EQ(window.counts, std::vector<int>{2});
    EXPECT_EQ(w.CurrentCallInfoId(), id);
    EXPECT_TRUE(w.IsTimerSet(IDT_NOTIFY_CALL));
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].message, TM_CALL_RESET);
    EXPECT_FALSE(poster.posts[0].toNotifier);
}

// WHEN both notices are on and one message arrives THEN it is e-mailed at once with its recording;
// the call follows at the first 30-second tick with the line idle; a call answered without a key
// leaves it unannounced, so the check after it calls again; a call not answered ends the calls.
TEST_F(VmsNotifyTest, BothNoticesMailAtOnceAndCallWhenTheLineIsFree)
{
    auto server = startServer();
    g_env.m_ars.fEmailAlarm = 1;
    g_env.m_ars.fCallAlarm = 1;
    const QByteArray wave = QByteArray("RIFF") + QByteArray(2000, '\x22');
    writeWave("00000100.wav", wave);
    const LONG id = addMessage(today());

    CVmsNotifyWnd w(poster);
    w.Create();
    ASSERT_EQ(server->messages().size(), 1);
    const QJsonObject got = server->messages()[0];
    EXPECT_EQ(Strings(got["rcpt_tos"]), QStringList{"owner@velmora.test"});
    EXPECT_EQ(got["mail_from"].toString(), "desk@velmora.test");
    EXPECT_EQ(got["subject"].toString(), "Velmora Notify Message!!");
    EXPECT_EQ(got["body"].toString().replace("\r\n", "\n").trimmed(),
              "Recved Time : " + today().toString("yyyyMMdd") + " 093000\nCalling No. : 0212345678");
    const QJsonArray parts = got["attachments"].toArray();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0]["filename"].toString(), "00000100.wav");
    EXPECT_EQ(QByteArray::fromBase64(parts[0]["data"].toString().toLatin1()), wave);
    EXPECT_EQ(notified(id), std::pair(0, 2));

    // The line is busy at the first tick: the timer keeps running.
    g_env.m_line.nLineState = LINE_RINGING;
    advance(30000);
    EXPECT_EQ(poster.count(TM_NOTIFY_STEP), 0);
    g_env.m_line.nLineState = LINE_IDLE;
    advance(29999);
    EXPECT_EQ(poster.count(TM_NOTIFY_STEP), 0);
    advance(1);
    ASSERT_EQ(poster.count(TM_NOTIFY_STEP), 1);
    EXPECT_EQ(poster.posts.back().wParam, reinterpret_cast<WPARAM>(static_cast<QObject*>(&w)));
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_NOTIFY);
    EXPECT_EQ(g_env.m_line.nSubState.load(), 2200);
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "010-5555-6666");
    EXPECT_EQ(w.CurrentCallInfoId(), id);
    EXPECT_FALSE(w.IsTimerSet(IDT_NOTIFY_CALL));

    // Answered, no key: nothing stored; the call thread asks for a check.
    g_env.m_line.nLineState = LINE_IDLE;
    w.CheckNewMessages();
    EXPECT_EQ(server->messages().size(), 1) << "no second e-mail";
    EXPECT_TRUE(w.IsTimerSet(IDT_NOTIFY_CALL));
    advance(30000);
    EXPECT_EQ(poster.count(TM_NOTIFY_STEP), 2);

    // Not answered: the call thread stores 101 by phone and asks for a check.
    g_env.m_line.nLineState = LINE_IDLE;
    exec("UPDATE VmsInfo SET NotifiedTel = 101 WHERE CallInfoID = ?", {int(id)});
    w.CheckNewMessages();
    EXPECT_FALSE(w.IsTimerSet(IDT_NOTIFY_CALL));
    advance(60000);
    EXPECT_EQ(poster.count(TM_NOTIFY_STEP), 2);
}

// WHEN the only unannounced message is from yesterday THEN neither notice acts on it.
TEST_F(VmsNotifyTest, YesterdaysMessageIsIgnored)
{
    auto server = startServer();
    g_env.m_ars.fEmailAlarm = 1;
    g_env.m_ars.fCallAlarm = 1;
    writeWave("00000100.wav", "RIFF");
    const LONG id = addMessage(today().addDays(-1));
    CVmsNotifyWnd w(poster);
    w.CheckNewMessages();
    EXPECT_TRUE(server->messages().isEmpty());
    EXPECT_FALSE(w.IsTimerSet(IDT_NOTIFY_CALL));
    EXPECT_EQ(notified(id), std::pair(0, 0));
}

// WHEN the timer ticks on a day the call option leaves out THEN the message is marked done (3, 3)
// and not called about; on the other days it is called about.
TEST_F(VmsNotifyTest, DaysWithoutCallsMarkTheMessageDone)
{
    g_env.m_ars.fCallAlarm = 1;
    const QDate saturday(2026, 12, 19), sunday(2026, 12, 20), monday(2026, 12, 21);
    struct Case {
        QDate day;
        int option;
        bool calls;
    } cases[] = {
        {saturday, 1, false},
        {sunday, 1, false},
        {sunday, 2, false},
        {saturday, 2, true},
        {sunday, 0, true},
        {saturday, 0, true},
        {monday, 2, true},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM VmsInfo");
        poster.posts.clear();
        g_env.m_line.nLineState = LINE_IDLE;
        clock.setLocalTime(QDateTime(c.day, QTime(11, 0)));
        g_env.m_ars.nAlarmOpt = c.option;
        const LONG id = addMessage(c.day);
        CVmsNotifyWnd w(poster);
        w.CheckNewMessages();
        advance(30000);
        const std::string what = c.day.toString("ddd").toStdString() + " option " + std::to_string(c.option);
        EXPECT_EQ(poster.count(TM_NOTIFY_STEP), c.calls ? 1 : 0) << what;
        EXPECT_EQ(notified(id), c.calls ? std::pair(0, 0) : std::pair(3, 3)) << what;
    }
}

// WHEN the server refuses the notice for good (the recipient, or the message) THEN the message gets
// 101 without a message box, the server's reply is in the log, and it is not mailed again.
TEST_F(VmsNotifyTest, RefusedNoticeIsMarkedFailed)
{
    struct Case {
        QStringList options;
        const char* mode;
        const char* reply;
    } cases[] = {
        {{"--no-auth", "--reject-rcpt", "owner"}, "", "550 5.1.1 No such user"},
        {{"--no-auth"}, "refuse", "554 5.7.1 Message refused"},
    };
    g_env.m_ars.fEmailAlarm = 1;
    writeWave("00000100.wav", "RIFF");
    for (const Case& c : cases) {
        exec("DELETE FROM VmsInfo");
        auto server = startServer(c.options);
        server->setMode(c.mode);
        const LONG id = addMessage(today());
        CVmsNotifyWnd w(poster);
        w.CheckNewMessages();
        EXPECT_EQ(notified(id), std::pair(101, 101)) << "with only the e-mail notice on, both values";
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_TRUE(todaysLog().contains(QStringLiteral("voice-mail notice %1 refused").arg(id))) << c.reply;
        EXPECT_TRUE(todaysLog().contains(c.reply)) << qPrintable(todaysLog());
        const int attempts = server->mailAttempts();
        w.CheckNewMessages();
        advance(3600 * 1000);
        EXPECT_EQ(server->mailAttempts(), attempts) << c.reply;
        EXPECT_TRUE(server->messages().isEmpty());
        EXPECT_FALSE(w.IsTimerSet(IDT_NOTIFY_CALL));
        EXPECT_FALSE(w.IsTimerSet(IDT_NOTIFY_MAIL));
    }
}

// WHEN the server cannot take the notice now (nothing listening, a 4xx reply, the connection
// dropped in DATA, no reply to DATA) THEN the message stays unannounced and is tried again 30 s
// later; a message that comes meanwhile waits with it instead of holding the thread again; once
// the server takes mail, both go out at the retry.
TEST_F(VmsNotifyTest, TemporaryFailureIsTriedAgain)
{
    struct Case {
        const char* mode;   // "closed": nothing listening
        const char* logged;
    } cases[] = {
        {"closed", "tried again in 30 s"},
        {"tempfail", "451 4.3.0 Mailbox busy"},
        {"drop", "tried again in 30 s"},
        {"stall", "tried again in 30 s"},
    };
    g_env.m_ars.fEmailAlarm = 1;
    writeWave("00000100.wav", "RIFF");
    for (const Case& c : cases) {
        exec("DELETE FROM VmsInfo");
        auto server = startServer();
        const bool closed = QLatin1String(c.mode) == QLatin1String("closed");
        if (closed)
            useMailServer(QStringLiteral("127.0.0.1:%1").arg(velmora::test::ClosedLoopbackPort()));
        else
            server->setMode(c.mode);
        const LONG first = addMessage(today());
        CVmsNotifyWnd w(poster);
        w.CheckNewMessages();
        EXPECT_EQ(notified(first), std::pair(0, 0)) << c.mode;
        EXPECT_TRUE(w.IsTimerSet(IDT_NOTIFY_MAIL)) << c.mode;
        const QString log = todaysLog();
        EXPECT_TRUE(log.contains(QStringLiteral("voice-mail notice %1 not sent, tried again in 30 s").arg(first))) << c.mode;
        EXPECT_TRUE(log.contains(c.logged)) << c.mode << qPrintable(log);
        const int tried = server->mailAttempts();
        EXPECT_EQ(tried, closed ? 0 : 1) << c.mode;

        const LONG second = addMessage(today(), "00000100.wav");
        w.CheckNewMessages();
        EXPECT_EQ(server->mailAttempts(), tried) << c.mode;

        server->setMode("");
        useMailServer(server->address());
        advance(29999);
        EXPECT_EQ(server->mailAttempts(), tried) << c.mode;
        advance(1);
        EXPECT_EQ(server->messages().size(), 2) << c.mode;
        EXPECT_EQ(notified(first), std::pair(2, 2)) << c.mode;
        EXPECT_EQ(notified(second), std::pair(2, 2)) << c.mode;
        EXPECT_FALSE(w.IsTimerSet(IDT_NOTIFY_MAIL)) << c.mode;
    }
}

// WHEN the server keeps answering 4xx THEN the pauses grow (30 s, 1, 2, 4, 8, 16 min, then 30) and after
// the eighth try the message gets 101 with the server's reply in the log.
TEST_F(VmsNotifyTest, TemporaryFailuresGiveUpAfterGrowingPauses)
{
    auto server = startServer();
    server->setMode("tempfail");
    g_env.m_ars.fEmailAlarm = 1;
    writeWave("00000100.wav", "RIFF");
    const LONG id = addMessage(today());
    CVmsNotifyWnd w(poster);
    w.CheckNewMessages();
    int tries = 1;
    ASSERT_EQ(server->mailAttempts(), tries);
    for (std::uint32_t pause : {30u, 60u, 120u, 240u, 480u, 960u, 1800u}) {
        advance(pause * 1000 - 1);
        EXPECT_EQ(server->mailAttempts(), tries) << "before the pause of " << pause << " s";
        advance(1);
        EXPECT_EQ(server->mailAttempts(), ++tries) << "after the pause of " << pause << " s";
    }
    EXPECT_EQ(notified(id), std::pair(101, 101));
    EXPECT_FALSE(w.IsTimerSet(IDT_NOTIFY_MAIL));
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("voice-mail notice %1 given up after 8 tries").arg(id))) << qPrintable(log);
    EXPECT_TRUE(log.contains("451 4.3.0 Mailbox busy"));
    advance(3600 * 1000);
    EXPECT_EQ(server->mailAttempts(), tries);
    EXPECT_TRUE(server->messages().isEmpty());
}

// WHEN a caller left only a call-back number THEN the notice goes without attachment; a row naming
// a file outside the voice-mail folder gets its notice without that file.
TEST_F(VmsNotifyTest, NoticeWithoutRecordingHasNoAttachment)
{
    auto server = startServer();
    g_env.m_ars.fEmailAlarm = 1;
    velmora::test::writeFile(home->path("secret.wav"), "secret");
    const LONG numberOnly = addMessage(today(), "", 0, 0, "0311112222");
    const LONG outside = addMessage(today(), "../secret.wav");
    CVmsNotifyWnd w(poster);
    w.CheckNewMessages();
    w.CheckNewMessages();
    ASSERT_EQ(server->messages().size(), 2);
    EXPECT_TRUE(server->messages()[0]["body"].toString().contains("Calling No. : 0311112222"));
    for (const QJsonObject& m : server->messages())
        EXPECT_TRUE(m["attachments"].toArray().isEmpty());
    EXPECT_EQ(notified(numberOnly), std::pair(2, 2));
    EXPECT_EQ(notified(outside), std::pair(2, 2));
}
