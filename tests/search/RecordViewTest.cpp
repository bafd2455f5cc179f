#include "SearchFixture.h"
#include "search/RecordActions.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {
struct CriterionCase {
    const char* what;
    int criterion;
    std::function<void(CSearchCondBar&)> fill;
    QList<int> ids;   // the rows found, in the list's order
};
}   // namespace

// The period box is not ticked here, so criteria other than the date search all days; that is how
// recording 7 of 31 December turns up.
TEST_F(SearchTest, EachCriterionFindsItsRowsInTheDatabase)
{
    // The filler captures only the pointer, so the text has to outlive it, as the string literals
    // below do.
    auto name = [](const char* text) { return [text](CSearchCondBar& b) { b.m_pCustomerPanel->m_pCombo->setEditText(QString::fromUtf8(text)); }; };
    using Panel = CNumberRangeDlg* (*)(CSearchCondBar&);
    // Copies the panel function and both pointers, because the filler runs after range has
    // returned.
    auto range = [](Panel panel, const char* from, const char* to) {
        return [=](CSearchCondBar& b) {
            panel(b)->m_pFrom->setText(from);
            panel(b)->m_pTo->setText(to);
        };
    };
    // The written return type makes the lambda fit the Panel function pointer whatever the
    // member's own type is.
    const Panel hours = [](CSearchCondBar& b) -> CNumberRangeDlg* { return b.m_pHourPanel; };
    const Panel seconds = [](CSearchCondBar& b) -> CNumberRangeDlg* { return b.m_pSecondsPanel; };
    const Panel sizes = [](CSearchCondBar& b) -> CNumberRangeDlg* { return b.m_pSizePanel; };
    // Bounds are inclusive: 60 to 3600 seconds takes recording 1 with 60 and recording 2 with
    // 3600, and hours 9 to 10 take the call at 10:15 but not the one at 11:00. Importance entries
    // run downwards, index 0 for 5 and index 2 for 3. The phone text 02-12 3 loses hyphen and
    // blank and becomes 02123, the start of 021234567. An empty name finds recording 6, whose
    // customer 999 does not exist.
    const CriterionCase cases[] = {
        {"today", 0, [](CSearchCondBar&) {}, {6, 2, 1}},
        {"two days", 0, [](CSearchCondBar& b) { b.m_pDatePanel->m_pFrom->setDate(QDate(2026, 1, 4)); }, {6, 2, 1, 3}},
        {"korean name", 1, name("홍길동"), {1}},
        {"part of a name", 1, name("길"), {1}},
        {"percent taken literally", 1, name("100%"), {2}},
        {"underscore taken literally", 1, name("a_b"), {4}},
        {"brackets are any characters", 1, name("[Noname]"), {7}},
        {"empty name: no customer", 1, name(""), {6}},
        {"quote in a name", 1, name("O'Brien"), {}},
        {"hours 9 to 10", 2, range(hours, "9", "10"), {2, 1, 3, 7}},
        {"seconds 60 to 3600", 3, range(seconds, "60", "3600"), {2, 1, 3, 7}},
        {"importance 5", 4, [](CSearchCondBar& b) { b.m_pImportancePanel->m_pCombo->setCurrentIndex(0); }, {1}},
        {"importance 3", 4, [](CSearchCondBar& b) { b.m_pImportancePanel->m_pCombo->setCurrentIndex(2); }, {6, 2, 7}},
        {"phone with hyphens and blanks", 5, [](CSearchCondBar& b) { b.m_pPhonePanel->m_pEdit->setText("02-12 3"); }, {1}},
        {"phone prefix", 5, [](CSearchCondBar& b) { b.m_pPhonePanel->m_pEdit->setText("031"); }, {2, 3}},
        {"group with a blank", 6, [](CSearchCondBar& b) { b.m_pGroupPanel->m_pCombo->setEditText("영업 부"); }, {1}},
        {"empty group: no group", 6, [](CSearchCondBar& b) { b.m_pGroupPanel->m_pCombo->setEditText(""); }, {6, 3, 4, 5, 7}},
        {"size 500 to 2000", 7, range(sizes, "500", "2000"), {2, 1, 4}},
    };
    ASSERT_TRUE(open());
    for (const CriterionCase& c : cases) {
        // Panel values outlast a case ("two days" moves the start to the 4th), so both dates are
        // set again each time.
        bar()->m_pDatePanel->m_pFrom->setDate(QDate(2026, 1, 5));
        bar()->m_pDatePanel->m_pTo->setDate(QDate(2026, 1, 5));
        bar()->m_cbRecord->setCurrentIndex(c.criterion);
        c.fill(*bar());
        messages.clear();
        const BOOL found = view()->Search();
        EXPECT_EQ(listedIds(), c.ids) << c.what;
        EXPECT_EQ(bool(found), !c.ids.isEmpty()) << c.what;
        if (c.ids.isEmpty()) {
            EXPECT_EQ(messages, QStringList{"자료를 찾을 수 없습니다"}) << c.what;
        }
    }
    // The 031 comes from the last phone case; the group and size cases after it leave this panel
    // alone.
    EXPECT_EQ(bar()->m_pPhonePanel->m_strNumber, "031") << "the panel keeps the number without hyphens";
}

