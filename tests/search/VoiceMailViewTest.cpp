/*
 * Drives the voice-mail list of the search window, largely with mouse and key events, and checks
 * the list, the table, the recordings and the waiting count sent to the main window. The fixture
 * stores four messages and stands in for main window and player, keeping what they are told. The
 * first load lists the day's messages and only then marks contact numbers as read, so the table is
 * ahead of the list until the next search. Block size, language pack and mail server are global
 * and are set before the step that depends on them.
 */
#include "SearchFixture.h"
#include "search/SearchIds.h"
#include "search/VoiceMailView.h"
#include "core/MainWindowLink.h"
#include "data/MessageSets.h"
#include "messaging/SendMailDlg.h"
#include "platform/strings/StringTable.h"

#include <QCheckBox>
#include <QDateEdit>

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

namespace {
// The main window as the voice-mail view sees it: only the waiting count matters here.
class CountingMainWindow : public IMainWindow {
public:
    void SetPhoneText(const QString&) override {}
    QString GetPhoneText() const override { return {}; }
    void SetModeText(const QString&) override {}
    void SetMessageCount(int count) override { counts << count; }
    void OnCallerID(const QString&, const QString&, const QString&) override {}
    void PostCommand(UINT) override {}
    void SendCommand(UINT) override {}
    void PostWindowMessage(UINT, WPARAM, LPARAM) override {}
    void SetTimer(UINT, UINT) override {}
    void KillTimer(UINT) override {}
    QList<int> counts;
};
}   // namespace

class VoiceMailTest : public SearchTest {
protected:
    // Message 1 is an unheard voice message, 2 a contact number without a file, 3 a voice message
    // of the day before, and 4 one whose NotifiedTel of 101 shows as an error. Message 2 lists as
    // unread with 0 and 3 in the notification columns, and as read with 3 and 3.
    void SetUp() override
    {
        SearchTest::SetUp();
        theApp.m_strVoiceMailPath = home->path("VoiceMail");
        QDir().mkpath(theApp.GetVoiceMailPath());
        // id, voice, start, length, file, compressed, notified by telephone, by e-mail, number
        exec("INSERT INTO VmsInfo (CallInfoID, fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize,"
             " fCompressed, NotifiedTel, NotifiedEmail, DialNumber) VALUES "
             "(1, 1, '20260105', '103015', 75, 'v1.wav', 10, 0, 0, 0, '0212345678'),"
             "(2, 0, '20260105', '110000', 0, '', 0, 1, 0, 3, '01099998888'),"
             "(3, 1, '20260104', '090000', 3725, 'v3.wav', 10, 99, 0, 3, '0311112222'),"
             "(4, 1, '20260105', '120000', 5, 'v4.wav', 10, 1, 101, 0, '0519990000')");
        for (const char* name : {"v1.wav", "v3.wav", "v4.wav"})
            velmora::test::writeFile(theApp.GetVoiceMailPath() + "/" + name, "RIFF");
        g_env.m_pBackMainWnd = &mainWindow;
        CVoiceMailView::SetPlayerRunner([this](QWidget*) { played << theApp.m_strPlayFile.get(); });
    }
    // The main window pointer stays set through the base TearDown, so code running there can still
    // report to it. It is cleared before the fixture, which owns mainWindow, is destroyed.
    void TearDown() override
    {
        CVoiceMailView::SetPlayerRunner({});
        SearchTest::TearDown();
        g_env.m_pBackMainWnd = nullptr;
    }

    CVoiceMailView* openVoiceMail()
    {
        if (!open())
            return nullptr;
        bar()->m_cbCategory->setCurrentIndex(2);
        auto* v = static_cast<CVoiceMailView*>(frame()->m_pVoiceMailView);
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
    // Selects with a real click, so the row has to be inside the viewport; one further down needs
    // scrollTo first. The mark may follow the click later, hence the wait.
    void selectRow(CVoiceMailView* v, int row)
    {
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(row, 0)).center());
        velmora::test::PumpUntil([&] { return v->m_nSelMark == row; }, 5000);
    }

    CountingMainWindow mainWindow;
    QStringList played;
};

