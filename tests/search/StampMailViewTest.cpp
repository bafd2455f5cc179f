/*
 * Runs the stamp-mail list of the search window against five stored messages and checks what it
 * lists, finds, plays, mails and deletes. The fixture fills the table and the recordings on disk,
 * and hooks take the place of player and dialogs, so a test reads what would have been played or
 * opened. A search may fill the list in blocks while events are processed, which is why tests pump
 * events before they read a long list. Hooks, block size and mail settings are shared by the whole
 * program and outlast a test unless put back.
 */
#include "SearchFixture.h"
#include "search/SearchIds.h"
#include "search/StampMailView.h"
#include "messaging/SendMailDlg.h"
#include "messaging/VoiceMessageDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

class StampMailTest : public SearchTest {
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        queue = home->path("Queue");
        QDir().mkpath(queue);
        // t(5, 10) is 10:00 on 5 January 2026. Message 1 is sent on the 5th but recorded on the
        // 4th, message 4 is sent on the 3rd but recorded on the 5th, which lets the criteria test
        // tell the two dates apart.
        auto t = [](int day, int hour) { return QDateTime(QDate(2026, 1, day), QTime(hour, 0)); };
        const QString sql =
            "INSERT INTO VStampMail (ID, fReplyID, fto, fmailcc, ftitle, ftext, fattatchfile, fsendtime, fsendflag,"
            " fsendkind, frecordtime, CustomerID, fCompressed, fresult, fIsReply) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)";
        // id, reply to, to, cc, title, text, attachment, send time, flag, kind, recorded, compressed, result, reply
        exec(sql, {1, 0, "kim@example.com", "lee@example.com", "회의 안내", "본문", queue + "/a.wav;" + queue + "/note.txt", t(5, 10), 1, 0, t(4, 9), 0, 0, 0});
        exec(sql, {2, 0, "0212345678", "", "", "", queue + "/shared.wav", t(5, 11), 0, 1, t(5, 8), 1, 0, 0});
        // A typed null QVariant stores NULL as title, where message 2 stores an empty text; the
        // search for no title has to find both. Result 1 makes this the finished message.
        exec(sql, {3, 0, "0319998888", "", QVariant(QMetaType(QMetaType::QString)), "", queue + "/shared.wav", t(5, 12), 1, 1, t(5, 8), 99, 1, 0});
        exec(sql, {4, 0, "park@example.com", "kim@example.com", "견적", "", queue + "/e.wav", t(3, 9), 1, 0, t(5, 9), 1, 150, 0});
        // A reply shows no state, though its flag and result equal those of message 1, and the
        // scheduled criterion still finds it.
        exec(sql, {5, 0, "0212345678", "", "응답", "", queue + "/reply.wav", t(5, 13), 1, 1, t(5, 13), 1, 0, 1});
        for (const char* name : {"a.wav", "shared.wav", "e.wav", "reply.wav"})
            velmora::test::writeFile(queue + "/" + name, "RIFF");
        CSearchView::SetPlayerRunner([this](QWidget*) { played << theApp.m_strPlayFile.get(); });
    }
    // The hooks are static, while the lambdas in them refer to the fixture or to locals of a test.
    // Empty functions keep a later test from calling into objects that are gone.
    void TearDown() override
    {
        CSearchView::SetPlayerRunner({});
        CStampMailView::SetRowActions({}, {}, {});
        SearchTest::TearDown();
    }

    // Chooses the stamp-mail category and waits for the first row, not the last, so a test that
    // needs a long list complete has to wait until IsFilling ends. Returns null when the window
    // does not open, hence the ASSERT_TRUE in the callers.
    CStampMailView* openQueue()
    {
        if (!open())
            return nullptr;
        bar()->m_cbCategory->setCurrentIndex(1);
        auto* v = static_cast<CStampMailView*>(frame()->m_pQueueView);
        EXPECT_TRUE(v);
        if (v)
            velmora::test::PumpUntil([&] { return v->RowCount() > 0; }, 10000);
        return v;
    }
    static QStringList column(CSearchView* list, int col)
    {
        QStringList out;
        for (int i = 0; i < list->RowCount(); ++i)
            out << list->ItemText(i, col);
        return out;
    }
    // Replaces the selection, then marks the first given row as the current one for operations on
    // a single row. The list must not be empty, because first() needs an element.
    void select(CStampMailView* v, const QList<int>& rows)
    {
        v->clearSelection();
        for (int r : rows)
            addToSelection(v, r);
        markRow(v, rows.first());
    }

    QString queue;
    QStringList played;
};