// Hours 9 to 10 alone would find 2, 1, 3 and 7; the period of 5 January drops 3 and 7, which lie
// on earlier days.
TEST_F(SearchTest, ThePeriodNarrowsEveryCriterionButTheDate)
{
    ASSERT_TRUE(open());
    bar()->m_cbRecord->setCurrentIndex(2);
    bar()->m_pHourPanel->m_pFrom->setText("9");
    bar()->m_pHourPanel->m_pTo->setText("10");
    bar()->m_chkPeriod->setChecked(true);
    bar()->m_dpFrom->setDate(QDate(2026, 1, 5));
    bar()->m_dpTo->setDate(QDate(2026, 1, 5));
    view()->Search();
    EXPECT_EQ(listedIds(), (QList<int>{2, 1}));

    // The period dates still stand on the 5th while the panel asks for the 4th, so finding
    // recording 3 proves that the panel decides.
    bar()->m_cbRecord->setCurrentIndex(0);   // the date criterion ignores the period
    bar()->m_pDatePanel->m_pFrom->setDate(QDate(2026, 1, 4));
    bar()->m_pDatePanel->m_pTo->setDate(QDate(2026, 1, 4));
    view()->Search();
    EXPECT_EQ(listedIds(), (QList<int>{3}));
}

TEST_F(SearchTest, NonNumericBoundsKeepTheValuesLastAccepted)
{
    ASSERT_TRUE(open());
    bar()->m_cbRecord->setCurrentIndex(3);
    bar()->m_pSecondsPanel->m_pFrom->setText("60");
    bar()->m_pSecondsPanel->m_pTo->setText("65");
    view()->Search();
    EXPECT_EQ(listedIds(), (QList<int>{1, 3, 7}));
    // The emptied bound leaves 65 in force: read as 0 it would find nothing, and as no limit it
    // would add recording 2 with 3600 seconds.
    bar()->m_pSecondsPanel->m_pTo->setText("");
    view()->Search();
    EXPECT_EQ(listedIds(), (QList<int>{1, 3, 7}));
    QTest::keyClicks(bar()->m_pSecondsPanel->m_pFrom, "x");
    EXPECT_EQ(bar()->m_pSecondsPanel->m_pFrom->text(), "60") << "digits only";
}

