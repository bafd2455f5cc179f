// The operations on the rows of the call-recording list: delete, save, play, mail, mail client
// and dial, each on the real database and real files in the test's home.
#include "SearchFixture.h"
#include "core/ThreadMessages.h"
#include "mainwnd/DialWnd.h"
#include "messaging/SendMailDlg.h"
#include "platform/mail/MailClient.h"
#include "platform/msg/MessageThread.h"
#include "search/RecordActions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}   // namespace

// Today's rows, newest first: 6 (a file outside the recording folders), 2 and 1 (files inside).
class RecordActionsTest : public SearchTest {
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        theApp.m_strWavePath = home->path("Wave");
        theApp.m_strVoiceMailPath = home->path("VoiceMail");
        theApp.SetSelectedElements(QString());
        fileOf[1] = home->path("Wave/20260105/00000001.wav");
        fileOf[2] = home->path("Wave/20260105/00000002.wav");
        fileOf[6] = home->path("elsewhere/00000006.wav");
        for (int id : {1, 2, 6}) {
            writeFile(fileOf[id], "RIFF" + QByteArray::number(id));
            exec("UPDATE CallInfo SET WaveFile = ? WHERE CallInfoID = ?", {fileOf[id], id});
        }
        CVelmoraView::SetActions(&actions);
        CSearchView::SetPlayerRunner([this](QWidget*) { played << theApp.m_strPlayFile.get(); });
        ASSERT_TRUE(open());
        ASSERT_EQ(listedIds(), (QList<int>{6, 2, 1}));
        messages.clear();
    }
    void TearDown() override
    {
        CSearchView::SetPlayerRunner({});
        CSearchView::SetModalRunner({});
        vl::mail::SetMailClientCommand(QString());
        g_env.m_mail.SMTPAddr = QString();
        SearchTest::TearDown();
        CVelmoraView::SetActions(nullptr);
    }

    int rowOf(int id) const { return listedIds().indexOf(id); }
    // Clicks the row (copying it into the detail bar), then adds the other rows to the selection.
    void select(int id, const QList<int>& more = {})
    {
        CVelmoraView* v = view();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rowCentre(v, rowOf(id)));
        ASSERT_TRUE(velmora::test::PumpUntil([&] { return v->m_nSelMark == rowOf(id) && !v->m_strCode.isEmpty(); }, 5000));
        for (int other : more)
            addToSelection(v, rowOf(other));
    }
    bool callInfoExists(int id) { return !rows("SELECT 1 FROM CallInfo WHERE CallInfoID = ?", {id}).isEmpty(); }

    CRecordActions actions;
    QMap<int, QString> fileOf;
    QStringList played;
};