TEST_F(VoiceMailTest, FirstLoadListsTodaysMailAndMarksContactNumbersRead)
{
    CVoiceMailView* v = openVoiceMail();
    ASSERT_TRUE(v);
    // Highest id first; message 3 is left out because it arrived on the 4th.
    EXPECT_EQ(column(v, CVoiceMailView::kId), (QStringList{"4", "2", "1"}));
    EXPECT_EQ(column(v, CVoiceMailView::kState), (QStringList{"에러", "안 읽었슴", "안 읽었슴"}));
    EXPECT_EQ(column(v, CVoiceMailView::kVoice), (QStringList{"Yes", "No", "Yes"}));
    // Date 20260105 and time 103015 become this text with two leading spaces, and 75 seconds
    // become 0:01:15.
    EXPECT_EQ(v->ItemText(2, CVoiceMailView::kReceived), "  01/05/2026  10:30:15");
    EXPECT_EQ(v->ItemText(2, CVoiceMailView::kLength), "0:01:15");
    EXPECT_EQ(v->Model().Image(0), 1);
    EXPECT_EQ(v->Model().Image(2), 0);

    // The table already holds 3 and 3 while the list above still says unread, because its rows
    // were read before the marking. The search below picks up the change.
    EXPECT_EQ(rows("SELECT NotifiedTel, NotifiedEmail FROM VmsInfo WHERE CallInfoID = 2"),
              (QList<QVariantList>{{3, 3}}));
    ASSERT_FALSE(mainWindow.counts.isEmpty());
    v->Search();
    EXPECT_EQ(column(v, CVoiceMailView::kState), (QStringList{"에러", "읽었슴", "안 읽었슴"}));

    // Choosing the category again keeps the view and its list.
    bar()->m_cbCategory->setCurrentIndex(0);
    bar()->m_cbCategory->setCurrentIndex(2);
    EXPECT_EQ(frame()->m_pVoiceMailView, v);
    EXPECT_EQ(v->RowCount(), 3);
}

// WHEN the list is read in another language THEN its voice column and its heading speak it too.
TEST_F(VoiceMailTest, VoiceColumnSpeaksTheLanguage)
{
    ASSERT_TRUE(vl::strings::LoadLanguagePack(QStringLiteral(VELMORA_SOURCE_DIR "/resources/strings"), "RcBra"));
    // The pack is global; the guard unloads it even when a later ASSERT leaves the test early.
    const auto unload = qScopeGuard([] { vl::strings::UnloadLanguagePack(); });
    CVoiceMailView* v = openVoiceMail();
    ASSERT_TRUE(v);
    EXPECT_EQ(column(v, CVoiceMailView::kVoice), (QStringList{"Sim", "Não", "Sim"}));
    EXPECT_EQ(v->model()->headerData(CVoiceMailView::kVoice, Qt::Horizontal).toString(), "Voz");
}

TEST_F(VoiceMailTest, CriteriaFindTheirRows)
{
    CVoiceMailView* v = openVoiceMail();
    ASSERT_TRUE(v);
    struct Case {
        const char* what;
        int criterion, kind;
        bool period;
        QStringList ids;
    };
    // kind picks the button in the message-kind panel, 0 for voice messages and 1 for contact
    // numbers. The period covers the 4th alone and so leaves only message 3 of the three voice
    // messages.
    const Case cases[] = {
        {"two days", 0, 0, false, {"4", "3", "2", "1"}},
        {"voice messages", 1, 0, false, {"4", "3", "1"}},
        {"contact numbers", 1, 1, false, {"2"}},
        {"voice messages of the period", 1, 0, true, {"3"}},
    };
    for (const Case& c : cases) {
        bar()->m_pDatePanel->m_pFrom->setDate(QDate(2026, 1, 4));
        bar()->m_cbVoice->setCurrentIndex(c.criterion);
        bar()->m_pMsgKindPanel->m_buttons[c.kind]->setChecked(true);
        bar()->m_chkPeriod->setChecked(c.period);
        bar()->m_dpFrom->setDate(QDate(2026, 1, 4));
        bar()->m_dpTo->setDate(QDate(2026, 1, 4));
        v->Search();
        EXPECT_EQ(column(v, CVoiceMailView::kId), c.ids) << c.what;
    }
}

TEST_F(VoiceMailTest, PlayingMarksTheMessageHeardAndLowersTheCount)
{
    CVoiceMailView* v = openVoiceMail();
    ASSERT_TRUE(v);
    selectRow(v, 1);   // a contact number: a double click does nothing
    EXPECT_FALSE(v->SelectedIsVoice());
    // Mail commands depend on the kind of row: kMail is off here, and kMailClient is on for the
    // voice message below.
    EXPECT_FALSE(frame()->IsCommandEnabled(search_ids::kMail));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(1, 0)).center());
    EXPECT_TRUE(played.isEmpty());

    selectRow(v, 2);
    EXPECT_TRUE(v->SelectedIsVoice());
    EXPECT_TRUE(frame()->IsCommandEnabled(search_ids::kMailClient));
    mainWindow.counts.clear();
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(2, 0)).center());
    ASSERT_EQ(played, QStringList{theApp.GetVoiceMailPath() + "/v1.wav"});
    EXPECT_EQ(rows("SELECT NotifiedTel, NotifiedEmail FROM VmsInfo WHERE CallInfoID = 1"),
              (QList<QVariantList>{{3, 3}}));
    ASSERT_FALSE(mainWindow.counts.isEmpty());
    // A fresh set counts the waiting messages after the marking, so the expected value follows the
    // data, not a fixed number.
    CVMSInfoSet pending;
    EXPECT_EQ(mainWindow.counts.last(), pending.CountPending());
    EXPECT_EQ(v->ItemText(2, CVoiceMailView::kState), "안 읽었슴") << "until the next search";
}