TEST_F(SearchTest, ListRowsShowTheirTextsImagesAndTotals)
{
    ASSERT_TRUE(open());
    bar()->m_cbRecord->setCurrentIndex(3);
    bar()->m_pSecondsPanel->m_pFrom->setText("0");
    bar()->m_pSecondsPanel->m_pTo->setText("3600");
    bar()->m_chkPeriod->setChecked(true);
    bar()->m_dpFrom->setDate(QDate(2026, 1, 4));
    bar()->m_dpTo->setDate(QDate(2026, 1, 5));
    view()->Search();
    ASSERT_EQ(listedIds(), (QList<int>{6, 2, 1, 3}));

    EXPECT_EQ(detail()->m_pCount->text(), "4");
    EXPECT_EQ(detail()->m_pTime->text(), "1:02:10");   // 5 + 3600 + 60 + 65 seconds
    EXPECT_EQ(detail()->m_pSize->text(), "6100");

    auto text = [&](int column) { return view()->ItemText(1, column); };
    EXPECT_EQ(text(CVelmoraView::kType), "발신");
    EXPECT_EQ(text(CVelmoraView::kName), "100%한국");
    EXPECT_EQ(text(CVelmoraView::kStartDate), "2026-01-05 ");
    EXPECT_EQ(text(CVelmoraView::kStartTime), "10:15:00 ");
    EXPECT_EQ(text(CVelmoraView::kEndTime), "11:15:00 ");
    EXPECT_EQ(text(CVelmoraView::kDuration), "1:00:00");
    EXPECT_EQ(text(CVelmoraView::kGroup), "총무부");
    EXPECT_EQ(text(CVelmoraView::kPriority), "3");
    EXPECT_TRUE(view()->isColumnHidden(CVelmoraView::kFile));
    EXPECT_FALSE(view()->isColumnHidden(CVelmoraView::kJuminId));

    // compressed/sent -> image: 1/0 -> 1, 1/1 -> 2, 0/0 -> 0, 1/2 -> 3
    const QList<int> images = {1, 2, 0, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view()->Model().Image(i), images[i]) << i;
    EXPECT_EQ(CVelmoraView::RowImage(99, 5), 4);
    EXPECT_EQ(CVelmoraView::RowImage(2, 0), 1);
}

// Needs no window: the functions are static, and DateText follows the language in theApp, which
// SetUp sets to 18 again for the next test.
TEST_F(SearchTest, OtherLanguagesShowTheMonthFirst)
{
    theApp.m_nLanguage = 9;
    EXPECT_EQ(CVelmoraView::DateText("20240501"), "05-01 2024-");
    theApp.m_nLanguage = 18;
    EXPECT_EQ(CVelmoraView::DateText("20240501"), "2024-05-01 ");
    // 3725 is 3600 + 2 * 60 + 5. Hours are not carried into days, so 100 hours keep three digits.
    EXPECT_EQ(CVelmoraView::LengthText(3725), "1:02:05");
    EXPECT_EQ(CVelmoraView::LengthText(100 * 3600), "100:00:00");
}

TEST_F(SearchTest, AClickedRowFillsTheDetailBarUntilTheNextSearch)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(detail()->m_pName->currentText(), "") << "empty after a search";
    ASSERT_EQ(view()->ItemText(2, CVelmoraView::kCode), "1");   // recording 1
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCentre(view(), 2));
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return !detail()->m_pName->currentText().isEmpty(); }, 5000));

    EXPECT_EQ(view()->m_nSelMark, 2);
    EXPECT_EQ(view()->m_strCode, "1");
    EXPECT_EQ(detail()->m_pName->currentText(), "홍길동");
    EXPECT_EQ(detail()->m_pPhone->text(), "021234567");
    EXPECT_EQ(detail()->m_pMobile->text(), "010-1111-2222");
    EXPECT_EQ(detail()->m_pHomePhone->text(), "02-333-4444");
    EXPECT_EQ(detail()->m_pEmail->text(), "hong@example.com");
    EXPECT_EQ(detail()->m_pAddress->text(), "서울시 중구");
    EXPECT_EQ(detail()->m_pFileName->text(), "a.wav");
    EXPECT_EQ(detail()->m_strFolder, "/rec/20260105/");
    EXPECT_EQ(detail()->m_pNotes->toPlainText(), "첫 통화");
    EXPECT_EQ(detail()->m_pCount->text(), "3");

    view()->Search();
    EXPECT_EQ(detail()->m_pName->currentText(), "");
    EXPECT_EQ(detail()->m_pFileName->text(), "");
    EXPECT_EQ(detail()->m_pCount->text(), "3");
}

// WHEN the user moves to another row with the arrow keys THEN the detail bar shows that row.
TEST_F(SearchTest, AnArrowKeyFillsTheDetailBarWithTheRowReached)
{
    ASSERT_TRUE(open());
    view()->setCurrentIndex(view()->model()->index(0, 0));
    QTest::keyClick(view(), Qt::Key_Down);
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return view()->m_nSelMark == 1; }, 5000));
    EXPECT_EQ(view()->m_strCode, "2");
    EXPECT_EQ(detail()->m_pName->currentText(), "100%한국");
}