// WHEN an operation runs with no row selected THEN "선택된 자료가 없습니다." is shown and nothing else
// happens (the mail command with a mail server set).
TEST_F(RecordActionsTest, NothingSelectedShowsTheMessageAndDoesNothing)
{
    g_env.m_mail.SMTPAddr = QStringLiteral("smtp.example.com");
    int dialogs = 0;
    CSearchView::SetModalRunner([&](QWidget&) { ++dialogs; return IDCANCEL; });
    view()->clearSelection();
    const struct {
        const char* name;
        std::function<void(CVelmoraView*)> run;
    } ops[] = {
        {"delete", [](CVelmoraView* v) { v->DeleteSelected(); }},
        {"save", [](CVelmoraView* v) { v->SaveSelected(TRUE); }},
        {"play", [](CVelmoraView* v) { v->PlaySelected(); }},
        {"mail", [](CVelmoraView* v) { v->MailSelected(); }},
        {"mail client", [](CVelmoraView* v) { v->MailClientSelected(); }},
        {"dial", [](CVelmoraView* v) { v->DialSelected(); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.name);
        messages.clear();
        op.run(view());
        EXPECT_EQ(messages, QStringList{"선택된 자료가 없습니다."});
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_FALSE(actions.DialWindow()->IsWindow());
    EXPECT_EQ(listedIds(), (QList<int>{6, 2, 1}));
    for (int id : {1, 2, 6})
        EXPECT_TRUE(QFileInfo::exists(fileOf[id]));
}

// WHEN three rows are deleted after the confirmation naming the marked row THEN the two inside the
// recording folder go with their files and rows; the one whose file lies elsewhere is logged and
// left as it is, file, row and list row.
TEST_F(RecordActionsTest, DeleteRemovesFilesAndRowsInsideTheRecordingFolderOnly)
{
    select(2, {1, 6});
    view()->DeleteSelected();
    EXPECT_EQ(messages, QStringList{"[ 100%한국 ]님의 녹음기록을 삭제하시겠습니까?"});
    EXPECT_FALSE(QFileInfo::exists(fileOf[1]));
    EXPECT_FALSE(QFileInfo::exists(fileOf[2]));
    EXPECT_FALSE(callInfoExists(1));
    EXPECT_FALSE(callInfoExists(2));
    EXPECT_TRUE(QFileInfo::exists(fileOf[6]));
    EXPECT_TRUE(callInfoExists(6));
    EXPECT_EQ(listedIds(), QList<int>{6});
    EXPECT_TRUE(todaysLog().contains("outside the recording folders")) << todaysLog().toStdString();
    EXPECT_TRUE(view()->updatesEnabled());
    EXPECT_TRUE(theApp.m_cs.tryEnter());   // the lock was given back
    theApp.m_cs.leave();
}

// WHEN the confirmation is cancelled THEN nothing is deleted.
TEST_F(RecordActionsTest, DeleteCancelledKeepsEverything)
{
    SetMessageBoxHandler([this](const QString& text, UINT) { messages << text; return IDCANCEL; });
    select(1);
    view()->DeleteSelected();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(fileOf[1]));
    EXPECT_TRUE(callInfoExists(1));
    EXPECT_EQ(listedIds(), (QList<int>{6, 2, 1}));
}

// WHEN a row is played THEN the player gets its file; WHEN the file is gone THEN
// "해당경로에 파일이 존재하지 않습니다." is shown and the player does not open.
TEST_F(RecordActionsTest, PlayHandsTheFileToThePlayer)
{
    select(1);
    view()->PlaySelected();
    EXPECT_EQ(played, QStringList{fileOf[1]});
    EXPECT_TRUE(messages.isEmpty());

    QFile::remove(fileOf[1]);
    played.clear();
    view()->PlaySelected();
    EXPECT_TRUE(played.isEmpty());
    EXPECT_EQ(messages, QStringList{"해당경로에 파일이 존재하지 않습니다."});
}

// WHEN a row is sent by mail THEN the send-mail dialog opens with the notes, the customer's
// address and the recording; without a mail server the server message comes first.
TEST_F(RecordActionsTest, MailOpensTheSendDialogWithTheRecording)
{
    QStringList opened;
    CSearchView::SetModalRunner([&](QWidget& dialog) {
        if (auto* mail = qobject_cast<CSendMailDlg*>(&dialog))
            opened << mail->m_strAttachments + "|" + mail->m_strTo + "|" + mail->m_strCc + "|" + mail->m_strBody + "|" +
                    QString::number(mail->m_nCompressed);
        return IDCANCEL;
    });
    select(1);
    view()->MailSelected();
    EXPECT_EQ(messages, QStringList{"[환경설정]에서 메일보내기서버 항목이 비어 있습니다!"});
    EXPECT_TRUE(opened.isEmpty());

    g_env.m_mail.SMTPAddr = QStringLiteral("smtp.example.com");
    messages.clear();
    view()->MailSelected();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(opened, QStringList{fileOf[1] + "|hong@example.com;||첫 통화|0"});
}

// WHEN a row goes to the desktop's mail program THEN it gets the recording and the call's type,
// name, number and start.
TEST_F(RecordActionsTest, MailClientGetsTheRecordingAndTheCall)
{
    const QString script = home->path("mailer.sh"), out = home->path("mailer.out");
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + out.toUtf8() + "\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    vl::mail::SetMailClientCommand(script);
    select(1);
    view()->MailClientSelected();
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return QFileInfo::exists(out) && !readAll(out).isEmpty(); }, 20000));
    const QString args = QString::fromUtf8(readAll(out));
    EXPECT_TRUE(args.contains("--attach\n" + fileOf[1] + "\n")) << args.toStdString();
    EXPECT_TRUE(args.contains("수신\r\n홍길동\r\n021234567\r\n2026-01-05  09:30:00 ")) << args.toStdString();
}

// A call thread that keeps what it is sent, with the dial fields as they were at the post.
class DialRecorder {
public:
    DialRecorder()
    {
        thread.start([this](const vl::ThreadMessage& m) {
            QMutexLocker lock(&mutex);
            got << QStringLiteral("%1|%2|%3").arg(m.message).arg(g_env.m_line.strDialNumber.get(), g_env.m_line.strDialName.get());
        });
        theApp.m_nCallThreadId = thread.threadId();
    }
    ~DialRecorder() { theApp.m_nCallThreadId = 0; }
    QStringList seen()
    {
        QMutexLocker lock(&mutex);
        return got;
    }
    vl::MessageThread thread;
    QMutex mutex;
    QStringList got;
};

