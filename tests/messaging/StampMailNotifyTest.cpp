// The queued-message sender: which row of the queue is due, e-mail delivery through a real SMTP
// server, the hand-over to the call thread with its retries, and what is written back.
#include "NotifierFixture.h"
#include "messaging/MailSend.h"
#include "messaging/NotifierWindows.h"

using namespace notifiertest;

namespace {

struct Row {
    Row(QString recipient, qint64 due) : to(std::move(recipient)), dueInSeconds(due) {}
    QString to;
    qint64 dueInSeconds;   // relative to the clock; negative: overdue
    int kind = 0;          // 0 e-mail, 1 telephone
    QString cc, bcc, title, text, attach, prefix;
    int sendFlag = 2, result = 0;
    QVariant isReply = 0;
    bool noSendTime = false;
    Row& Kind(int v)
    {
        kind = v;
        return *this;
    }
    Row& Cc(const QString& v)
    {
        cc = v;
        return *this;
    }
    Row& Bcc(const QString& v)
    {
        bcc = v;
        return *this;
    }
    Row& Title(const QString& v)
    {
        title = v;
        return *this;
    }
    Row& Text(const QString& v)
    {
        text = v;
        return *this;
    }
    Row& Attach(const QString& v)
    {
        attach = v;
        return *this;
    }
    Row& Prefix(const QString& v)
    {
        prefix = v;
        return *this;
    }
    Row& SendFlag(int v)
    {
        sendFlag = v;
        return *this;
    }
    Row& Result(int v)
    {
        result = v;
        return *this;
    }
    Row& IsReply(const QVariant& v)
    {
        isReply = v;
        return *this;
    }
    Row& NoSendTime()
    {
        noSendTime = true;
        return *this;
    }
};

}   // namespace

class StampMailNotifyTest : public NotifierTest {
protected:
    LONG queue(const Row& r)
    {
        const QVariant when = r.noSendTime ? QVariant(QMetaType(QMetaType::QDateTime))
                                           : QVariant(clock.localNow().addSecs(r.dueInSeconds));
        exec("INSERT INTO VStampMail (fReplyID, fto, fmailcc, fmailbcc, ftitle, ftext, fattatchfile, fsendtime, fsendflag, "
             "fsendkind, CustomerID, fCompressed, fresult, fPrefix, fIsReply) VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?, ?, ?)",
             {r.to, r.cc, r.bcc, r.title, r.text, r.attach, when, r.sendFlag, r.kind, r.result, r.prefix, r.isReply});
        return rows("SELECT MAX(ID) FROM VStampMail")[0][0].toInt();
    }
    int result(LONG id) { return rows("SELECT fresult FROM VStampMail WHERE ID = ?", {int(id)})[0][0].toInt(); }
    // The end of a delivery call as the call thread leaves it: line idle, flag cleared, new scan.
    void endCall(CStampMailNotifyWnd& w)
    {
        g_env.m_line.nLineState = LINE_IDLE;
        w.ClearSending();
        w.CheckQueue();
    }
};

TEST(SplitAddressListTest, EntriesBetweenSeparators)
{
    struct Case {
        QString list;
        QChar separator;
        QStringList entries;
    } cases[] = {
        {"", {}, {}},
        {"a@x.kr", {}, {"a@x.kr"}},
        {"a@x.kr;b@y.kr", {}, {"a@x.kr", "b@y.kr"}},
        {"a@x.kr; b@y.kr ;c@z.kr", {}, {"a@x.kr", "b@y.kr", "c@z.kr"}},
        {";a@x.kr", {}, {"a@x.kr"}},
        {"a@x.kr;", {}, {"a@x.kr"}},
        {"a@x.kr;;b@y.kr", {}, {"a@x.kr", "b@y.kr"}},
        {";", {}, {}},
        {"a@x.kr,b@y.kr;c", QChar(u','), {"a@x.kr", "b@y.kr;c"}},
    };
    CStampMailNotifyWnd w(ThreadPoster());
    for (const Case& c : cases) {
        EXPECT_EQ(CStampMailNotifyWnd::SplitAddressList(c.list, c.separator), c.entries) << c.list.toStdString();
        EXPECT_EQ(w.SplitAddressListInto(c.list, c.separator), c.entries.size());
        EXPECT_EQ(w.m_arrAddresses, c.entries);
    }
}

