// The notifier windows on a real notifier thread: made by TM_NOTIFIER_START, a due queued message
// e-mailed through a real SMTP server with its recording, the row marked, and both windows gone
// with the thread.
#include "NotifierFixture.h"
#include "callproc/CallThreadHost.h"
#include "messaging/NotifierWindows.h"
#include "platform/msg/MessageThread.h"

#include <chrono>
#include <thread>

using namespace notifiertest;

class NotifierThreadTest : public NotifierTest {
protected:
    void TearDown() override
    {
        SetNotifierWindowCreator({});
        theApp.m_dwNotifyThreadId = 0;
        NotifierTest::TearDown();
    }
};

// WHEN the notifier thread starts its windows and a queued e-mail is due THEN the message reaches
// the server with the WAV attached, the row is marked delivered, and quitting the thread destroys
// both windows.
TEST_F(NotifierThreadTest, DueQueuedMailIsSentFromTheNotifierThread)
{
    auto server = startServer();
    const QByteArray wave = QByteArray("RIFF") + QByteArray(6000, '\x33');
    const QString file = writeWave("00000050.wav", wave);
    exec("INSERT INTO VStampMail (fReplyID, fto, fmailcc, fmailbcc, ftitle, ftext, fattatchfile, fsendtime, fsendflag, "
         "fsendkind, CustomerID, fCompressed, fresult, fPrefix, fIsReply) "
         "VALUES (0, 'queued@x.kr', '', '', 'queued', 'text', ?, ?, 2, 0, 1, 0, 0, '', 0)",
         {file, clock.localNow().addSecs(-60)});

    SetNotifierWindowCreator(&CreateNotifierWindows);
    vl::MessageThread thread(QStringLiteral("Notifier"));
    ASSERT_TRUE(thread.start([](const vl::ThreadMessage& m) { OnNotifierThreadMessage(m.message); }));
    theApp.m_dwNotifyThreadId = thread.threadId();
    thread.post(TM_CHECK_STAMPMAIL);   // before the windows exist: dropped
    thread.post(TM_NOTIFIER_START);

    // The windows' timers follow the manual clock; it moves a second at a time until the row is done.
    auto delivered = [&] {
        return server->messages().size() == 1 &&
            rows("SELECT fresult FROM VStampMail")[0][0].toInt() == 1;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool done = false;
    while (!(done = delivered()) && std::chrono::steady_clock::now() < end) {
        clock.advance(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(done) << todaysLog().toStdString();
    EXPECT_NE(g_pStampMailSender.load(), nullptr);
    EXPECT_NE(g_pVoiceMailNotifier.load(), nullptr);

    const QJsonObject got = server->messages()[0];
    EXPECT_EQ(Strings(got["rcpt_tos"]), QStringList{"queued@x.kr"});
    const QJsonArray parts = got["attachments"].toArray();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0]["filename"].toString(), "00000050.wav");
    EXPECT_EQ(QByteArray::fromBase64(parts[0]["data"].toString().toLatin1()), wave);

    thread.quit();
    ASSERT_TRUE(thread.wait(60000));
    EXPECT_EQ(g_pStampMailSender.load(), nullptr);
    EXPECT_EQ(g_pVoiceMailNotifier.load(), nullptr);
    EXPECT_EQ(theApp.m_pStampMailNotifyWnd.load(), nullptr);
    EXPECT_EQ(theApp.m_pVmsNotifyWnd.load(), nullptr);
    EXPECT_EQ(server->messages().size(), 1);
}
