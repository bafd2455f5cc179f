#include "SmtpTestServer.h"
#include "TestHome.h"
#include "core/GlobalEnv.h"
#include "core/VelmoraApp.h"
#include "messaging/MailSend.h"
#include "platform/strings/StringTable.h"

#include <QJsonArray>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velmora::test::SmtpTestServer;

namespace {

// A missing key or a value that is not an array gives an empty list, so a comparison with expected
// addresses fails instead of crashing.
QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& e : v.toArray())
        out << e.toString();
    return out;
}

// The mail settings as the settings pages leave them.
class MailSendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_files.isValid()); }
    void TearDown() override
    {
        // The settings are process-wide and would otherwise carry over into later tests. The
        // language pack goes too, because one test loads English texts while the others compare
        // with the Korean ones.
        useSettings({}, {}, false, {}, {});
        vl::strings::UnloadLanguagePack();
    }

    static void useSettings(const QString& server, const QString& sender, bool login, const QString& id,
                            const QString& password)
    {
        g_env.m_mail.SMTPAddr = server;
        theApp.m_strEmail = sender;
        // The id and password are stored even when `login` is false, which lets a test show that
        // they are then ignored.
        g_env.m_mail.fESMTPUse = login ? 1 : 0;
        g_env.m_mail.ESMTPId = id;
        g_env.m_mail.ESMTPPwd = password;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        velmora::test::writeFile(m_files.filePath(name), bytes);
        return m_files.filePath(name);
    }

    // Removed together with the fixture, so attachments written here stay on disk until the test
    // body has finished sending.
    QTemporaryDir m_files;
};

// WHEN a sender sends with the account switched on THEN the server gets the log-on, every
// recipient in its kind, the texts and both attachments, and the progress bar ends at 100.
TEST_F(MailSendTest, SendsWithTheMailSettings)
{
    SmtpTestServer server({"--user", "desk", "--password", QStringLiteral("암호-pw")});
    ASSERT_TRUE(server.start()) << qPrintable(server.error());
    useSettings(server.address(), "desk@velmora.test", true, "desk", QStringLiteral("암호-pw"));

    // The content ends with CRLF, dot, CRLF, the sequence that ends a message in SMTP. The
    // attachment must arrive whole and not cut the mail short.
    const QByteArray wave = QByteArray("RIFF") + QByteArray(3000, '\x7f') + "\r\n.\r\n";
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(0);
    MailRequest r;
    r.recipients = {{"to1@example.com", vl::mail::kRecipientTo},
                    {"to2@example.com", vl::mail::kRecipientTo},
                    {"cc@example.com", vl::mail::kRecipientCc}};
    r.mimeSettings = true;
    r.subject = QStringLiteral("보이스메일 도착");
    r.body = QStringLiteral("Recved Time : 20261218 213500\nCalling No. : 0212345678");
    r.attachments = {{writeFile("00000042.wav", wave), vl::mail::kAttachProgramFile},
                     {writeFile(QStringLiteral("메모.txt"), "memo"), vl::mail::kAttachUserFile}};
    r.progress = &MailProgressToBar;
    r.progressUser = &bar;

    const MailOutcome outcome = SendMailRequest(r);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.sent());
    EXPECT_EQ(bar.value(), 100);

    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0]["authenticated"].toBool());
    EXPECT_EQ(got[0]["mail_from"].toString(), "desk@velmora.test");
    EXPECT_EQ(Strings(got[0]["to_addresses"]), (QStringList{"to1@example.com", "to2@example.com"}));
    EXPECT_EQ(Strings(got[0]["cc_addresses"]), QStringList{"cc@example.com"});
    // The envelope names all three recipients in one list, while the To and Cc addresses above are
    // kept apart. Both have to be right for the mail to be delivered and to read correctly.
    EXPECT_EQ(Strings(got[0]["rcpt_tos"]), (QStringList{"to1@example.com", "to2@example.com", "cc@example.com"}));
    EXPECT_EQ(got[0]["subject"].toString(), r.subject);
    // SMTP transfers lines ending in CRLF, so the received body is brought back to the plain
    // newlines of the request before comparing.
    EXPECT_EQ(got[0]["body"].toString().replace("\r\n", "\n"), r.body);
    const QJsonArray parts = got[0]["attachments"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0]["filename"].toString(), "00000042.wav");
    EXPECT_EQ(QByteArray::fromBase64(parts[0]["data"].toString().toLatin1()), wave);
    EXPECT_EQ(parts[1]["filename"].toString(), QStringLiteral("메모.txt"));
}