TEST_F(VoiceMailTest, DeletingRemovesRowsFilesAndUpdatesTheCount)
{
    CVoiceMailView* v = openVoiceMail();
    ASSERT_TRUE(v);
    messages.clear();
    v->clearSelection();
    v->DeleteSelected();
    EXPECT_EQ(messages, QStringList{"선택된 자료가 없습니다."});

    SetMessageBoxHandler([this](const QString& text, UINT) {
        messages << text;
        return IDCANCEL;
    });
    selectRow(v, 2);
    messages.clear();
    v->DeleteSelected();
    // The question puts one space after the bracket, and the received text brings two of its own,
    // which makes three.
    EXPECT_EQ(messages, QStringList{"[   01/05/2026  10:30:15 ]을 삭제하시겠습니까?"});
    EXPECT_EQ(v->RowCount(), 3) << "cancelled";

    SetMessageBoxHandler([this](const QString& text, UINT) {
        messages << text;
        return IDOK;
    });
    addToSelection(v, 0);
    exec("DELETE FROM VmsInfo WHERE CallInfoID = 4");   // gone meanwhile: its list row stays
    mainWindow.counts.clear();
    v->DeleteSelected();
    // Message 4 was no longer in the table, so its row stays, but that does not keep message 1
    // from being deleted.
    EXPECT_EQ(column(v, CVoiceMailView::kId), (QStringList{"4", "2"}));
    EXPECT_TRUE(rows("SELECT * FROM VmsInfo WHERE CallInfoID = 1").isEmpty());
    EXPECT_FALSE(QFile::exists(theApp.GetVoiceMailPath() + "/v1.wav"));
    // One report for the whole deletion, not one for each row. It is 0 because message 2 was
    // marked on loading and message 3, with 0 and 3, does not count as waiting.
    EXPECT_EQ(mainWindow.counts, QList<int>{0}) << "the last waiting message was deleted";
}

// WHEN the user moves through the list with the arrow keys THEN the row reached is the one the
// operations act on, with its kind; the Delete key deletes the selected rows after asking.
TEST_F(VoiceMailTest, KeysChooseTheRowAndDeleteDeletesIt)
{
    CVoiceMailView* v = openVoiceMail();
    ASSERT_TRUE(v);
    selectRow(v, 0);
    EXPECT_TRUE(v->SelectedIsVoice());
    QTest::keyClick(v, Qt::Key_Down);
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return v->m_nSelMark == 1; }, 5000));
    EXPECT_FALSE(v->SelectedIsVoice()) << "a contact number";
    messages.clear();
    QTest::keyClick(v, Qt::Key_Delete);
    EXPECT_EQ(messages.value(0), "[   01/05/2026  11:00:00 ]을 삭제하시겠습니까?");
    EXPECT_EQ(column(v, CVoiceMailView::kId), (QStringList{"4", "1"}));
    EXPECT_TRUE(rows("SELECT * FROM VmsInfo WHERE CallInfoID = 2").isEmpty());
}

TEST_F(VoiceMailTest, MailNeedsAMailServerFirst)
{
    CVoiceMailView* v = openVoiceMail();
    ASSERT_TRUE(v);
    // With neither a server nor a selection the server message appears, so that check comes before
    // the one for a selection.
    g_env.m_mail.SMTPAddr = QString();
    messages.clear();
    v->clearSelection();
    v->MailSelected();
    EXPECT_EQ(messages, QStringList{"[환경설정]에서 메일보내기서버 항목이 비어 있습니다!"});
    g_env.m_mail.SMTPAddr = QStringLiteral("smtp.example.com");
    messages.clear();
    v->MailSelected();
    EXPECT_EQ(messages, QStringList{"선택된 자료가 없습니다."});

    QStringList opened;
    CSearchView::SetModalRunner([&](QWidget& dialog) {
        auto* mail = qobject_cast<CSendMailDlg*>(&dialog);
        if (mail)
            opened << mail->m_strAttachments + "|" + QString::number(mail->m_nCompressed) + "|" + mail->m_strTo;
        return IDCANCEL;
    });
    selectRow(v, 0);
    v->MailSelected();
    CSearchView::SetModalRunner({});
    // The 1 is the compression of message 4. Its telephone number is not used as recipient, so the
    // last field is empty.
    EXPECT_EQ(opened, QStringList{theApp.GetVoiceMailPath() + "/v4.wav|1|"});
    g_env.m_mail.SMTPAddr = QString();
}

