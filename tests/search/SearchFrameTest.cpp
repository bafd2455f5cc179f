#include "SearchFixture.h"
#include "search/SearchIds.h"
#include "platform/profile/Profile.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolBar>

using namespace search_ids;

TEST_F(SearchTest, OpensWithItsBarsOnTodaysRecordingsNewestFirst)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(theApp.m_pSearchFrame.load(), frame());
    EXPECT_TRUE(frame()->m_wndToolBar);
    ASSERT_TRUE(bar());
    ASSERT_TRUE(detail());
    EXPECT_EQ(frame()->windowTitle(), "정보 검색");

    EXPECT_EQ(bar()->m_cbCategory->count(), 3);
    EXPECT_EQ(bar()->m_cbCategory->currentText(), "통화녹음");
    EXPECT_EQ(bar()->m_cbRecord->currentText(), "통화날짜");
    EXPECT_FALSE(bar()->m_chkPeriod->isEnabled());
    EXPECT_FALSE(bar()->m_dpFrom->isEnabled());
    EXPECT_FALSE(bar()->m_dpTo->isEnabled());
    EXPECT_FALSE(bar()->m_pDatePanel->isHidden());
    EXPECT_EQ(bar()->m_pDatePanel->m_pFrom->date(), QDate(2026, 1, 5));
    EXPECT_EQ(bar()->m_pDatePanel->m_pTo->date(), QDate(2026, 1, 5));

    EXPECT_EQ(listedIds(), (QList<int>{6, 2, 1}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(search::OpenSearchFrame(), frame()) << "a second open shows the same window";
}

TEST_F(SearchTest, ADayWithoutRecordingsSaysSoAtOnce)
{
    clock.setLocalTime(QDateTime(QDate(2026, 2, 1), QTime(9, 0)));
    ASSERT_TRUE(open());
    EXPECT_EQ(messages, QStringList{"자료를 찾을 수 없습니다"});
    EXPECT_EQ(view()->RowCount(), 0);
    EXPECT_EQ(detail()->m_pCount->text(), "0");
    EXPECT_EQ(detail()->m_pTime->text(), "0:00:00");
    EXPECT_EQ(detail()->m_pSize->text(), "0");
}

TEST_F(SearchTest, CriterionPanelsEnableThePeriodExceptForTheDate)
{
    ASSERT_TRUE(open());
    bar()->m_cbRecord->setCurrentIndex(1);
    EXPECT_FALSE(bar()->m_pCustomerPanel->isHidden());
    EXPECT_TRUE(bar()->m_pDatePanel->isHidden());
    EXPECT_FALSE(bar()->m_chkPeriod->isChecked());
    EXPECT_TRUE(bar()->m_chkPeriod->isEnabled());
    EXPECT_TRUE(bar()->m_dpFrom->isEnabled());
    bar()->m_cbRecord->setCurrentIndex(0);
    EXPECT_FALSE(bar()->m_chkPeriod->isEnabled());
    EXPECT_FALSE(bar()->m_pDatePanel->isHidden());

    const QList<QPair<int, QWidget*>> panels = {
        {2, bar()->m_pHourPanel}, {3, bar()->m_pSecondsPanel}, {4, bar()->m_pImportancePanel}, {5, bar()->m_pPhonePanel}, {6, bar()->m_pGroupPanel}, {7, bar()->m_pSizePanel}};
    for (const auto& [index, panel] : panels) {
        bar()->m_cbRecord->setCurrentIndex(index);
        int shown = 0;
        for (CCondPanel* p : bar()->Panels())
            shown += p->isHidden() ? 0 : 1;
        EXPECT_EQ(shown, 1) << index;
        EXPECT_FALSE(panel->isHidden()) << index;
    }
}

// Each category remembers its own criterion, while the date panel is one widget used by all three,
// so a date set in one category shows in the others.
TEST_F(SearchTest, CategoriesKeepTheirCriterionAndTheSharedDates)
{
    ASSERT_TRUE(open());
    // A day other than the clock's, so that finding it again in category 1 proves it was carried
    // over and not set afresh.
    bar()->m_pDatePanel->m_pFrom->setDate(QDate(2025, 12, 1));
    bar()->m_cbRecord->setCurrentIndex(6);
    bar()->m_cbCategory->setCurrentIndex(1);
    EXPECT_EQ(frame()->m_nCategory, 1);
    EXPECT_TRUE(bar()->m_cbRecord->isHidden());
    EXPECT_FALSE(bar()->m_cbQueue->isHidden());
    EXPECT_EQ(bar()->m_cbQueue->currentText(), "예약시간");
    EXPECT_FALSE(bar()->m_pDatePanel->isHidden());
    EXPECT_EQ(bar()->m_pDatePanel->m_pFrom->date(), QDate(2025, 12, 1));
    // The container is checked, not the bar: it disappears with category 1 and comes back with
    // category 0.
    EXPECT_TRUE(detail()->parentWidget()->isHidden());
    bar()->m_cbQueue->setCurrentIndex(2);
    EXPECT_FALSE(bar()->m_pTitlePanel->isHidden());

    bar()->m_cbCategory->setCurrentIndex(2);
    EXPECT_FALSE(bar()->m_cbVoice->isHidden());
    EXPECT_FALSE(bar()->m_pDatePanel->isHidden());

    // Criterion 6 was chosen before the first switch, and the group panel shows that it is still
    // in force; the same holds below for criterion 2 of category 1.
    bar()->m_cbCategory->setCurrentIndex(0);
    EXPECT_FALSE(bar()->m_pGroupPanel->isHidden());
    EXPECT_FALSE(detail()->parentWidget()->isHidden());
    bar()->m_cbCategory->setCurrentIndex(1);
    EXPECT_FALSE(bar()->m_pTitlePanel->isHidden());
}

TEST_F(SearchTest, CommandsAreEnabledByCategory)
{
    ASSERT_TRUE(open());
    struct Case {
        int category;
        UINT id;
        bool enabled;
    };
    const Case cases[] = {
        {0, kSave, true},
        {1, kSave, false},
        {2, kSave, false},
        {0, kDetails, false},
        {1, kDetails, true},
        {2, kDetails, false},
        {0, kPlay, true},
        {1, kPlay, true},
        {2, kPlay, false},
        {0, kMailClient, true},
        {1, kMailClient, false},
        {0, kMail, true},
        {1, kMail, true},
        {0, kDial, true},
        {1, kDial, true},
        {2, kDial, true},
    };
    for (const Case& c : cases) {
        frame()->SwitchCategory(c.category);
        EXPECT_EQ(bool(frame()->IsCommandEnabled(c.id)), c.enabled) << c.category << " " << c.id;
        EXPECT_EQ(frame()->Action(c.id)->isEnabled(), c.enabled) << c.category << " " << c.id;
    }
}

TEST_F(SearchTest, OperationsWithoutASelectionSayNothingIsSelected)
{
    ASSERT_TRUE(open());
    view()->clearSelection();
    for (UINT id : {kDelete, kSave, kPlay, kMailClient, kDial}) {
        // Cleared for each command, so that every one has to give the message itself, and exactly
        // once.
        messages.clear();
        frame()->OnCommand(id);
        EXPECT_EQ(messages, QStringList{"선택된 자료가 없습니다."}) << id;
    }
}

TEST_F(SearchTest, AGroupAddedInTheAddressBookIsListedAfterItsNotice)
{
    ASSERT_TRUE(open());
    QComboBox* groups = bar()->m_pGroupPanel->m_pCombo;
    EXPECT_EQ(groups->count(), 2);
    bar()->m_pImportancePanel->m_pCombo->setCurrentIndex(3);
    exec("INSERT INTO \"Group\" (GroupID, Name) VALUES (3, '기술부')");

    search::PostAddrBookChanged(3);   // customers only: nothing to refill
    velmora::test::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(groups->count(), 2);

    const auto before = clock.tickCount();
    search::PostAddrBookChanged(4);
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return groups->count() == 3; }, 5000));
    EXPECT_GE(clock.tickCount() - before, 1000u) << "the refill waits a second first";
    EXPECT_EQ(groups->itemText(2), "기술부");
    EXPECT_EQ(bar()->m_pImportancePanel->m_pCombo->currentText(), "매우높음(5)");
}