TEST_F(StampMailTest, OpensOnTodaysQueueWithStatesAndImages)
{
    CStampMailView* v = openQueue();
    ASSERT_TRUE(v);
    EXPECT_EQ(column(v, CStampMailView::kId), (QStringList{"1", "2", "3", "5"}));
    // Flag 1 with result 0 is scheduled, flag 0 with result 0 is not scheduled, and result 1 is
    // done. Message 4 is missing because it was sent on the 3rd.
    EXPECT_EQ(column(v, CStampMailView::kResult), (QStringList{"대기(예약)", "대기(예약안됨)", "완료", ""}));
    EXPECT_EQ(v->ItemText(0, CStampMailView::kSendTime), "2026-01-05 10:00:00");
    QList<int> images;
    for (int i = 0; i < v->RowCount(); ++i)
        images << v->Model().Image(i);
    EXPECT_EQ(images, (QList<int>{0, 1, 4, 5}));
}

// WHEN a group message's recipient list is longer than a row read in blocks holds THEN the list
// keeps it whole, and the send-mail dialog gets every recipient.
TEST_F(StampMailTest, ALongRecipientListIsListedWhole)
{
    QStringList recipients;
    // In UTF-8 each recipient takes 18 bytes plus its digits, as the two Hangul syllables need
    // three bytes each. With 599 separators the text comes to 13089 bytes.
    for (int i = 0; i < 600; ++i)
        recipients << QString("고객%1@example.com").arg(i);
    const QString to = recipients.join(';');
    ASSERT_GT(to.toUtf8().size(), CSearchView::kColumnBytes);
    exec("UPDATE VStampMail SET fto = ?, fmailcc = ? WHERE ID = 1", {to, to});
    g_env.m_mail.SMTPAddr = QStringLiteral("smtp.example.com");
    CStampMailView* v = openQueue();
    ASSERT_TRUE(v);
    EXPECT_EQ(column(v, CStampMailView::kId), (QStringList{"1", "2", "3", "5"}));
    EXPECT_EQ(v->ItemText(0, CStampMailView::kTo), to);
    EXPECT_EQ(v->ItemText(0, CStampMailView::kMailCc), to);
    // A short column next to the long ones shows that reading those in full leaves the rest of the
    // row intact.
    EXPECT_EQ(v->ItemText(0, CStampMailView::kSendTime), "2026-01-05 10:00:00");
    QString mailedTo;
    // Runs in place of the modal dialog, whose fields are filled by then. It refers to the local
    // mailedTo, so it is removed before the test ends.
    CSearchView::SetModalRunner([&](QWidget& dlg) {
        if (auto* mail = qobject_cast<CSendMailDlg*>(&dlg))
            mailedTo = mail->m_strTo;
        return IDCANCEL;
    });
    select(v, {0});
    v->MailSelected();
    CSearchView::SetModalRunner({});
    g_env.m_mail.SMTPAddr = QString();
    EXPECT_EQ(mailedTo, to);
}

// A time stamp as each database gives it in text.
TEST(StoredTimeTest, ReadsTheFormsTheDatabasesGive)
{
    // Fractions of a second are dropped, so three digits and six digits both give 10:00:07, and a
    // bare date means midnight. Month 13, an empty text and a word give an invalid QDateTime,
    // which equals the default one.
    const QDateTime ten(QDate(2026, 1, 5), QTime(10, 0, 7));
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2026-01-05 10:00:07.000", ten},
        {"2026-01-05 10:00:07", ten},
        {"2026-01-05 10:00:07.123456", ten},
        {"2026-01-05T10:00:07", ten},
        {"2026-01-05", QDateTime(QDate(2026, 1, 5), QTime(0, 0))},
        {"2026-13-05 10:00:07", {}},
        {"", {}},
        {"soon", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStampMailView::StoredTime(c.text), c.expected) << c.text;
}