TEST_F(SearchTest, DetailBarLimitsTypingButKeepsLongerStoredTexts)
{
    ASSERT_TRUE(open());
    const QString longNotes(300, QChar(u'가'));
    detail()->m_strNotes = longNotes;
    detail()->m_strName = QString(60, 'n');
    // FALSE writes the members into the controls and TRUE reads them back; texts above the typing
    // limits must survive this uncut.
    detail()->UpdateData(FALSE);
    detail()->UpdateData(TRUE);
    EXPECT_EQ(detail()->m_strNotes, longNotes);
    EXPECT_EQ(detail()->m_strName.size(), 60);

    // One below the limit of 200, so only one of the three typed characters fits. The name starts
    // empty, and 5 of its 45 keys are refused at 40.
    detail()->m_strNotes = QString(199, 'x');
    detail()->m_strName.clear();
    detail()->UpdateData(FALSE);
    detail()->m_pNotes->moveCursor(QTextCursor::End);
    QTest::keyClicks(detail()->m_pNotes, "abc");
    EXPECT_EQ(detail()->m_pNotes->toPlainText().size(), 200);
    QTest::keyClicks(detail()->m_pName->lineEdit(), QString(45, 'k'));
    EXPECT_EQ(detail()->m_pName->currentText().size(), 40);
}

// WHEN a customer belongs to two groups THEN its recording is one row of the list and of the
// totals, and the group criterion finds it through either group.
TEST_F(SearchTest, ARecordingOfACustomerInTwoGroupsIsOneRow)
{
    exec("INSERT INTO GroupInfo (GroupID, CustomerID) VALUES (2, 11)");
    ASSERT_TRUE(open());
    EXPECT_EQ(listedIds(), (QList<int>{6, 2, 1}));
    EXPECT_EQ(detail()->m_pCount->text(), "3");
    EXPECT_EQ(detail()->m_pTime->text(), "1:01:05");   // 5 + 3600 + 60 seconds
    EXPECT_EQ(detail()->m_pSize->text(), "3100");
    const struct {
        const char* group;
        QList<int> ids;
    } cases[] = {{"총무부", {2, 1}}, {"영업부", {1}}};
    bar()->m_cbRecord->setCurrentIndex(6);
    for (const auto& c : cases) {
        bar()->m_pGroupPanel->m_pCombo->setEditText(QString::fromUtf8(c.group));
        view()->Search();
        EXPECT_EQ(listedIds(), c.ids) << c.group;
        EXPECT_EQ(detail()->m_pCount->text(), QString::number(c.ids.size())) << c.group;
    }
}