// WHEN the first load lists the messages a few at a time THEN the list is that of a full read,
// every contact number still shows as unheard (the marking waits until all are listed, then
// marks them), and playing or deleting a row past the first block acts on exactly that row.
TEST_F(VoiceMailTest, FirstLoadInBlocksListsThenMarksAndActionsReachLaterRows)
{
    // Adds messages 10 to 21. Those with i divisible by 3, which are 10, 13, 16 and 19, are
    // contact numbers without a file. The start time is 13 and four padded digits: i = 7 gives
    // 130007.
    for (int i = 0; i < 12; ++i)
        exec("INSERT INTO VmsInfo (CallInfoID, fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize,"
             " fCompressed, NotifiedTel, NotifiedEmail, DialNumber) VALUES (?, ?, '20260105', ?, ?, ?, 10, ?, 0, 0, ?)",
             {10 + i, i % 3 ? 1 : 0, QString("13%1").arg(i, 4, 10, QLatin1Char('0')), 60 + i, i % 3 ? QString("w%1.wav").arg(i) : QString(),
              i % 2, QString("0%1").arg(31000000 + i)});
    // Set before the window opens, so that the very first load already runs in blocks of two.
    CSearchView::s_nFillBlockRows = 2;
    ASSERT_TRUE(open());
    bar()->m_cbCategory->setCurrentIndex(2);
    auto* v = static_cast<CVoiceMailView*>(frame()->m_pVoiceMailView);
    ASSERT_TRUE(v);
    // Both conditions count: IsFilling alone could be false before the first block has arrived.
    // openVoiceMail would not do here, as it stops waiting at the first row.
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return v->RowCount() > 0 && !v->IsFilling(); }, 10000));
    QStringList ids, states;
    // Gives 21 down to 10, then 4, 2 and 1. By now the contact numbers are marked in the table, so
    // the states are written out and not derived from it: message 4 shows the error, the others
    // unread.
    for (const auto& r : rows("SELECT CallInfoID, fVoice, NotifiedTel, NotifiedEmail FROM VmsInfo "
                              "WHERE StartDate >= '20260105' AND StartDate <= '20260105' ORDER BY CallInfoID DESC")) {
        ids << r[0].toString();
        states << (r[0].toInt() == 4 ? "에러" : "안 읽었슴");
    }
    EXPECT_EQ(column(v, CVoiceMailView::kId), ids);
    EXPECT_EQ(column(v, CVoiceMailView::kState), states) << "listed before the contact numbers were marked";
    EXPECT_TRUE(rows("SELECT 1 FROM VmsInfo WHERE fVoice = 0 AND (NotifiedTel <> 3 OR NotifiedEmail <> 3)").isEmpty());

    // Later searches, marked rows and all: in blocks as in one read.
    auto listed = [&] {
        QStringList out;
        for (int i = 0; i < v->RowCount(); ++i) {
            QStringList texts;
            for (int c = 0; c < CVoiceMailView::kColumnCount; ++c)
                texts << v->ItemText(i, c);
            out << texts.join('|');
        }
        return out;
    };
    // With 0 the list is complete when Search returns, so it is read without a wait.
    CSearchView::s_nFillBlockRows = 0;
    v->Search();
    const QStringList whole = listed();
    CSearchView::s_nFillBlockRows = 2;
    v->Search();
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return !v->IsFilling(); }, 10000));
    EXPECT_EQ(listed(), whole);

    // Row 9 lies in the fifth block of two. With this data it is message 12, a voice message with
    // the file w2.wav, so the loop ends at once; it would move on past a contact number.
    int row = 9;
    while (row < v->RowCount() && v->ItemText(row, CVoiceMailView::kIsVoice) != "1")
        ++row;
    ASSERT_LT(row, v->RowCount());
    const QString id = v->ItemText(row, CVoiceMailView::kId);
    v->scrollTo(v->model()->index(row, 0));
    selectRow(v, row);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(row, 0)).center());
    EXPECT_EQ(played, QStringList{theApp.GetVoiceMailPath() + "/" + v->ItemText(row, CVoiceMailView::kFile)});
    EXPECT_EQ(rows("SELECT NotifiedTel FROM VmsInfo WHERE CallInfoID = ?", {id.toInt()}), (QList<QVariantList>{{3}}));

    // The row played is still selected, so the deletion below needs no new click.
    QStringList left = column(v, CVoiceMailView::kId);
    left.removeAt(row);
    v->DeleteSelected();
    EXPECT_EQ(column(v, CVoiceMailView::kId), left);
    EXPECT_TRUE(rows("SELECT 1 FROM VmsInfo WHERE CallInfoID = ?", {id.toInt()}).isEmpty());
    // Four messages from the fixture and twelve added, less the one deleted; message 3 counts
    // although it is not listed.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM VmsInfo")[0][0].toInt(), 4 + 12 - 1);
}
