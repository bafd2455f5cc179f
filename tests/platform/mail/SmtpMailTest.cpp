/*
 * Runs SmtpMail against SmtpTestServer and checks two things: the result code of Send and the JSON
 * record the server keeps of each message it took. NewMail builds a client with a server, sender
 * and timeout; a test then overrides or adds properties, calls Send and reads server.messages().
 * Strings and Unix bring the recorded values into a form that can be compared with the input. A
 * server has to be started before its address or port is used, and the record is read after Send
 * has returned. Tests that need files use the fixture's temporary folder.
 */
#include "SmtpTestServer.h"
#include "TestHome.h"
#include "platform/mail/SmtpMail.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace vl::mail;
using velmora::test::SmtpTestServer;

namespace {

// Set by NewMail for each client and compared as it stands with the recorded envelope sender, so
// it has to be a bare address without a display name.
const QString kSender = QStringLiteral("desk@velmora.test");

// A small recording: a RIFF header and data holding every byte value, also the sequences
// that end an SMTP message ("\r\n.\r\n").
QByteArray SampleWave()
{
    QByteArray data;
    // 37 is odd, so each run of 256 steps yields all 256 byte values once. The i / 256 term shifts
    // the next run by one: i = 0 gives 0, i = 256 gives 1, so the runs are not mere repeats.
    for (int i = 0; i < 6000; ++i)
        data += char((i * 37 + i / 256) & 0xFF);
    // These 11 bytes bring the data to 6011. They mix CRLF, a bare LF and dots at line starts, so
    // a transfer that alters line ends or leading dots shows up in the byte comparison.
    data += "\r\n.\r\n.\n\r\n..";
    QByteArray wav = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 44 header bytes minus 8 is 36, so here it
    // is 36 + 6011 = 6047.
    const quint32 riffSize = quint32(36 + data.size());
    // Copies the number in the byte order of the machine. RIFF wants little-endian, so the header
    // is right only on a little-endian host.
    wav += QByteArray(reinterpret_cast<const char*>(&riffSize), 4);
    // From the WAVE tag to the data tag: 16-bit PCM, one channel, 8000 samples and 16000 bytes a
    // second. The last four zero bytes hold the place of the data size.
    wav += QByteArray::fromHex("57415645666d7420100000000100010040"
                               "1f0000803e0000020010006461746100000000");
    // Drops the zero size, so that the real one takes its place directly after the data tag.
    wav.chop(4);
    const quint32 dataSize = quint32(data.size());
    wav += QByteArray(reinterpret_cast<const char*>(&dataSize), 4);
    return wav + data;
}

// Returns null, with a failure already recorded, when Create gives nothing. Callers therefore
// assert the pointer before using it. EXPECT is used here because the ASSERT macros need a
// function that returns void.
std::unique_ptr<SmtpMail> NewMail(const QString& server)
{
    auto mail = SmtpMail::Create();
    EXPECT_TRUE(mail);
    if (mail) {
        mail->SetMailServer(server);
        mail->SetFromAddr(kSender);
        mail->SetTimeout(120);
    }
    return mail;
}

// Turns a JSON array into a string list. A missing key or a value that is not an array gives an
// empty list, and an element that is not a string gives an empty string, so a comparison fails
// instead of crashing.
QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& e : v.toArray())
        out << e.toString();
    return out;
}

// Turns CRLF into LF, because the bodies are set with bare LF but come back with the line ends of
// the mail format. The argument is a copy, so the caller's text keeps its line ends.
QString Unix(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Gives each test its own temporary folder for attachments and certificates. The folder goes away
// with the fixture, so paths from it must not be used after the test.
class SmtpMailTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(m_files.isValid()); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_files.filePath(name);
        velmora::test::writeFile(path, bytes);
        return path;
    }

    QTemporaryDir m_files;
};

// Collects the (sent, total) pairs of a send. The answer is what the callback returns: 1 lets the
// send go on, 0 makes it end with kErrCancelled.
struct ProgressLog {
    QList<QPair<qint64, qint64>> calls;
    int answer = 1;
};

// The user pointer must be the ProgressLog handed to SetProgressCallback, since the cast is
// unchecked, and that log has to live until Send returns.
int RecordProgress(void* user, std::int64_t sent, std::int64_t total)
{
    auto* log = static_cast<ProgressLog*>(user);
    log->calls.append({sent, total});
    return log->answer;
}