TEST_F(StampMailTest, CriteriaFindTheirRows)
{
    CStampMailView* v = openQueue();
    ASSERT_TRUE(v);
    struct Case {
        const char* what;
        int criterion;
        std::function<void(CSearchCondBar&)> fill;
        bool period;
        QStringList ids;
    };
    // The send date filters only criterion 0: the address search finds message 4 although it was
    // sent on the 3rd and the date panel says the 5th. The period compares the record time, so it
    // drops message 1, recorded on the 4th. In LIKE an unescaped _ matches any character, and k_m
    // would then find kim.
    const Case cases[] = {
        {"send time of three days", 0, [](CSearchCondBar& b) { b.m_pDatePanel->m_pFrom->setDate(QDate(2026, 1, 3)); }, false, {"1", "2", "3", "4", "5"}},
        {"period applies to the date too", 0, [](CSearchCondBar& b) { b.m_pDatePanel->m_pFrom->setDate(QDate(2026, 1, 3)); }, true, {"2", "3", "4", "5"}},
        {"address as recipient or copy", 1, [](CSearchCondBar& b) { b.m_pEmailPanel->m_pEdit->setText("kim@"); }, false, {"1", "4"}},
        {"address within the period", 1, [](CSearchCondBar& b) { b.m_pEmailPanel->m_pEdit->setText("kim@"); }, true, {"4"}},
        {"address with a wildcard taken literally", 1, [](CSearchCondBar& b) { b.m_pEmailPanel->m_pEdit->setText("k_m"); }, false, {}},
        {"title", 2, [](CSearchCondBar& b) { b.m_pTitlePanel->m_pEdit->setText("회의"); }, false, {"1"}},
        {"no title", 2, [](CSearchCondBar& b) { b.m_pTitlePanel->m_pEdit->setText(""); }, false, {"2", "3"}},
        {"waiting, scheduled", 3, [](CSearchCondBar& b) { b.m_pSendStatusPanel->m_buttons[0]->setChecked(true); }, false, {"1", "5"}},
        {"waiting, not scheduled", 3, [](CSearchCondBar& b) { b.m_pSendStatusPanel->m_buttons[1]->setChecked(true); }, false, {"2"}},
        {"done", 3, [](CSearchCondBar& b) { b.m_pSendStatusPanel->m_buttons[2]->setChecked(true); }, false, {"3"}},
        {"error", 3, [](CSearchCondBar& b) { b.m_pSendStatusPanel->m_buttons[3]->setChecked(true); }, false, {"4"}},
    };
    for (const Case& c : cases) {
        // Fields keep their values between cases; without this reset the 3rd set by the first two
        // would stay.
        bar()->m_pDatePanel->m_pFrom->setDate(QDate(2026, 1, 5));
        bar()->m_pDatePanel->m_pTo->setDate(QDate(2026, 1, 5));
        bar()->m_cbQueue->setCurrentIndex(c.criterion);
        c.fill(*bar());
        bar()->m_chkPeriod->setChecked(c.period);
        bar()->m_dpFrom->setDate(QDate(2026, 1, 5));
        bar()->m_dpTo->setDate(QDate(2026, 1, 5));
        messages.clear();
        v->Search();
        EXPECT_EQ(column(v, CStampMailView::kId), c.ids) << c.what;
        if (c.ids.isEmpty()) {
            EXPECT_EQ(messages, QStringList{"자료를 찾을 수 없습니다"}) << c.what;
        }
    }
}

TEST_F(StampMailTest, ASharedRecordingGoesWithTheLastMessageUsingIt)
{
    CStampMailView* v = openQueue();
    ASSERT_TRUE(v);
    select(v, {1});   // message 2 shares its recording with message 3
    v->DeleteSelected();
    EXPECT_EQ(messages.value(0), "[ 0212345678 ]을 삭제하시겠습니까?");
    EXPECT_EQ(column(v, CStampMailView::kId), (QStringList{"1", "3", "5"}));
    EXPECT_TRUE(rows("SELECT ID FROM VStampMail WHERE ID = 2").isEmpty());
    EXPECT_TRUE(QFile::exists(queue + "/shared.wav"));

    select(v, {1});
    v->DeleteSelected();
    EXPECT_EQ(column(v, CStampMailView::kId), (QStringList{"1", "5"}));
    EXPECT_FALSE(QFile::exists(queue + "/shared.wav"));

    // The rows have moved up and are now messages 1 and 5. The attachment text of message 1 joins
    // two paths with a semicolon, so a.wav stays, while reply.wav has no other user and goes.
    select(v, {0, 1});
    v->DeleteSelected();
    EXPECT_EQ(v->RowCount(), 0);
    EXPECT_TRUE(QFile::exists(queue + "/a.wav")) << "an e-mail's attachment list names no single file";
    EXPECT_FALSE(QFile::exists(queue + "/reply.wav"));
    EXPECT_TRUE(rows("SELECT ID FROM VStampMail WHERE ID IN (1, 5)").isEmpty());
}

