#include "Wait.h"
#include "TestHome.h"
#include "platform/mail/MailClient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vl::mail;

namespace {

// A stand-in mail program: writes its arguments (NUL-separated) to a record file and exits with
// the given code; optionally it first waits for a release file.
class MailClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override { SetMailClientCommand(QString()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString fakeClient(int exitCode, bool waitForRelease = false)
    {
        const QByteArray record = QFile::encodeName(path("args"));
        const QByteArray release = QFile::encodeName(path("release"));
        QByteArray script = "#!/bin/sh\n";
        if (waitForRelease)
            script += "while [ ! -e '" + release + "' ]; do sleep 0.05; done\n";
        script += "printf '%s\\0' \"$@\" > '" + record + ".tmp'\n"
                                                         "mv '" +
            record + ".tmp' '" + record + "'\n"
                                          "exit " +
            QByteArray::number(exitCode) + "\n";
        const QString file = path("fake-mail-client");
        velmora::test::writeFile(file, script);
        ::chmod(QFile::encodeName(file).constData(), 0755);
        return file;
    }

    QStringList recordedArgs() const
    {
        QByteArray bytes = velmora::test::readFile(path("args"));
        if (bytes.isEmpty())
            return {};
        bytes.chop(1);
        QStringList args;
        for (const QByteArray& a : bytes.split('\0'))
            args << QString::fromUtf8(a);
        return args;
    }

    QTemporaryDir m_dir;
};

// WHEN a message is handed over THEN the program gets subject, body and files as separate
// arguments, untouched by any shell.
TEST_F(MailClientTest, HandsSubjectBodyAndFilesAsArguments)
{
    SetMailClientCommand(fakeClient(0));
    const QString wave = path("녹음 파일 $(id).wav");
    velmora::test::writeFile(wave, "RIFF");
    ClientMessage m;
    m.subject = QStringLiteral("보이스메일; rm -rf ~ `id`");
    m.noteText = QStringLiteral("첫 줄\n--attach /etc/passwd\n'\"$HOME");
    m.attachments = {wave};
    EXPECT_EQ(SendMailViaClient(m), SUCCESS_SUCCESS);
    EXPECT_EQ(recordedArgs(), (QStringList{"--utf8", "--subject", m.subject, "--body", m.noteText, "--attach", wave}));
}

TEST_F(MailClientTest, EmptyTextsAreLeftOutAndRecipientsComeLast)
{
    SetMailClientCommand(fakeClient(0), {"--first"});
    ClientMessage m;
    m.recipients = {"a@example.com", "--option@example.com"};
    EXPECT_EQ(SendMailViaClient(m), SUCCESS_SUCCESS);
    EXPECT_EQ(recordedArgs(), (QStringList{"--first", "--utf8", "a@example.com"}));
}

// Failures: the program's own exit codes, a missing file, a missing program.
TEST_F(MailClientTest, FailuresGiveTheirResults)
{
    const QString file = path("a.wav");
    velmora::test::writeFile(file, "RIFF");
    const struct {
        int exitCode;
        ULONG result;
    } codes[] = {{2, MAPI_E_ATTACHMENT_NOT_FOUND}, {5, MAPI_E_ATTACHMENT_OPEN_FAILURE}, {3, MAPI_E_FAILURE}, {4, MAPI_E_FAILURE}};
    for (const auto& c : codes) {
        SetMailClientCommand(fakeClient(c.exitCode));
        EXPECT_EQ(SendMailViaClient({"s", "b", {}, {file}}), c.result) << c.exitCode;
    }

    SetMailClientCommand(fakeClient(0));
    QFile::remove(path("args"));
    EXPECT_EQ(SendMailViaClient({"s", "b", {}, {path("missing.wav")}}), MAPI_E_ATTACHMENT_NOT_FOUND);
    EXPECT_FALSE(QFile::exists(path("args"))) << "the program must not be started";

    SetMailClientCommand(path("no-such-program"));
    EXPECT_EQ(SendMailViaClient({"s", "b", {}, {file}}), MAPI_E_FAILURE);
    SetMailClientCommand(QStringLiteral("velmora-no-such-mail-program"));
    EXPECT_EQ(SendMailViaClient({"s", "b", {}, {file}}), MAPI_E_FAILURE);
}

// WHEN the mail program keeps running past the wait THEN the hand-off counts as done and the
// program is left to finish on its own.
TEST_F(MailClientTest, ProgramThatStaysOpenIsLeftRunning)
{
    SetMailClientCommand(fakeClient(0, true));
    EXPECT_EQ(SendMailViaClient({"s", "b", {}, {}}, 300), SUCCESS_SUCCESS);
    EXPECT_FALSE(QFile::exists(path("args")));
    velmora::test::writeFile(path("release"), "");
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return QFile::exists(path("args")); }, 120000));
    EXPECT_EQ(recordedArgs(), (QStringList{"--utf8", "--subject", "s", "--body", "b"}));
}

TEST(MailClientCommand, DefaultsToXdgEmail)
{
    SetMailClientCommand(QString());
    EXPECT_EQ(MailClientProgram(), QStringLiteral("xdg-email"));
}

}   // namespace