TEST_F(SearchTest, PlacementIsKeptUnlessFarBelowTheScreens)
{
    vl::Profile& p = vl::Profile::user();
    p.WriteProfileInt("UI", "nSearchXPos", -40);
    p.WriteProfileInt("UI", "nSearchYPos", -30);
    ASSERT_TRUE(open());
    EXPECT_EQ(frame()->x(), 0);
    EXPECT_EQ(frame()->y(), 0);
    // Without a saved size: as large as the bars need, at least 500 x 400.
    EXPECT_EQ(frame()->size(), frame()->sizeHint().expandedTo(QSize(500, 400)));
    frame()->setGeometry(30, 40, 640, 480);
    frame()->OnCommand(kClose);
    ASSERT_TRUE(velmora::test::PumpUntil([] { return theApp.m_pSearchFrame.load() == nullptr; }, 5000));
    EXPECT_EQ(p.GetProfileInt("UI", "nSearchXPos", 0), 30);
    EXPECT_EQ(p.GetProfileInt("UI", "nSearchYPos", 0), 40);
    EXPECT_EQ(p.GetProfileInt("UI", "nSearchXSize", 0), 640);

    ASSERT_TRUE(open());
    EXPECT_EQ(frame()->geometry(), QRect(30, 40, 640, 480));
    frame()->setGeometry(50, 3200, 700, 500);
    delete frame();
    EXPECT_EQ(p.GetProfileInt("UI", "nSearchYPos", 0), 40);
    EXPECT_EQ(p.GetProfileInt("UI", "nSearchXSize", 0), 640);
}

TEST_F(SearchTest, HelpWithoutItsFileSaysSo)
{
    ASSERT_TRUE(open());
    frame()->OnCommand(kHelp);
    EXPECT_EQ(messages, QStringList{"도움말 파일을 찾을 수 없습니다."});
}

TEST_F(SearchTest, DiskPaneShowsCapacityAndFreeSpaceInMegabytes)
{
    ASSERT_TRUE(open());
    frame()->m_nDiskCapacity = 6ull * 1024 * 1024 * 1024 + 5;   // above 4 GB
    frame()->m_nDiskFree = 1536ull * 1024 * 1024;
    EXPECT_EQ(frame()->DiskPaneText(), QStringLiteral(" 전체 디스크 용량 : 6144M (사용 가능한 공간 : 1536M )"));
}