TEST(SplitAddressListTest, NumberToDialLeavesTheLabel)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("휴대전화 010-1234-5678"), "010-1234-5678"},
        {"Mobile 02 123 4567", "02 123 4567"},
        {"0212345678", "0212345678"},
        {"*88#", "*88#"},
        {QStringLiteral("집전화"), ""},
        {"", ""},
    };
    for (const auto& [stored, number] : cases)
        EXPECT_EQ(CStampMailNotifyWnd::DialNumberOf(stored), number) << stored.toStdString();
}

// WHEN the queue holds due, overdue, future and unqueued rows THEN rows more than 8 hours overdue
// expire by kind, the latest due row is selected (also one whose reply flag was left empty), the
// rest are untouched, and the timer runs.
TEST_F(StampMailNotifyTest, ScanExpiresOverdueRowsAndSelectsTheLatestDueRow)
{
    const LONG dueEarly = queue(Row("early@x.kr", -3600));
    const LONG dueLate = queue(Row("late@x.kr", -60).IsReply(QVariant()));
    const LONG mailExpired = queue(Row("old@x.kr", -8 * 3600 - 1));
    const LONG phoneExpired = queue(Row("0212345678", -9 * 3600).Kind(1));
    const LONG justInTime = queue(Row("edge@x.kr", -8 * 3600));
    const LONG future = queue(Row("soon@x.kr", 300));
    const LONG saved = queue(Row("saved@x.kr", -30).SendFlag(0));
    const LONG reply = queue(Row("reply", -30).Kind(1).IsReply(1));
    const LONG done = queue(Row("done@x.kr", -30).Result(1));
    const LONG untimed = queue(Row("untimed@x.kr", 0).NoSendTime());

    CStampMailNotifyWnd w(poster);
    w.Create();
    EXPECT_EQ(g_pStampMailSender.load(), &w);
    EXPECT_EQ(w.CurrentMessageId(), dueLate);
    EXPECT_EQ(w.CurrentRecipient(), "late@x.kr");
    EXPECT_TRUE(w.IsTimerSet(IDT_QUEUE_CHECK));
    EXPECT_TRUE(w.IsDue());
    EXPECT_EQ(result(mailExpired), 101);
    EXPECT_EQ(result(phoneExpired), 102);
    for (LONG id : {dueEarly, dueLate, justInTime, future, saved, reply, untimed})
        EXPECT_EQ(result(id), 0) << id;
    EXPECT_EQ(result(done), 1);
    EXPECT_TRUE(poster.posts.empty());
}

// WHEN nothing is queued THEN the timer stays off; WHEN only future rows are THEN the earliest is
// selected and sent at the first 30-second tick after its time while the line is idle.
TEST_F(StampMailNotifyTest, FutureRowGoesOutAtTheFirstTickAfterItsTime)
{
    CStampMailNotifyWnd w(poster);
    w.Create();
    EXPECT_FALSE(w.IsTimerSet(IDT_QUEUE_CHECK));
    EXPECT_EQ(g_pStampMailSender.load(), &w);

    auto server = startServer();
    queue(Row("later@x.kr", 1800).Title("later"));
    const LONG first = queue(Row("first@x.kr", 600).Title("first"));
    w.CheckQueue();
    EXPECT_EQ(w.CurrentMessageId(), first);
    EXPECT_FALSE(w.IsDue());
    for (int tick = 1; tick < 20; ++tick) {
        advance(30000);
        ASSERT_TRUE(server->messages().isEmpty()) << "tick " << tick;
        ASSERT_TRUE(w.IsTimerSet(IDT_QUEUE_CHECK));
    }
    // At its time the line is busy: it waits for the line.
    g_env.m_line.nLineState = LINE_RINGING;
    advance(30000);
    advance(30000);
    EXPECT_TRUE(server->messages().isEmpty());
    g_env.m_line.nLineState = LINE_IDLE;
    g_env.m_line.m_chStatusP = 'P';   // the handset taken counts as busy too
    advance(30000);
    EXPECT_TRUE(server->messages().isEmpty());
    g_env.m_line.m_chStatusP = 'p';
    advance(30000);
    ASSERT_EQ(server->messages().size(), 1);
    EXPECT_EQ(server->messages()[0]["subject"].toString(), "first");
    EXPECT_EQ(result(first), 1);
}

