#include "Wait.h"
#include "mainwnd/StatusDlg.h"
#include "platform/msg/Clock.h"
#include "platform/strings/StringTable.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <thread>

namespace {

class StatusDlgTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        dlg.DestroyWindow();
        QCoreApplication::sendPostedEvents();
    }
    QTreeWidget* list() { return dlg.GetWindow()->m_list; }
    QStringList row(int i)
    {
        QTreeWidgetItem* item = list()->topLevelItem(i);
        return {item->text(0), item->text(1), item->text(2), item->text(3)};
    }

    vl::ManualClock clock{QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7))};
    vl::ScopedClock scoped{clock};
    CStatusDlg dlg;
};

}   // namespace

// WHEN texts are joined for the content cell THEN they are joined by " | " up to the first empty
// one, and an empty first text gives an empty cell whatever follows.
TEST(StatusTexts, JoinedUpToTheFirstEmptyText)
{
    struct Case {
        QStringList texts;
        QString content;
    } cases[] = {
        {{"USB1", "ok", ""}, "USB1 | ok"},
        {{"first", "", "third"}, "first"},
        {{"", "second", "third"}, ""},
        {{"only"}, "only"},
        {{}, ""},
        {{"a", "b", "c"}, "a | b | c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinStatusTexts(c.texts), c.content) << c.texts.join(',').toStdString();
}

// WHEN rows are added by id THEN mode and status come from the string table (id 0: empty), the
// content is joined and the time is the local time of the row.
TEST_F(StatusDlgTest, RowsFromIdsTextsAndLocalTime)
{
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.AddEvent(61628, 61640, {"0212345678", "김철수", "", "ignored"});
    clock.setLocalTime(QDateTime(QDate(2026, 12, 18), QTime(23, 59, 1)));
    dlg.AddEvent(0, 61642, {"", "later"});
    dlg.AddEventTexts(QString::fromUtf8("발신자"), "Type1", {"0101234"});

    ASSERT_EQ(list()->topLevelItemCount(), 3);
    EXPECT_EQ(row(0), QStringList({QString::fromUtf8("통화"), QString::fromUtf8("연결"), QString::fromUtf8("0212345678 | 김철수"), "09:05:07"}));
    EXPECT_EQ(row(1), QStringList({"", QString::fromUtf8("시작"), "", "23:59:01"}));
    EXPECT_EQ(row(2), QStringList({QString::fromUtf8("발신자"), "Type1", "0101234", "23:59:01"}));
}

// WHEN the window is made THEN it has the four columns with their headings, widths and
// alignments, no close box, the caption, and Enter and Escape leave it open.
TEST_F(StatusDlgTest, ColumnsCaptionAndKeys)
{
    ASSERT_TRUE(dlg.Create(nullptr));
    CStatusWnd* w = dlg.GetWindow();
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("상태 창"));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowSystemMenuHint);
    const int widths[] = {100, 80, 250, 100};
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter};
    const UINT headings[] = {61624, 61625, 61626, 61627};
    ASSERT_EQ(list()->columnCount(), 4);
    dlg.AddEvent(61632, 61642, {"x"});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list()->columnWidth(i), widths[i]) << i;
        EXPECT_EQ(list()->headerItem()->text(i), vl::strings::LoadString(headings[i])) << i;
        EXPECT_EQ(Qt::Alignment(list()->topLevelItem(0)->textAlignment(i)) & Qt::AlignHorizontal_Mask, aligns[i]) << i;
    }
    EXPECT_EQ(list()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list()->selectionMode(), QAbstractItemView::SingleSelection);

    QTest::keyClick(w, Qt::Key_Escape);
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(dlg.IsWindow());
}

// WHEN rows keep coming after the user scrolled up THEN each new row is the selected one and is
// scrolled fully into view.
TEST_F(StatusDlgTest, NewRowSelectedAndVisibleAfterScrollingUp)
{
    ASSERT_TRUE(dlg.Create(nullptr));
    for (int i = 0; i < 60; ++i)
        dlg.AddEvent(61632, 61638, {QString::number(i)});
    QCoreApplication::processEvents();
    list()->scrollToTop();
    ASSERT_GT(list()->visualItemRect(list()->topLevelItem(59)).top(), list()->viewport()->height());

    dlg.AddEvent(61633, 61642, {"new"});
    QCoreApplication::processEvents();   // the list lays its rows out before it paints
    QTreeWidgetItem* last = list()->topLevelItem(60);
    EXPECT_EQ(list()->currentItem(), last);
    EXPECT_TRUE(last->isSelected());
    EXPECT_EQ(list()->selectedItems().size(), 1);
    const QRect r = list()->visualItemRect(last);
    EXPECT_TRUE(r.top() >= 0 && r.bottom() <= list()->viewport()->rect().bottom()) << r.top() << ".." << r.bottom();
}

// WHEN the window is resized THEN the list covers the whole client area again.
TEST_F(StatusDlgTest, ListFollowsWindowSize)
{
    ASSERT_TRUE(dlg.Create(nullptr));
    CStatusWnd* w = dlg.GetWindow();
    EXPECT_EQ(list()->geometry(), w->rect());
    for (QSize size : {QSize(640, 300), QSize(200, 90)}) {
        w->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(list()->geometry(), w->rect());
    }
}

// WHEN the window was moved and is made again (setting off, then on) THEN it opens at the
// screen's top-left corner, empty; a second Create while one exists is refused.
TEST_F(StatusDlgTest, OpensTopLeftAndEmptyEachTime)
{
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_FALSE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.GetWindow()->pos(), QPoint(0, 0));
    dlg.AddEvent(61632, 61642, {"a"});
    dlg.GetWindow()->move(300, 200);

    ASSERT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(dlg.IsWindow());
    dlg.AddEvent(61632, 61643, {"while off"});   // not kept anywhere
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.GetWindow()->pos(), QPoint(0, 0));
    EXPECT_EQ(list()->topLevelItemCount(), 0);
}

// WHEN the call thread adds rows THEN they appear on the UI thread in the order added, with the
// time taken when added; rows still queued when the window goes are dropped.
TEST_F(StatusDlgTest, RowsFromAnotherThreadInOrder)
{
    ASSERT_TRUE(dlg.Create(nullptr));
    std::thread caller([&] {
        for (int i = 0; i < 20; ++i)
            dlg.AddEvent(61628, 61640, {QString::number(i)});
    });
    caller.join();
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return list()->topLevelItemCount() == 20; }, 5000));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(row(i)[2], QString::number(i));
    EXPECT_EQ(list()->currentItem(), list()->topLevelItem(19));

    std::thread late([&] { dlg.AddEvent(61628, 61643, {"late"}); });
    late.join();
    dlg.DestroyWindow();
    QCoreApplication::sendPostedEvents();   // the queued row finds no window and is dropped
    EXPECT_FALSE(dlg.IsWindow());
}

// WHEN the window's parent goes first THEN the status window knows it has none.
TEST_F(StatusDlgTest, DestroyedWithItsParent)
{
    auto* parent = new QWidget;
    ASSERT_TRUE(dlg.Create(parent));
    delete parent;
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_EQ(dlg.GetWindow(), nullptr);
    dlg.AddEvent(61628, 61640, {"after"});   // ignored, no crash
    EXPECT_TRUE(dlg.Create(nullptr));
}