// WHEN a message with a Korean subject, body and names and two attachments is sent
// THEN the server parses back the same texts, names and bytes, and the progress ends at the whole size.
TEST_F(SmtpMailTest, KoreanMessageWithRecordingArrivesAsSent)
{
    SmtpTestServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.error());

    const QByteArray wave = SampleWave();
    const QByteArray notes = "plain notes\r\n";
    const QString wavePath = writeFile(QStringLiteral("녹음 00000012.wav"), wave);
    const QString notesPath = writeFile(QStringLiteral("notes.txt"), notes);
    // In UTF-8 this text is longer than one encoded word of a header may be (75 characters), so it
    // must be split and folded. A cut within a Korean character would show when the parsed subject
    // is compared.
    const QString subject = QStringLiteral("음성 메시지가 도착했습니다 - 홍길동 고객님의 통화 녹음 파일을 첨부합니다 (2026년 12월 18일 오후 9시 35분)");
    // Holds a line that is a single dot and one that starts with a dot. SMTP ends a message at a
    // lone dot, so both arrive intact only if leading dots are doubled on sending.
    const QString body = QStringLiteral("안녕하세요,\n첨부한 녹음을 들어 보세요.\n.\n.점으로 시작하는 줄\n끝.");

    auto mail = NewMail(server.address());
    ASSERT_TRUE(mail);
    ASSERT_TRUE(mail->AddRecipient(QStringLiteral("홍길동"), QStringLiteral("gildong@example.com"), kRecipientTo));
    ASSERT_TRUE(mail->AddRecipient(QString(), QStringLiteral("second@example.com"), kRecipientTo));
    // The comma and the quotes in the name would break an unquoted address header. The recorded Cc
    // line further down must show the name quoted, with its inner quotes escaped.
    ASSERT_TRUE(mail->AddRecipient(QStringLiteral("Kim, \"Office\""), QStringLiteral("copy@example.com"), kRecipientCc));
    ASSERT_TRUE(mail->SetHeaderEncoding(1));
    ASSERT_TRUE(mail->SetMessageFormat(QStringLiteral("MIME")));
    ASSERT_TRUE(mail->SetSubject(subject));
    ASSERT_TRUE(mail->SetBodyText(body));
    // Receives the number of each attachment. Counting starts at 1 and runs on across both
    // attachment kinds.
    int number = 0;
    ASSERT_TRUE(mail->AddAttachment(wavePath, kAttachProgramFile, &number));
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(mail->AddAttachment(notesPath, kAttachUserFile, &number));
    EXPECT_EQ(number, 2);
    ProgressLog progress;
    ASSERT_TRUE(mail->SetProgressCallback(&RecordProgress, &progress));

    ASSERT_EQ(mail->Send(), kSent) << qPrintable(mail->LastServerReply());

    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1);
    const QJsonObject m = got[0];
    EXPECT_EQ(m["mail_from"].toString(), kSender);
    // The envelope lists To and Cc recipients alike, in the order they were added; only the
    // headers tell them apart.
    EXPECT_EQ(Strings(m["rcpt_tos"]), (QStringList{"gildong@example.com", "second@example.com", "copy@example.com"}));
    EXPECT_EQ(m["subject"].toString(), subject);
    EXPECT_EQ(Unix(m["body"].toString()), body);
    EXPECT_EQ(Strings(m["to_addresses"]), (QStringList{"gildong@example.com", "second@example.com"}));
    EXPECT_EQ(Strings(m["to_names"]), (QStringList{QStringLiteral("홍길동"), QString()}));
    EXPECT_EQ(Strings(m["cc_addresses"]), QStringList{"copy@example.com"});
    EXPECT_EQ(Strings(m["cc"]), QStringList{"\"Kim, \\\"Office\\\"\" <copy@example.com>"});
    EXPECT_TRUE(m["defects"].toArray().isEmpty()) << qPrintable(Strings(m["defects"]).join(','));

    const QJsonArray parts = m["attachments"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0]["filename"].toString(), QStringLiteral("녹음 00000012.wav"));
    EXPECT_TRUE(parts[0]["content_type"].toString().startsWith("audio/")) << qPrintable(parts[0]["content_type"].toString());
    // Compares the decoded bytes, so any change in transfer, even of a single line end, fails
    // here.
    EXPECT_EQ(QByteArray::fromBase64(parts[0]["data"].toString().toLatin1()), wave);
    EXPECT_EQ(parts[1]["filename"].toString(), QStringLiteral("notes.txt"));
    EXPECT_EQ(QByteArray::fromBase64(parts[1]["data"].toString().toLatin1()), notes);

    // Lines stay within the limits of the format: 78 in the header, 998 anywhere.
    QFile raw(server.folder() + "/msg-1.eml");
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    bool inHeader = true;
    for (const QByteArray& line : raw.readAll().split('\n')) {
        // The first blank line ends the header for good. The headers of the single MIME parts come
        // after it and are held only to the wider limit.
        if (line == "\r" || line.isEmpty())
            inHeader = false;
        // Splitting at LF leaves the CR on each line, so the limits are one higher than in the
        // format: 78 + 1 = 79 and 998 + 1 = 999.
        EXPECT_LE(line.size(), inHeader ? 79 : 999) << line.constData();
    }

    // Must be fatal, because last() below may not be called on an empty list.
    ASSERT_FALSE(progress.calls.isEmpty());
    for (int i = 1; i < progress.calls.size(); ++i)
        EXPECT_GE(progress.calls[i].first, progress.calls[i - 1].first);
    // The recording is 44 + 6011 = 6055 bytes. The total must be larger, since it stands for the
    // whole message and not for one file.
    EXPECT_GT(progress.calls.last().second, wave.size());
    EXPECT_EQ(progress.calls.last().first, progress.calls.last().second);
}