// WHEN the rows are listed a few at a time THEN, once all are there, they are the rows and the
// order of one full read of the same condition, for a table of criteria (typed text too, read a
// block first and then the rest, with a recording listed through two groups of its customer);
// rows selected in different blocks are deleted, and exactly those.
TEST_F(SearchTest, BlocksListTheRowsOfAFullReadAndSelectionsSpanThem)
{
    for (int i = 0; i < 23; ++i)
        exec("INSERT INTO CallInfo (CallInfoID, CustomerID, StartDate, StartTime, EndDate, EndTime, Duration, WaveFileSize, Priority)"
             " VALUES (?, ?, '20260105', ?, '20260105', '235959', ?, 10, 3)",
             {100 + i, 11 + i % 3, QStringLiteral("%1").arg(80000 + (i * 7) % 5 * 100, 6, 10, QLatin1Char('0')), i});
    exec("INSERT INTO GroupInfo (GroupID, CustomerID) VALUES (2, 11)");
    CVelmoraView::s_nFillBlockRows = 3;
    ASSERT_TRUE(open());
    const struct {
        const char* what;
        int criterion;
        std::function<void(CSearchCondBar&)> fill;
        const char* where;
    } cases[] = {
        {"today", 0, [](CSearchCondBar&) {}, "StartDate >= '20260105' AND EndDate <= '20260105'"},
        {"importance 3", 4, [](CSearchCondBar& b) { b.m_pImportancePanel->m_pCombo->setCurrentIndex(2); }, "Priority = 3"},
        {"group", 6, [](CSearchCondBar& b) { b.m_pGroupPanel->m_pCombo->setEditText("총무부"); },
         "CustomerID IN (SELECT CustomerID FROM GroupInfo WHERE GroupID = 2)"},
        {"customer in two groups", 1, [](CSearchCondBar& b) { b.m_pCustomerPanel->m_pCombo->setEditText("홍길"); },
         "CustomerID = 11"},
    };
    for (const auto& c : cases) {
        bar()->m_cbRecord->setCurrentIndex(c.criterion);
        c.fill(*bar());
        view()->Search();
        EXPECT_TRUE(view()->IsFilling()) << c.what;
        ASSERT_TRUE(velmora::test::PumpUntil([&] { return !view()->IsFilling(); }, 10000)) << c.what;
        QList<int> full;
        for (const auto& r : rows(QStringLiteral("SELECT CallInfoID FROM CallInfo WHERE %1 "
                                                 "ORDER BY StartDate DESC, StartTime DESC, CallInfoID DESC")
                                      .arg(QString::fromUtf8(c.where))))
            full << r[0].toInt();
        EXPECT_EQ(listedIds(), full) << c.what;
        EXPECT_EQ(detail()->m_pCount->text(), QString::number(full.size())) << c.what;
        const auto sums = rows(QStringLiteral("SELECT SUM(Duration), SUM(WaveFileSize) FROM CallInfo WHERE %1").arg(QString::fromUtf8(c.where)));
        EXPECT_EQ(detail()->m_pTime->text(), CSearchView::LengthText(sums[0][0].toLongLong())) << c.what;
        EXPECT_EQ(detail()->m_pSize->text(), sums[0][1].toString()) << c.what;
    }

    bar()->m_cbRecord->setCurrentIndex(0);
    view()->Search();
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return !view()->IsFilling(); }, 10000));
    const QList<int> before = listedIds();
    ASSERT_GT(before.size(), 12);
    const QList<int> chosen{before[3], before[8], before[14]};   // rows of three blocks, without files
    view()->clearSelection();
    for (int row : {3, 8, 14})
        addToSelection(view(), row);
    markRow(view(), 3);
    CRecordActions actions;
    CVelmoraView::SetActions(&actions);
    view()->DeleteSelected();
    CVelmoraView::SetActions(nullptr);
    for (int id : chosen)
        EXPECT_TRUE(rows("SELECT 1 FROM CallInfo WHERE CallInfoID = ?", {id}).isEmpty()) << id;
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CallInfo")[0][0].toInt(), 7 + 23 - 3);
    QList<int> left = before;
    for (int id : chosen)
        left.removeOne(id);
    EXPECT_EQ(listedIds(), left);
}

// WHEN the user searches again while the rows of the last search are still arriving THEN the list
// shows the new search's rows only, in its order, with its totals; closing the window while rows
// arrive stops the read.
TEST_F(SearchTest, ANewSearchWhileRowsArriveListsOnlyItsOwnRows)
{
    for (int i = 0; i < 40; ++i)
        exec("INSERT INTO CallInfo (CallInfoID, CustomerID, StartDate, StartTime, EndDate, EndTime, Duration, WaveFileSize, Priority)"
             " VALUES (?, 11, '20260105', ?, '20260105', '235959', 1, 1, ?)",
             {100 + i, QStringLiteral("%1").arg(130000 + i, 6, 10, QLatin1Char('0')), 1 + i % 2});
    CVelmoraView::s_nFillBlockRows = 1;
    ASSERT_TRUE(open());
    ASSERT_TRUE(view()->IsFilling());
    ASSERT_LT(view()->RowCount(), 40);
    bar()->m_cbRecord->setCurrentIndex(4);   // importance 2 (Priority 4): none of the new rows
    bar()->m_pImportancePanel->m_pCombo->setCurrentIndex(1);
    view()->Search();
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return !view()->IsFilling(); }, 10000));
    velmora::test::PumpUntil([] { return false; }, 100);   // anything the first read still sent
    EXPECT_EQ(listedIds(), (QList<int>{5}));
    EXPECT_EQ(detail()->m_pCount->text(), "1");
    EXPECT_EQ(detail()->m_pTime->text(), "0:00:00");

    bar()->m_cbRecord->setCurrentIndex(0);
    view()->Search();
    ASSERT_TRUE(view()->IsFilling());
    delete frame();   // while its rows arrive
    EXPECT_EQ(theApp.m_pSearchFrame.load(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