TEST_F(StampMailTest, PlayDetailsMailAndDialActOnTheChosenRow)
{
    CStampMailView* v = openQueue();
    ASSERT_TRUE(v);
    messages.clear();
    v->clearSelection();
    v->PlaySelected();
    v->ShowDetails();
    EXPECT_EQ(messages, (QStringList{"선택된 자료가 없습니다.", "선택된 자료가 없습니다."}));

    QStringList details;
    // Distinct from -1, the mark without a selection, so the check also shows that the action ran
    // at all.
    int dialled = -2;
    CStampMailView::SetRowActions(
        [&](CStampMailView&, const QString& id, int mode) {
            details << id + "/" + QString::number(mode);
            return true;
        },
        {}, [&](CStampMailView& view) { dialled = view.m_nSelMark; });
    v->DialSelected();
    EXPECT_EQ(dialled, -1) << "the dial window opens without a selection too";

    select(v, {0});
    v->PlaySelected();
    EXPECT_EQ(played, QStringList{queue + "/a.wav"});
    select(v, {1});
    v->ShowDetails();
    EXPECT_EQ(details, QStringList{"2/2"});
    EXPECT_EQ(v->RowCount(), 4) << "searched again after the dialog";
}

TEST_F(StampMailTest, MailAndDetailsOpenTheirDialogsOnTheRow)
{
    CStampMailView* v = openQueue();
    ASSERT_TRUE(v);
    g_env.m_mail.SMTPAddr = QStringLiteral("smtp.example.com");
    QStringList opened;
    CSearchView::SetModalRunner([&](QWidget& dialog) {
        if (auto* mail = qobject_cast<CSendMailDlg*>(&dialog))
            opened << QStringList{mail->m_strTo, mail->m_strCc, mail->m_strSubject, mail->m_strBody,
                                  mail->m_strAttachments, QString::number(mail->m_nCompressed)}
                          .join("|");
        if (auto* message = qobject_cast<CVoiceMessageDlg*>(&dialog))
            opened << message->m_strRowId + "/" + QString::number(message->m_nOpenMode);
        return IDOK;
    });
    select(v, {0});
    v->MailSelected();
    select(v, {1});   // a telephone message: its recipient is a number, not an address
    v->MailSelected();
    v->ShowDetails();
    CSearchView::SetModalRunner({});
    g_env.m_mail.SMTPAddr = QString();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], "kim@example.com|lee@example.com|회의 안내|본문|" + queue + "/a.wav;" + queue + "/note.txt|0");
    // Recipient, copy, subject and body are empty before the attachment: the telephone number is
    // not taken over as recipient. The final 1 is the row's fCompressed.
    EXPECT_EQ(opened[1], "||||" + queue + "/shared.wav|1");
    EXPECT_EQ(opened[2], "2/2");
}

