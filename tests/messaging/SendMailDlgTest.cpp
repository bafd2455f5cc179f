// The send-mail dialog against a real SMTP server and the real database: addressing through the
// picker, the attachments, the copy filed in the queue, the refusals; and the hand-off of a file
// to a stand-in mail program.
#include "NotifierFixture.h"
#include "messaging/ComposeSupport.h"
#include "messaging/MailSend.h"
#include "messaging/SendMailDlg.h"
#include "platform/mail/MailClient.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace notifiertest;

namespace {

struct PickerCall {
    int mode = -1;
    QList<RecipientEntry> to, cc;
};

}   // namespace

class SendMailDlgTest : public NotifierTest {
protected:
    void SetUp() override
    {
        NotifierTest::SetUp();
        SetRecorderAndPicker();
    }
    void TearDown() override
    {
        SetRecipientPickerHandler({});
        SetVoiceRecorderHandler({});
        NotifierTest::TearDown();
    }
    void SetRecorderAndPicker()
    {
        SetVoiceRecorderHandler([this](QWidget*, const QString& file, bool allowRecord, QString*) {
            played << file;
            playAllowedRecording = allowRecord;
            return true;
        });
        SetRecipientPickerHandler([this](QWidget*, int mode, QList<RecipientEntry>* to, QList<RecipientEntry>* cc) {
            picker.mode = mode;
            picker.to = *to;
            picker.cc = cc ? *cc : QList<RecipientEntry>();
            *to = pickedTo;
            if (cc)
                *cc = pickedCc;
            return true;
        });
    }
    QList<QVariantList> queueRows()
    {
        return rows("SELECT ID, fReplyID, fto, fmailcc, fsendflag, fsendkind, ftitle, ftext, fattatchfile, fCompressed, "
                    "fresult, CustomerID, fsendtime FROM VStampMail ORDER BY ID");
    }

    QStringList played;
    bool playAllowedRecording = true;
    PickerCall picker;
    QList<RecipientEntry> pickedTo, pickedCc;
};

// WHEN the user picks a customer and a group as To and a Cc and sends a recording whose copies
// _003 exists THEN every address gets the mail with both files, the dialog closes and the queue
// files a sent row under the next free copy name.
TEST_F(SendMailDlgTest, SendsThePickedRecipientsAndFilesACopy)
{
    auto server = startServer();
    const QByteArray wave = QByteArray("RIFF") + QByteArray(2000, '\x11');
    const QString first = writeWave("00000042_002.wav", wave);
    writeWave("00000042_003.wav", "older copy");
    const QString memo = writeWave("memo.txt", "memo");

    CSendMailDlg dlg;
    dlg.m_strTo = QStringLiteral("typed@example.com");
    dlg.m_strAttachments = first + ";" + memo;
    dlg.m_strSubject = QStringLiteral("통화 녹음");
    dlg.m_strBody = QStringLiteral("first line\nsecond line");
    dlg.m_nCompressed = 1;
    dlg.OnInitDialog();
    dlg.show();

    pickedTo = {{QStringLiteral("김철수"), "kim@example.com", 'U'},
                {QStringLiteral("영업팀"), "a@example.com;b@example.com", 'G'}};
    pickedCc = {{"boss@example.com", "boss@example.com", '?'}};
    QTest::mouseClick(dlg.findChild<QPushButton*>("button1313"), Qt::LeftButton);
    EXPECT_EQ(picker.mode, 2);
    EXPECT_EQ(picker.to, (QList<RecipientEntry>{{"typed@example.com", "typed@example.com", '?'}}));
    EXPECT_EQ(dlg.ToBox()->Entries(), pickedTo);
    EXPECT_EQ(dlg.CcBox()->Entries(), pickedCc);

    QTest::mouseClick(dlg.SendButton(), Qt::LeftButton);
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("|"));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.ProgressBar()->value(), 100);

    const QList<QJsonObject> got = server->messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(Strings(got[0]["to_addresses"]), (QStringList{"kim@example.com", "a@example.com", "b@example.com"}));
    EXPECT_EQ(Strings(got[0]["cc_addresses"]), QStringList{"boss@example.com"});
    EXPECT_EQ(got[0]["subject"].toString(), QStringLiteral("통화 녹음"));
    const QJsonArray parts = got[0]["attachments"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0]["filename"].toString(), "00000042_002.wav");
    EXPECT_EQ(QByteArray::fromBase64(parts[0]["data"].toString().toLatin1()), wave);
    EXPECT_EQ(parts[1]["filename"].toString(), "memo.txt");

    const QString copy = home->path("VoiceMail/00000042_004.wav");
    EXPECT_EQ(velmora::test::readFile(copy), wave);
    EXPECT_EQ(velmora::test::readFile(home->path("VoiceMail/00000042_003.wav")), "older copy");
    const QList<QVariantList> filed = queueRows();
    ASSERT_EQ(filed.size(), 1);
    const QVariantList& r = filed[0];
    EXPECT_EQ(r[1].toInt(), r[0].toInt());   // its own reply id
    EXPECT_EQ(r[2].toString(), "kim@example.com;a@example.com;b@example.com");
    EXPECT_EQ(r[3].toString(), "boss@example.com");
    EXPECT_EQ(r[4].toInt(), 1);
    EXPECT_EQ(r[5].toInt(), 0);
    EXPECT_EQ(r[6].toString(), QStringLiteral("통화 녹음"));
    EXPECT_EQ(r[7].toString(), "first line\nsecond line");
    EXPECT_EQ(r[8].toString(), copy + ";" + memo);
    EXPECT_EQ(r[9].toInt(), 1);
    EXPECT_EQ(r[10].toInt(), 1);
    EXPECT_EQ(r[11].toInt(), 1);
    EXPECT_EQ(r[12].toDateTime(), clock.localNow());
}