// WHEN a row is dialled THEN the dial window opens on the row's customer and numbers, and its dial
// button posts the chosen number with the name to the call thread.
TEST_F(RecordActionsTest, DialOpensTheDialWindowThatPostsTheNumber)
{
    DialRecorder calls;
    vl::Profile::user().WriteProfileInt("UI", "nPrefix", 0);
    vl::Profile::user().WriteProfileInt("UI", "nAreaCode", 0);
    g_env.m_line.nLineState = LINE_IDLE;
    select(1);
    view()->DialSelected();
    CDialWnd* wnd = actions.DialWindow();
    ASSERT_TRUE(wnd->IsWindow());
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->m_dlg.NameCombo()->currentText(), "홍길동");
    EXPECT_EQ(wnd->m_dlg.m_arrNumbers,
              (QStringList{"전화번호 021234567", "집전화 02-333-4444", "휴대전화 010-1111-2222"}));
    wnd->m_dlg.NumberCombo()->setCurrentIndex(wnd->m_dlg.NumberCombo()->findText("전화번호 021234567"));
    QTest::mouseClick(wnd->m_dlg.DialButton(), Qt::LeftButton);
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return !calls.seen().isEmpty(); }, 20000));
    EXPECT_EQ(calls.seen(), QStringList{QStringLiteral("%1|021234567|홍길동").arg(TM_CALL_DIAL)});
    wnd->DestroyWindow();
    g_env.m_line.nLineState = LINE_IDLE;
}

// WHEN the notes and the name of a row are changed and saved THEN the customer with the row's
// numbers is renamed, the recording gets the notes and the file the name the customer now gives.
TEST_F(RecordActionsTest, SaveStoresNotesAndNameAndRenamesTheFile)
{
    theApp.SetSelectedElements(QStringLiteral("UM"));
    select(1);
    detail()->m_pName->setEditText(QStringLiteral("김철수"));
    detail()->m_pNotes->setPlainText(QStringLiteral("새 메모"));
    view()->SaveSelected(TRUE);
    EXPECT_EQ(messages, QStringList{"[ 홍길동 ]님의 녹음기록을  저장하시겠습니까?"});
    const QString renamed = home->path("Wave/20260105/김철수_00000001.wav");
    EXPECT_TRUE(QFileInfo::exists(renamed));
    EXPECT_FALSE(QFileInfo::exists(fileOf[1]));
    EXPECT_EQ(rows("SELECT Name FROM Customer WHERE CustomerID = 11"), (QList<QVariantList>{{"김철수"}}));
    EXPECT_EQ(rows("SELECT Contents, WaveFile, CustomerID, fHaveSentToServer FROM CallInfo WHERE CallInfoID = 1"),
              (QList<QVariantList>{{"새 메모", renamed, 11, 0}}));
    const int row = rowOf(1);
    EXPECT_EQ(view()->ItemText(row, CVelmoraView::kName), "김철수");
    EXPECT_EQ(view()->ItemText(row, CVelmoraView::kFile), renamed);
    EXPECT_EQ(view()->ItemText(row, CVelmoraView::kNotes), "새 메모");
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return !view()->m_bReselect; }, 5000));
    EXPECT_EQ(detail()->m_strFileName, "김철수_00000001.wav");
}

// WHEN a row without a known customer is given a name THEN that customer is added and the
// recording linked to it; its file, outside the recording folders, keeps its name.
TEST_F(RecordActionsTest, SaveAddsAnUnknownCustomerAndLeavesAFileElsewhereAsItIs)
{
    theApp.SetSelectedElements(QStringLiteral("UM"));
    select(6);
    detail()->m_pName->setEditText(QStringLiteral("새고객"));
    view()->SaveSelected(FALSE);
    EXPECT_TRUE(messages.isEmpty());
    const QList<QVariantList> added = rows("SELECT CustomerID FROM Customer WHERE Name = ?", {"새고객"});
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(rows("SELECT CustomerID, WaveFile FROM CallInfo WHERE CallInfoID = 6"),
              (QList<QVariantList>{{added[0][0], fileOf[6]}}));
    EXPECT_TRUE(QFileInfo::exists(fileOf[6]));
    EXPECT_EQ(view()->ItemText(rowOf(6), CVelmoraView::kFile), fileOf[6]);
}