// WHEN the queue is listed a few rows at a time THEN, once all are there, the list is the one a
// full read gives (rows, texts, order), for a table of criteria; and the operations on rows chosen
// past the first block act on exactly those rows.
TEST_F(StampMailTest, BlocksListWhatAFullReadListsAndActionsReachLaterRows)
{
    const QString sql =
        "INSERT INTO VStampMail (ID, fReplyID, fto, fmailcc, ftitle, ftext, fattatchfile, fsendtime, fsendflag,"
        " fsendkind, frecordtime, CustomerID, fCompressed, fresult, fIsReply) VALUES (?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, 1, ?, ?, ?)";
    // The columns repeat at different intervals of i, so flag, kind, compression, result and title
    // meet in many combinations. For example, i = 3 gives message 13, a telephone message without
    // a title that replies to message 11. Hours run from 8 to 16, all on the 5th.
    for (int i = 0; i < 17; ++i) {
        const int id = 10 + i;
        const QDateTime at(QDate(2026, 1, 5), QTime(8 + i % 9, i));
        // Every fourth row replies to an earlier one, so the order by reply first is visible.
        exec(sql, {id, i % 4 == 3 ? id - 2 : 0, i % 2 ? QString("0%1").arg(21000000 + i) : QString("m%1@example.com").arg(i), "", i % 3 ? QString("제목 %1").arg(i) : QString(), queue + QString("/q%1.wav").arg(i), at, i % 3, i % 2, at, i % 5 == 0 ? 99 : i % 2, i % 4 == 1 ? 1 : 0, i % 4 == 3 ? 1 : 0});
    }
    CStampMailView* v = openQueue();
    ASSERT_TRUE(v);
    auto listed = [&] {
        QStringList out;
        for (int i = 0; i < v->RowCount(); ++i) {
            QStringList texts;
            for (int c = 0; c < CStampMailView::kColumnCount; ++c)
                texts << v->ItemText(i, c);
            out << texts.join('|') + '|' + QString::number(v->Model().Image(i));
        }
        return out;
    };
    const struct {
        const char* what;
        int criterion;
        std::function<void(CSearchCondBar&)> fill;
        // A condition written apart from the view's own query, expected to select the same rows.
        // For the address case fto is enough, because both rows with a copy address also have an
        // e-mail recipient.
        const char* where;
    } cases[] = {
        {"send time", 0, [](CSearchCondBar&) {}, "fsendtime >= '2026-01-05' AND fsendtime < '2026-01-06'"},
        {"no title", 2, [](CSearchCondBar& b) { b.m_pTitlePanel->m_pEdit->setText(""); }, "(ftitle IS NULL OR ftitle = '')"},
        {"typed address", 1, [](CSearchCondBar& b) { b.m_pEmailPanel->m_pEdit->setText("@example"); }, "fto LIKE '%@example%'"},
        {"waiting, scheduled", 3, [](CSearchCondBar& b) { b.m_pSendStatusPanel->m_buttons[0]->setChecked(true); },
         "fsendflag > 0 AND fresult = 0"},
    };
    bar()->m_pDatePanel->m_pFrom->setDate(QDate(2026, 1, 5));
    bar()->m_pDatePanel->m_pTo->setDate(QDate(2026, 1, 5));
    bar()->m_chkPeriod->setChecked(false);
    for (const auto& c : cases) {
        bar()->m_cbQueue->setCurrentIndex(c.criterion);
        c.fill(*bar());
        CSearchView::s_nFillBlockRows = 0;
        v->Search();
        ASSERT_TRUE(velmora::test::PumpUntil([&] { return !v->IsFilling(); }, 10000)) << c.what;
        const QStringList whole = listed();
        // The smallest case, no title, has 8 rows: messages 2 and 3 and the six with i divisible
        // by 3. A first block of 3 therefore finishes none of the cases, and the view must still
        // be filling right after Search.
        CSearchView::s_nFillBlockRows = 3;
        v->Search();
        EXPECT_TRUE(v->IsFilling()) << c.what;
        EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor, Qt::BusyCursor) << c.what;
        ASSERT_TRUE(velmora::test::PumpUntil([&] { return !v->IsFilling(); }, 10000)) << c.what;
        // Override cursors stack in Qt, so a null pointer shows that each one set for the fill was
        // taken back.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.what;
        EXPECT_EQ(listed(), whole) << c.what;
        // Replies to the highest ids come first: the send-time list starts with 25, 21, 17 and 13,
        // then 1, 2, 3, 5 and 10.
        QStringList ids;
        for (const auto& r : rows(QString("SELECT ID FROM VStampMail WHERE %1 ORDER BY fReplyID DESC, ID").arg(c.where)))
            ids << r[0].toString();
        EXPECT_EQ(column(v, CStampMailView::kId), ids) << c.what;
    }

    bar()->m_cbQueue->setCurrentIndex(0);
    v->Search();
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return !v->IsFilling(); }, 10000));
    const QStringList before = column(v, CStampMailView::kId);
    ASSERT_GT(before.size(), 12);
    QStringList details;
    CStampMailView::SetRowActions([&](CStampMailView&, const QString& id, int) { details << id; return false; }, {}, {});
    select(v, {10});
    v->ShowDetails();
    EXPECT_EQ(details, QStringList{before[10]});

    // E-mail rows only, so that no shared recording ends the walk.
    QList<int> chosen;
    // Visits rows 4, 7, 10 and 13, which hold messages 1, 5, 12 and 16. Message 5 is a telephone
    // message and is passed over, leaving rows 4, 10 and 13.
    for (int row = 4; row < before.size() && chosen.size() < 3; row += 3)
        if (v->ItemText(row, CStampMailView::kSendKind) == "0")
            chosen << row;
    ASSERT_EQ(chosen.size(), 3);
    QStringList gone, left = before;
    for (int row : chosen)
        gone << before[row], left.removeOne(before[row]);
    select(v, chosen);
    v->DeleteSelected();
    EXPECT_EQ(column(v, CStampMailView::kId), left);
    for (const QString& id : gone)
        EXPECT_TRUE(rows("SELECT 1 FROM VStampMail WHERE ID = ?", {id.toInt()}).isEmpty()) << id.toStdString();
    // Counts the whole table, including message 4, which the list of the 5th does not show.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM VStampMail")[0][0].toInt(), 5 + 17 - 3);
}