// WHEN a subject or a display name carries CR/LF and a header of its own
// THEN it stays inside its one header and adds no recipient.
TEST_F(SmtpMailTest, LineBreaksInHeaderTextsAddNoHeader)
{
    SmtpTestServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.error());
    auto mail = NewMail(server.address());
    ASSERT_TRUE(mail);
    mail->AddRecipient(QStringLiteral("Victim\r\nBcc: spy@evil.test"), QStringLiteral("to@example.com"), kRecipientTo);
    mail->SetSubject(QStringLiteral("Hello\r\nBcc: spy@evil.test\r\n\r\nforged body"));
    mail->SetBodyText(QStringLiteral("real body"));
    ASSERT_EQ(mail->Send(), kSent) << qPrintable(mail->LastServerReply());

    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1);
    const QStringList names = Strings(got[0]["header_names"]);
    EXPECT_FALSE(names.contains("Bcc", Qt::CaseInsensitive)) << qPrintable(names.join(','));
    EXPECT_EQ(names.count("Subject"), 1);
    EXPECT_EQ(names.count("To"), 1);
    EXPECT_EQ(Strings(got[0]["rcpt_tos"]), QStringList{"to@example.com"});
    EXPECT_TRUE(got[0]["subject"].toString().startsWith("Hello")) << qPrintable(got[0]["subject"].toString());
    // The text after the blank line must still be part of the subject. Had the line breaks
    // survived, it would have become the start of the body.
    EXPECT_TRUE(got[0]["subject"].toString().contains("forged body"));
    EXPECT_EQ(Unix(got[0]["body"].toString()), QStringLiteral("real body"));
}