// WHEN two e-mail rows are due THEN the later one goes first at the 30-second tick, with its To
// and Cc lists split, no blind copy and every attachment; the other goes 10 s after the scan that
// follows the 5-second pause.
TEST_F(StampMailNotifyTest, TwoDueMailsLatestFirstThenTenSecondsLater)
{
    auto server = startServer();
    const QByteArray wave = QByteArray("RIFF") + QByteArray(4000, '\x11') + "\r\n.\r\n";
    const QString voice = writeWave("00000042.wav", wave);
    const QString memo = writeWave(QStringLiteral("메모.txt"), "memo");
    const LONG older = queue(Row("a@x.kr; b@y.kr", -1200)
                                 .Cc("c@z.kr;")
                                 .Bcc("hidden@x.kr")
                                 .Title(QStringLiteral("음성 메시지"))
                                 .Text("listen")
                                 .Attach(voice + ";" + memo));
    const LONG newer = queue(Row("newer@x.kr", -300).Title("newer"));

    CStampMailNotifyWnd w(poster);
    w.Create();
    EXPECT_EQ(w.CurrentMessageId(), newer);
    advance(29999);
    EXPECT_TRUE(server->messages().isEmpty());
    advance(1);
    ASSERT_EQ(server->messages().size(), 1);
    EXPECT_EQ(Strings(server->messages()[0]["rcpt_tos"]), QStringList{"newer@x.kr"});
    EXPECT_EQ(result(newer), 1);
    // The scan after the pause selected the other one, on a 10-second timer.
    EXPECT_EQ(w.CurrentMessageId(), older);
    advance(9999);
    EXPECT_EQ(server->messages().size(), 1);
    advance(1);
    ASSERT_EQ(server->messages().size(), 2);

    const QJsonObject got = server->messages()[1];
    EXPECT_EQ(got["mail_from"].toString(), "desk@velmora.test");
    EXPECT_EQ(Strings(got["to_addresses"]), (QStringList{"a@x.kr", "b@y.kr"}));
    EXPECT_EQ(Strings(got["cc_addresses"]), QStringList{"c@z.kr"});
    EXPECT_EQ(Strings(got["rcpt_tos"]), (QStringList{"a@x.kr", "b@y.kr", "c@z.kr"}));
    EXPECT_EQ(got["subject"].toString(), QStringLiteral("음성 메시지"));
    EXPECT_EQ(got["body"].toString().trimmed(), "listen");
    const QJsonArray parts = got["attachments"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0]["filename"].toString(), "00000042.wav");
    EXPECT_EQ(QByteArray::fromBase64(parts[0]["data"].toString().toLatin1()), wave);
    EXPECT_EQ(parts[1]["filename"].toString(), QStringLiteral("메모.txt"));
    EXPECT_EQ(result(older), 1);
    EXPECT_FALSE(w.IsTimerSet(IDT_QUEUE_CHECK)) << "nothing left";
    EXPECT_TRUE(boxes.isEmpty());
}

// WHEN the server refuses the message THEN the result text is shown and logged with the caption,
// kept as the last error, the row gets 101 and is not sent again.
TEST_F(StampMailNotifyTest, RefusedMailIsShownLoggedAndNotRetried)
{
    auto server = startServer({"--no-auth", "--reject-rcpt", "refused"});
    const LONG id = queue(Row("refused@x.kr", -10));
    CStampMailNotifyWnd w(poster);
    w.Create();
    advance(30000);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], MailResultText(vl::mail::kErrToAddress));
    const QString entry = QStringLiteral("보이스메일").leftJustified(20) + " " + QStringLiteral("ERROR").leftJustified(10) + " " +
        boxes[0];
    EXPECT_EQ(g_env.m_strError.get(), entry);
    EXPECT_TRUE(todaysLog().contains(EscapeLogText(entry))) << todaysLog().toStdString();
    EXPECT_EQ(result(id), 101);
    for (int i = 0; i < 4; ++i)
        advance(30000);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(server->messages().isEmpty());
}

