#include "dialbook/MultiColumnSortListView.h"

#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Name, date and time columns as the call lists write them; item data = the row's number.
const struct {
    int id;
    const char* name;
    const char* date;
    const char* time;
} kRows[] = {
    {1, "b", "2026-03-14", "09 : 26 : 53"}, {2, "A", "2026-03-13", "10 : 00 : 00"},
    {3, "a", "2026-03-14", "08 : 00 : 00"}, {4, "C", "2025-12-31", "23 : 59 : 59"},
    {5, "b", "2026-03-13", "07 : 15 : 00"}, {6, "B", "2026-03-14", "12 : 00 : 00"},
};

class SortListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(fresh()); }

    // A new list with the six rows in their first order.
    void fresh()
    {
        view = std::make_unique<CMultiColumnSortListView>();
        CMultiColumnSortListView& list = *view;
        list.setColumnCount(3);
        list.setHeaderLabels({"이름", "통화일자", "시작시간"});
        for (const auto& r : kRows) {
            auto* item = new QTreeWidgetItem(QStringList{r.name, r.date, r.time});
            CMultiColumnSortListView::SetItemData(item, r.id);
            list.addTopLevelItem(item);
        }
        list.resize(600, 300);
        for (int c = 0; c < 3; ++c)
            list.setColumnWidth(c, 150);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // A click on the header section of `column`, as the user makes it.
    void click(int column, bool ctrl, Qt::MouseButton button = Qt::LeftButton)
    {
        QHeaderView* header = view->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), button, ctrl ? Qt::ControlModifier : Qt::NoModifier, at);
    }

    std::vector<int> order() const
    {
        std::vector<int> ids;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            ids.push_back(CMultiColumnSortListView::GetItemData(view->topLevelItem(i)).toInt());
        return ids;
    }

    std::unique_ptr<CMultiColumnSortListView> view;
};

} // namespace

// WHEN the headers are clicked, with and without Ctrl THEN the rows stand in the order of the
// keys (the first key first, equal texts in their previous order, letters without regard to
// case), and the arrows and next directions are as the clicks left them: a plain click sorts by
// that column alone, its first time descending; Ctrl adds the column (or moves it) as the last key.
TEST_F(SortListTest, ClicksGiveKeysOrderAndArrows)
{
    struct Click {
        int column;
        bool ctrl;
    };
    const struct {
        const char* what;
        std::vector<Click> clicks;
        std::vector<int> order;
        std::vector<int> keys;
        std::map<int, int> arrows;   // column -> 1 up, 0 down; others none
        std::vector<bool> nextAscending;
    } cases[] = {
        {"first click descends", {{0, false}}, {4, 1, 5, 6, 2, 3}, {0}, {{0, 0}}, {true, false, false}},
        {"second click ascends", {{0, false}, {0, false}}, {2, 3, 1, 5, 6, 4}, {0}, {{0, 1}}, {false, false, false}},
        {"third click descends again", {{0, false}, {0, false}, {0, false}}, {4, 1, 5, 6, 2, 3}, {0}, {{0, 0}},
         {true, false, false}},
        {"Ctrl adds a second key", {{1, false}, {0, true}}, {1, 6, 3, 5, 2, 4}, {1, 0}, {{1, 0}, {0, 0}},
         {true, true, false}},
        {"Ctrl again turns the last key", {{1, false}, {0, true}, {0, true}}, {3, 1, 6, 2, 5, 4}, {1, 0},
         {{1, 0}, {0, 1}}, {false, true, false}},
        {"three keys", {{1, false}, {0, true}, {2, true}}, {6, 1, 3, 5, 2, 4}, {1, 0, 2}, {{1, 0}, {0, 0}, {2, 0}},
         {true, true, true}},
        {"Ctrl on the first click", {{0, true}}, {4, 1, 5, 6, 2, 3}, {0}, {{0, 0}}, {true, false, false}},
        {"plain click drops the other keys and arrows", {{0, false}, {1, false}}, {1, 6, 3, 5, 2, 4}, {1}, {{1, 0}},
         {true, true, false}},
        {"Ctrl on a key moves it to the end", {{0, false}, {1, true}, {0, true}}, {3, 1, 6, 2, 5, 4}, {1, 0},
         {{1, 0}, {0, 1}}, {false, true, false}},
        {"plain click after several keys", {{1, false}, {0, true}, {1, false}}, {4, 5, 2, 1, 6, 3}, {1}, {{1, 1}},
         {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(fresh());
        CMultiColumnSortListView& list = *view;
        for (const Click& k : c.clicks)
            click(k.column, k.ctrl);
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(list.GetSortKeys(), c.keys);
        for (int column = 0; column < 3; ++column) {
            const auto it = c.arrows.find(column);
            EXPECT_EQ(list.GetHeaderCtrl()->GetSortImage(column), it == c.arrows.end() ? -1 : it->second) << column;
            EXPECT_EQ(list.GetNextSortAscending(column), c.nextAscending[column]) << column;
        }
        EXPECT_FALSE(list.IsSorting());
    }
}

// WHEN the list is sorted THEN every row keeps its own texts and item data, the selected rows
// stay selected and the current row stays current.
TEST_F(SortListTest, RowsKeepTheirDataAndSelection)
{
    CMultiColumnSortListView& list = *view;
    list.topLevelItem(1)->setSelected(true);   // row 2
    list.topLevelItem(4)->setSelected(true);   // row 5
    list.setCurrentItem(list.topLevelItem(3), 0, QItemSelectionModel::NoUpdate);   // row 4
    click(1, false);
    click(2, true);
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        const int id = CMultiColumnSortListView::GetItemData(item).toInt();
        ASSERT_GE(id, 1);
        EXPECT_EQ(item->text(0), kRows[id - 1].name);
        EXPECT_EQ(item->text(1), kRows[id - 1].date);
        EXPECT_EQ(item->isSelected(), id == 2 || id == 5) << id;
    }
    EXPECT_EQ(CMultiColumnSortListView::GetItemData(list.currentItem()).toInt(), 4);
}

// WHEN the right button clicks a header, or a column beyond the list is asked for THEN nothing is
// sorted.
TEST_F(SortListTest, OnlyLeftClicksOnRealColumnsSort)
{
    CMultiColumnSortListView& list = *view;
    click(0, false, Qt::RightButton);
    list.SortColumn(3, FALSE);
    list.SortColumn(-1, TRUE);
    EXPECT_EQ(order(), std::vector<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(list.GetSortKeys().empty());
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(list.GetHeaderCtrl()->GetSortImage(column), -1);
}

// WHEN two texts are compared THEN letters compare without regard to case, and fixed-format
// dates and times compare in time order.
TEST(ListSortCompare, CaseInsensitiveTextOrder)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"apple", "APPLE", 0},
        {"apple", "Banana", -1},
        {"Zebra", "apple", 1},
        {"김철수", "이영희", -1},
        {"Kim", "김철수", -1},   // Latin before Hangul
        {"2026-03-09", "2026-03-10", -1},
        {"09 : 59 : 59", "10 : 00 : 00", -1},
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        const int r = CListSortHelper::Compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}