// Refusals before and during the dialogue: each ends with its result code and nothing arrives.
TEST_F(SmtpMailTest, RefusedMessagesGiveTheirResultAndNothingArrives)
{
    // One server serves all cases, so the check for no messages after the loop covers every one of
    // them.
    SmtpTestServer server({"--reject-rcpt", "nobody", "--reject-sender", "banned"});
    ASSERT_TRUE(server.start()) << qPrintable(server.error());
    const QString missing = m_files.filePath("missing.wav");
    const QString folder = m_files.path();

    const struct {
        const char* what;
        std::function<void(SmtpMail&)> setUp;
        int result;
    } cases[] = {
        {"no recipient", [](SmtpMail&) {}, kErrToAddress},
        {"To refused by the server",
         [](SmtpMail& m) {
             m.AddRecipient({}, "ok@example.com", kRecipientTo);
             // The first recipient is accepted, yet one refusal has to stop the whole message; the
             // accepted recipient gets nothing either.
             m.AddRecipient({}, "nobody@example.com", kRecipientTo);
         },
         kErrToAddress},
        {"Cc refused by the server",
         [](SmtpMail& m) {
             m.AddRecipient({}, "ok@example.com", kRecipientTo);
             m.AddRecipient({}, "nobody@example.com", kRecipientCc);
         },
         kErrCcAddress},
        {"sender refused by the server",
         [](SmtpMail& m) {
             // Replaces the sender that NewMail has set, which works because setUp runs after it.
             m.SetFromAddr("banned@velmora.test");
             m.AddRecipient({}, "ok@example.com", kRecipientTo);
         },
         kErrSenderAddress},
        {"no sender",
         [](SmtpMail& m) {
             m.SetFromAddr({});
             m.AddRecipient({}, "ok@example.com", kRecipientTo);
         },
         kErrSenderAddress},
        {"line break in the sender",
         [](SmtpMail& m) {
             m.SetFromAddr("desk@velmora.test\r\nBcc: spy@evil.test");
             m.AddRecipient({}, "ok@example.com", kRecipientTo);
         },
         kErrSenderAddress},
        {"line break in a To address",
         [](SmtpMail& m) { m.AddRecipient({}, "ok@example.com\r\nBcc: spy@evil.test", kRecipientTo); },
         kErrToAddress},
        {"list in a Cc address",
         [](SmtpMail& m) {
             // The valid To address leaves the Cc entry as the only cause of the refusal. A list
             // in one entry must not turn into two recipients.
             m.AddRecipient({}, "ok@example.com", kRecipientTo);
             m.AddRecipient({}, "a@example.com, spy@evil.test", kRecipientCc);
         },
         kErrCcAddress},
        {"address without domain", [](SmtpMail& m) { m.AddRecipient({}, "someone", kRecipientTo); }, kErrToAddress},
        {"missing attachment",
         [missing](SmtpMail& m) {
             // The results of the Add calls are left unread in these cases; what counts is the
             // code Send returns.
             m.AddRecipient({}, "ok@example.com", kRecipientTo);
             m.AddAttachment(missing, kAttachUserFile);
         },
         kErrAttachmentOpen},
        {"folder as attachment",
         [folder](SmtpMail& m) {
             m.AddRecipient({}, "ok@example.com", kRecipientTo);
             m.AddAttachment(folder, kAttachUserFile);
         },
         kErrAttachmentOpen},
        {"cancelled by the progress callback",
         [](SmtpMail& m) {
             // Static because setUp returns before Send runs. A local log would be gone by the
             // time the callback writes to it.
             static ProgressLog stop;
             stop.answer = 0;
             m.AddRecipient({}, "ok@example.com", kRecipientTo);
             m.SetProgressCallback(&RecordProgress, &stop);
         },
         kErrCancelled},
    };
    for (const auto& c : cases) {
        // A new client for each case keeps recipients, senders and attachments from leaking into
        // the next one.
        auto mail = NewMail(server.address());
        ASSERT_TRUE(mail);
        c.setUp(*mail);
        EXPECT_EQ(mail->Send(), c.result) << c.what;
    }
    EXPECT_TRUE(server.messages().isEmpty());
}

// Servers that cannot be reached, or named wrongly.
TEST(SmtpMailServer, UnreachableOrBadServerGivesItsResult)
{
    const quint16 closed = velmora::test::ClosedLoopbackPort();
    // Port 0 cannot be connected to, so the cases below would not test a refused connection with
    // it.
    ASSERT_NE(closed, 0);
    const struct {
        QString server;
        int result;
    } cases[] = {
        {QStringLiteral("127.0.0.1:%1").arg(closed), kErrConnect},
        {QStringLiteral("smtp://127.0.0.1:%1").arg(closed), kErrConnect},
        {QStringLiteral("no-such-host.invalid"), kErrHostNotFound},
        {QString(), kErrNoServer},
        {QStringLiteral("   "), kErrNoServer},
        {QStringLiteral("http://127.0.0.1:%1").arg(closed), kErrNoServer},
        {QStringLiteral("user:pw@127.0.0.1"), kErrNoServer},
        {QStringLiteral("127.0.0.1/path"), kErrNoServer},
    };
    for (const auto& c : cases) {
        auto mail = NewMail(c.server);
        ASSERT_TRUE(mail);
        // With a valid recipient the result can come only from the server name, not from a missing
        // address.
        mail->AddRecipient({}, "ok@example.com", kRecipientTo);
        EXPECT_EQ(mail->Send(), c.result) << qPrintable(c.server);
    }
}