// Opening from a queue row with two attachments lists both unselected; the play button plays
// the first in the play-only recorder and is disabled while the second is selected.
TEST_F(SendMailDlgTest, ListsTheAttachmentsAndPlaysTheFirst)
{
    CSendMailDlg dlg;
    dlg.m_strTo = "a@example.com; b@example.com;";
    dlg.m_strCc = "c@example.com";
    dlg.m_strAttachments = "/calls/1.wav;/calls/2.wav";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_strAttachments, "/calls/1.wav");
    ASSERT_EQ(dlg.AttachmentBox()->count(), 2);
    EXPECT_EQ(dlg.AttachmentBox()->itemText(1), "/calls/2.wav");
    EXPECT_EQ(dlg.AttachmentBox()->currentIndex(), -1);
    EXPECT_EQ(dlg.ToBox()->Entries(), (QList<RecipientEntry>{{"a@example.com", "a@example.com", '?'}, {"b@example.com", "b@example.com", '?'}}));
    EXPECT_EQ(dlg.CcBox()->Entries().size(), 1);

    dlg.AttachmentBox()->setCurrentIndex(0);
    ASSERT_TRUE(dlg.PlayButton()->isEnabled());
    QTest::mouseClick(dlg.PlayButton(), Qt::LeftButton);
    EXPECT_EQ(played, QStringList{"/calls/1.wav"});
    EXPECT_FALSE(playAllowedRecording);
    dlg.AttachmentBox()->setCurrentIndex(1);
    EXPECT_FALSE(dlg.PlayButton()->isEnabled());
}

// WHEN the server setting or the recipient is missing, or the server cannot be reached THEN the
// user sees why, the dialog stays open and nothing is filed.
TEST_F(SendMailDlgTest, RefusalsKeepTheDialogOpenAndFileNothing)
{
    const QString file = writeWave("00000007.wav", "RIFF");
    struct Case {
        const char* name;
        QString server;
        QString to;
        QString box;
    } cases[] = {
        {"no server", QString(), "to@example.com", vl::strings::LoadString(61583)},
        {"no recipient", "127.0.0.1:25", QString(), vl::strings::LoadString(61573)},
        {"typed text without '@'", "127.0.0.1:25", "nobody", vl::strings::LoadString(61573)},
        {"server unreachable", QStringLiteral("127.0.0.1:%1").arg(velmora::test::ClosedLoopbackPort()),
         "to@example.com", MailResultText(vl::mail::kErrConnect)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        useMailServer(c.server);
        CSendMailDlg dlg;
        dlg.m_strAttachments = file;
        dlg.OnInitDialog();
        dlg.show();
        dlg.ToBox()->SetEditText(c.to);   // typed, Enter not pressed
        QTest::mouseClick(dlg.SendButton(), Qt::LeftButton);
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_TRUE(queueRows().isEmpty());
    EXPECT_FALSE(QFile::exists(home->path("VoiceMail/00000007_001.wav")));
}

// A first attachment that is gone is not copied; the filed row continues the numbering of the
// copies filed before it (their further attachments left aside).
TEST_F(SendMailDlgTest, MissingFirstAttachmentContinuesTheFiledNumbering)
{
    auto server = startServer();
    const QString gone = home->path("VoiceMail/00000050.wav");
    exec("INSERT INTO VStampMail (fReplyID, fattatchfile, fresult) VALUES (0, ?, 1)",
         {home->path("VoiceMail/00000050_001.wav;/x/other.wav")});
    exec("INSERT INTO VStampMail (fReplyID, fattatchfile, fresult) VALUES (0, ?, 1)",
         {home->path("VoiceMail/00000050_002.wav;/x/other.wav")});
    exec("INSERT INTO VStampMail (fReplyID, fattatchfile, fresult) VALUES (0, ?, 1)", {home->path("VoiceMail/00000051_007.wav")});

    CSendMailDlg dlg;
    dlg.m_strTo = "to@example.com";
    dlg.OnInitDialog();
    dlg.AttachmentBox()->clear();   // nothing to attach: the mail goes out with its text alone
    dlg.m_strAttachments = gone;
    QTest::mouseClick(dlg.SendButton(), Qt::LeftButton);
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("|"));
    EXPECT_EQ(dlg.m_bFirstExists, 0);
    ASSERT_EQ(server->messages().size(), 1);

    const QList<QVariantList> filed = queueRows();
    ASSERT_EQ(filed.size(), 4);
    EXPECT_EQ(filed[3][8].toString(), home->path("VoiceMail/00000050_003.wav")) << qPrintable(filed[3][8].toString());
    EXPECT_FALSE(QFile::exists(home->path("VoiceMail/00000050_003.wav")));
}

// Without any attachment the sent message gets a row of its own; a row with an empty file name
// stays as it was.
TEST_F(SendMailDlgTest, WithoutAttachmentsANewRowIsFiled)
{
    auto server = startServer();
    exec("INSERT INTO VStampMail (fReplyID, fto, fattatchfile, fresult) VALUES (0, 'keep@example.com', '', 0)");
    CSendMailDlg dlg;
    dlg.m_strTo = "to@example.com";
    dlg.m_strSubject = "text only";
    dlg.OnInitDialog();
    QTest::mouseClick(dlg.SendButton(), Qt::LeftButton);
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("|"));
    ASSERT_EQ(server->messages().size(), 1);
    const QList<QVariantList> filed = queueRows();
    ASSERT_EQ(filed.size(), 2);
    EXPECT_EQ(filed[0][2].toString(), "keep@example.com");
    EXPECT_EQ(filed[0][10].toInt(), 0);
    EXPECT_EQ(filed[1][2].toString(), "to@example.com");
    EXPECT_EQ(filed[1][8].toString(), "");
    EXPECT_EQ(filed[1][10].toInt(), 1);
    EXPECT_EQ(filed[1][1].toInt(), filed[1][0].toInt());
}