// WHEN a telephone row is due THEN each attempt sets the line state, step and number (prefix and
// the number without its label) before handing the row to the call thread, nothing is scanned or
// sent while the call runs, and after three calls that ended without a result the row gets 102.
TEST_F(StampMailNotifyTest, PhoneRowIsCalledUpToTheRetryCount)
{
    const QString file = writeWave("00000077.wav", "RIFF");
    const LONG id = queue(Row(QStringLiteral("휴대전화 010-1234-5678"), -60).Kind(1).Attach(file).Prefix("9,"));
    CStampMailNotifyWnd w(poster);
    w.Create();

    // A call rings in at the tick: the row waits.
    g_env.m_line.nLineState = LINE_RINGING;
    advance(30000);
    EXPECT_TRUE(poster.posts.empty());
    g_env.m_line.nLineState = LINE_IDLE;

    for (int attempt = 1; attempt <= 3; ++attempt) {
        g_env.m_line.strDialNumber = QString();
        advance(30000);
        ASSERT_EQ(poster.count(TM_STAMPMAIL_STEP), attempt);
        const Post& p = poster.posts.back();
        EXPECT_FALSE(p.toNotifier);
        EXPECT_EQ(p.wParam, reinterpret_cast<WPARAM>(static_cast<QObject*>(&w)));
        EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_STAMPMAIL);
        EXPECT_EQ(g_env.m_line.nSubState.load(), 2100);
        EXPECT_EQ(g_env.m_line.strDialNumber.get(), "9,010-1234-5678");
        EXPECT_TRUE(w.IsSending());
        EXPECT_EQ(w.CurrentMessageId(), id);
        EXPECT_EQ(w.CurrentRecipient(), QStringLiteral("휴대전화 010-1234-5678"));
        EXPECT_EQ(w.CurrentMessageFile(), file);
        // While the call runs (the line back at rest included) neither a scan nor a tick acts.
        g_env.m_line.nLineState = LINE_IDLE;
        w.CheckQueue();
        EXPECT_TRUE(w.IsTimerSet(IDT_QUEUE_CHECK));
        advance(30000);
        EXPECT_EQ(poster.count(TM_STAMPMAIL_STEP), attempt);
        endCall(w);
    }
    advance(30000);
    EXPECT_EQ(poster.count(TM_STAMPMAIL_STEP), 3);
    EXPECT_EQ(result(id), 102);
    EXPECT_FALSE(w.IsSending());
    EXPECT_FALSE(w.IsTimerSet(IDT_QUEUE_CHECK));
}

// WHEN a selected telephone row is deleted before its turn, or the line is taken in between THEN
// no call is started and the flag is free again.
TEST_F(StampMailNotifyTest, PhoneRowGoneOrLineTakenStartsNoCall)
{
    const LONG id = queue(Row("0212345678", -60).Kind(1));
    CStampMailNotifyWnd w(poster);
    w.Create();
    ASSERT_EQ(w.CurrentMessageId(), id);

    g_env.m_line.nLineState = LINE_DIAL;
    w.SendByPhone();
    EXPECT_TRUE(poster.posts.empty());
    EXPECT_FALSE(w.IsSending());
    EXPECT_TRUE(w.IsTimerSet(IDT_QUEUE_CHECK));
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_DIAL);
    g_env.m_line.nLineState = LINE_IDLE;

    exec("DELETE FROM VStampMail WHERE ID = ?", {int(id)});
    advance(30000);
    EXPECT_TRUE(poster.posts.empty());
    EXPECT_FALSE(w.IsSending());
    EXPECT_FALSE(w.IsTimerSet(IDT_QUEUE_CHECK)) << "the scan found nothing";
}

// WHEN the window goes THEN the call thread no longer reaches it.
TEST_F(StampMailNotifyTest, DestroyedWindowIsNoLongerReachable)
{
    {
        CStampMailNotifyWnd w(poster);
        w.Create();
        EXPECT_EQ(theApp.m_pStampMailNotifyWnd.load(), &w);
    }
    EXPECT_EQ(g_pStampMailSender.load(), nullptr);
    EXPECT_EQ(theApp.m_pStampMailNotifyWnd.load(), nullptr);
}