// WHEN the account logs on with the right or a wrong password, or the server offers no log-on
// THEN only the right password delivers; the reply kept for diagnostics holds no secret.
TEST_F(SmtpMailTest, LogOnDeliversOnlyWithTheRightPassword)
{
    SmtpTestServer server({"--user", "desk", "--password", "s3cret-비밀"});
    ASSERT_TRUE(server.start()) << qPrintable(server.error());
    // This second server offers no log-on, so the right password must end in kErrAuthNotSupported,
    // not in kErrAuthFailed.
    SmtpTestServer noAuth({"--no-auth"});
    ASSERT_TRUE(noAuth.start()) << qPrintable(noAuth.error());

    const struct {
        SmtpTestServer* server;
        QString account, password;
        int result;
    } cases[] = {
        {&server, "desk", QStringLiteral("s3cret-비밀"), kSent},
        {&server, "desk", "wrong-pass", kErrAuthFailed},
        {&server, "other", QStringLiteral("s3cret-비밀"), kErrAuthFailed},
        {&noAuth, "desk", QStringLiteral("s3cret-비밀"), kErrAuthNotSupported},
    };
    for (const auto& c : cases) {
        auto mail = NewMail(c.server->address());
        ASSERT_TRUE(mail);
        ASSERT_TRUE(mail->SetAuthMode(kAuthLogin));
        mail->SetAccount(c.account);
        mail->SetPassword(c.password);
        mail->AddRecipient({}, "ok@example.com", kRecipientTo);
        mail->SetSubject("log-on " + c.password);
        EXPECT_EQ(mail->Send(), c.result) << qPrintable(c.account + "/" + c.password);
        EXPECT_FALSE(mail->LastServerReply().contains(c.password));
        // SMTP log-on sends credentials in base64, which anyone can decode, so the encoded
        // password must not show up in the reply either.
        EXPECT_FALSE(mail->LastServerReply().contains(c.password.toUtf8().toBase64()));
    }
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0]["authenticated"].toBool());
    // The three cases aimed at this server each make one attempt: the right password, a wrong
    // password and an unknown account.
    EXPECT_EQ(server.authAttempts(), 3);
    EXPECT_TRUE(noAuth.messages().isEmpty());
}

// WHEN a server elsewhere offers no TLS THEN the password is not sent over the open connection.
TEST_F(SmtpMailTest, NoLogOnOverAnUnencryptedConnectionToAnotherMachine)
{
    const QString host = velmora::test::NonLoopbackAddress();
    if (host.isEmpty())
        GTEST_SKIP() << "this machine has no address besides loopback";
    // The server knows this account and password, so the log-on would succeed if tried. The
    // refusal must therefore come from the client, and zero attempts shows that it stopped before
    // sending them.
    SmtpTestServer server({"--host", host, "--user", "desk", "--password", "pw"});
    ASSERT_TRUE(server.start()) << qPrintable(server.error());

    auto mail = NewMail(server.address());
    ASSERT_TRUE(mail);
    mail->SetAuthMode(kAuthLogin);
    mail->SetAccount("desk");
    mail->SetPassword("pw");
    mail->AddRecipient({}, "ok@example.com", kRecipientTo);
    EXPECT_EQ(mail->Send(), kErrAuthNotSupported);
    EXPECT_EQ(server.authAttempts(), 0);
    // Has to be checked before the second client sends, since that message does arrive.
    EXPECT_TRUE(server.messages().isEmpty());

    // Without a log-on the same server is used as it is.
    auto open = NewMail(server.address());
    ASSERT_TRUE(open);
    open->AddRecipient({}, "ok@example.com", kRecipientTo);
    EXPECT_EQ(open->Send(), kSent);
}