TEST(SendMailNamesTest, NextCopyName)
{
    const struct {
        QString source, copy;
    } cases[] = {
        {"/v/00000042.wav", "/v/00000042_001.wav"},
        {"/v/00000042_002.wav", "/v/00000042_003.wav"},
        {"/v/00000042_009.wav", "/v/00000042_010.wav"},
        {"/v/00000042_abc.wav", "/v/00000042_abc_001.wav"},
        {"/v/00000042_12.wav", "/v/00000042_12_001.wav"},
        {"/v_01/0000.wav", "/v_01/0000_001.wav"},   // an underscore of the folder counts for nothing
        {"/v/00000042", "/v/00000042_001.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSendMailDlg::NextCopyName(c.source), c.copy) << qPrintable(c.source);
}

// The hand-off starts the mail program with the texts and the file; what it cannot do is FALSE.
class MailClientHandOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_args = m_dir.filePath("args.txt");
        m_program = m_dir.filePath("fake-mail");
        velmora::test::writeFile(m_program, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\nexit 0\n").arg(m_args).toUtf8());
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        vl::mail::SetMailClientCommand(m_program);
    }
    void TearDown() override { vl::mail::SetMailClientCommand(QString()); }
    QStringList passed() const
    {
        return QString::fromUtf8(velmora::test::readFile(m_args)).split('\n', Qt::SkipEmptyParts);
    }
    QTemporaryDir m_dir;
    QString m_args, m_program;
    QWidget m_window;
};

TEST_F(MailClientHandOffTest, PassesSubjectNoteAndFile)
{
    const QString file = m_dir.filePath("00000042.wav");
    velmora::test::writeFile(file, "RIFF");
    const QString longNote = QString(300, QLatin1Char('n'));
    ASSERT_TRUE(SendViaMailClient(&m_window, file, QStringLiteral("보이스메일"), longNote));
    EXPECT_EQ(passed(), (QStringList{"--utf8", "--subject", QStringLiteral("보이스메일"), "--body", QString(259, 'n'), "--attach", file}));
}

TEST_F(MailClientHandOffTest, FailuresGiveFalse)
{
    const QString file = m_dir.filePath("00000042.wav");
    velmora::test::writeFile(file, "RIFF");
    EXPECT_FALSE(SendViaMailClient(&m_window, QString(), "s", "n"));
    EXPECT_FALSE(SendViaMailClient(nullptr, file, "s", "n"));
    EXPECT_FALSE(SendViaMailClient(&m_window, m_dir.filePath("missing.wav"), "s", "n"));
    EXPECT_FALSE(QFile::exists(m_args));
    vl::mail::SetMailClientCommand(m_dir.filePath("no-such-program"));
    EXPECT_FALSE(SendViaMailClient(&m_window, file, "s", "n"));
}