// The account is used only while ESMTP is switched on; a refused log-on gives its result text.
TEST_F(MailSendTest, AccountOnlyWhenSwitchedOnAndRefusalsGiveTheirText)
{
    SmtpTestServer server({"--user", "desk", "--password", "right"});
    ASSERT_TRUE(server.start()) << qPrintable(server.error());
    MailRequest r;
    r.recipients = {{"to@example.com", vl::mail::kRecipientTo}};
    r.subject = "notice";

    // The password is wrong on purpose: the send can succeed only if no log-on is tried.
    useSettings(server.address(), "desk@velmora.test", false, "desk", "wrong");
    EXPECT_TRUE(SendMailRequest(r).sent());

    useSettings(server.address(), "desk@velmora.test", true, "desk", "wrong");
    const MailOutcome refused = SendMailRequest(r);
    // A refusal by the server still counts as completed; the non-zero result is what makes the
    // send a failure. Compare the refused recipient kind in the next test, where `completed` is
    // false.
    EXPECT_TRUE(refused.completed);
    EXPECT_EQ(refused.result, vl::mail::kErrAuthFailed);
    EXPECT_EQ(MailResultText(refused.result), QStringLiteral("ESMTP 인증 오류!!"));

    useSettings(QStringLiteral("127.0.0.1:%1").arg(velmora::test::ClosedLoopbackPort()), "desk@velmora.test",
                false, {}, {});
    const MailOutcome unreachable = SendMailRequest(r);
    EXPECT_EQ(unreachable.result, vl::mail::kErrConnect);
    EXPECT_EQ(MailResultText(unreachable.result), QStringLiteral("메일보내기(SMTP] 서버에 연결할 수 없습니다."));

    // Only the first of the three sends left a message, and it came without a log-on.
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_FALSE(got[0]["authenticated"].toBool());
}

// WHEN the component refuses a value THEN the send ends unsent without reaching the server.
TEST_F(MailSendTest, RefusedValueEndsTheSendUncompleted)
{
    SmtpTestServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.error());
    useSettings(server.address(), "desk@velmora.test", false, {}, {});
    MailRequest r;
    r.recipients = {{"to@example.com", 3}};
    const MailOutcome outcome = SendMailRequest(r);
    EXPECT_FALSE(outcome.completed);
    EXPECT_FALSE(outcome.sent());
    // Compares texts, not codes, so this holds for a result of 1 and for others that share its
    // general text, such as 0 or 27.
    EXPECT_EQ(MailResultText(outcome.result), MailResultText(1));
    EXPECT_TRUE(server.messages().isEmpty());
}

// Results without a text of their own, here 0 and 27, fall back to the text of result 1. As 0 is
// also the result of a successful send, the text means something only after a failure.
TEST_F(MailSendTest, ResultTextsComeFromTheStringTable)
{
    const struct {
        int result;
        QString text;
    } cases[] = {
        {1, QStringLiteral("메일을 보내는 중에  알 수 없는 오류 발생! ")},
        {8, QStringLiteral("[참조] 메일주소가 잘못되어 메일을 보내는 중에 오류가 발생하였습니다.")},
        {25, QStringLiteral("선택한 ESMTP 인증모드는 메일보내기(SMTP) 서버가 지원 하지 않습니다.\n[환경설정] 에서 [암호]를 삭제 하신 후 다시 시도 하십시오. ")},
        {26, QStringLiteral("ESMTP 인증 프로토콜 오류!!")},
        {0, QStringLiteral("메일을 보내는 중에  알 수 없는 오류 발생! ")},
        {27, QStringLiteral("메일을 보내는 중에  알 수 없는 오류 발생! ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MailResultText(c.result), c.text) << c.result;

    // Loaded after the loop, since the cases above expect the built-in Korean texts; TearDown
    // unloads it again.
    ASSERT_TRUE(vl::strings::LoadLanguagePack(VELMORA_SOURCE_DIR "/resources/strings", "RcEng"));
    EXPECT_EQ(MailResultText(24), "ESMTP authentication error!");
}

TEST(MailProgressToBar, ShowsThePercentageAndLeavesTheBarForAnEmptyTotal)
{
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(7);
    // With a total of 0 there is no percentage to compute: the bar keeps its 7, and the callback
    // still returns 1.
    EXPECT_EQ(MailProgressToBar(&bar, 10, 0), 1);
    EXPECT_EQ(bar.value(), 7);
    EXPECT_EQ(MailProgressToBar(&bar, 50, 200), 1);
    EXPECT_EQ(bar.value(), 25);
    // Three billion bytes exceed a signed 32-bit integer, so this catches a percentage computed in
    // too narrow a type. The case before it is the plain one: 50 of 200 gives 25.
    EXPECT_EQ(MailProgressToBar(&bar, 3'000'000'000LL, 3'000'000'000LL), 1);
    EXPECT_EQ(bar.value(), 100);
}

}   // namespace