// WHEN the server offers STARTTLS THEN the log-on and the message go over TLS.
TEST_F(SmtpMailTest, StartTlsCarriesLogOnAndMessage)
{
    QString cert, key;
    if (!velmora::test::MakeTestCertificate(m_files.path(), &cert, &key))
        GTEST_SKIP() << "openssl is not available";
    // The certificate files must exist before the server is created with them, so the test makes
    // them first.
    SmtpTestServer server({"--user", "desk", "--password", "pw", "--cert", cert, "--key", key});
    ASSERT_TRUE(server.start()) << qPrintable(server.error());

    // The same certificate has to be accepted under both the numeric address and the name. The
    // server string is built from the port here, because the host part varies.
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        auto mail = NewMail(QStringLiteral("%1:%2").arg(host).arg(server.port()));
        ASSERT_TRUE(mail);
        // The server's own certificate is given as the trusted authority; the client further down
        // leaves this out and must fail.
        mail->SetCaFile(cert);
        mail->SetAuthMode(kAuthLogin);
        mail->SetAccount("desk");
        mail->SetPassword("pw");
        mail->AddRecipient({}, "ok@example.com", kRecipientTo);
        EXPECT_EQ(mail->Send(), kSent) << qPrintable(host + " " + mail->LastServerReply());
    }
    // Without trusting its certificate the connection is refused before anything is sent.
    auto untrusted = NewMail(server.address());
    ASSERT_TRUE(untrusted);
    untrusted->AddRecipient({}, "ok@example.com", kRecipientTo);
    EXPECT_EQ(untrusted->Send(), kErrCommunication);

    const QList<QJsonObject> got = server.messages();
    // One message for each of the two host names; the untrusted client must not add a third.
    ASSERT_EQ(got.size(), 2);
    for (const QJsonObject& m : got) {
        EXPECT_TRUE(m["tls"].toBool());
        EXPECT_TRUE(m["authenticated"].toBool());
    }
}

// WHEN the server is named with smtps THEN the connection speaks TLS from its start.
TEST_F(SmtpMailTest, SmtpsSpeaksTlsFromTheStart)
{
    QString cert, key;
    if (!velmora::test::MakeTestCertificate(m_files.path(), &cert, &key))
        GTEST_SKIP() << "openssl is not available";
    SmtpTestServer server({"--user", "desk", "--password", "pw", "--cert", cert, "--key", key, "--implicit-tls"});
    ASSERT_TRUE(server.start()) << qPrintable(server.error());

    // The scheme in the server name selects TLS from the first byte, and the server is started
    // with the matching option, so neither side waits for STARTTLS.
    auto mail = NewMail(QStringLiteral("smtps://localhost:%1").arg(server.port()));
    ASSERT_TRUE(mail);
    mail->SetCaFile(cert);
    mail->SetAuthMode(kAuthLogin);
    mail->SetAccount("desk");
    mail->SetPassword("pw");
    mail->AddRecipient({}, "ok@example.com", kRecipientTo);
    EXPECT_EQ(mail->Send(), kSent) << qPrintable(mail->LastServerReply());

    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0]["tls"].toBool());
    EXPECT_TRUE(got[0]["authenticated"].toBool());
}

TEST(SmtpMailProperties, ValuesOutsideTheComponentsRangeAreRefused)
{
    // Uses Create directly, as only the setters are tested and nothing is sent. A refused value is
    // reported by the setter itself with false, not later by Send.
    auto mail = SmtpMail::Create();
    ASSERT_TRUE(mail);
    EXPECT_FALSE(mail->SetAuthMode(2));
    EXPECT_FALSE(mail->SetHeaderEncoding(0));
    EXPECT_FALSE(mail->SetMessageFormat("UUENCODE"));
    EXPECT_FALSE(mail->AddRecipient({}, "a@example.com", 3));
    EXPECT_FALSE(mail->AddAttachment("/tmp/x.wav", 3));
    EXPECT_FALSE(mail->AddAttachment(QString(), kAttachUserFile));
    EXPECT_FALSE(mail->SetTimeout(0));
    // The format name is matched without regard to case: the Korean message test sets it in
    // capitals, and the small form is accepted as well.
    EXPECT_TRUE(mail->SetMessageFormat("mime"));
}

}   // namespace
