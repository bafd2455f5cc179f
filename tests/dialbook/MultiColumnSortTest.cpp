#include "CallListFixture.h"

#include <QHeaderView>
#include <QImage>
#include <map>

namespace {

// Incoming calls with the caller's name, date and time; each is known by its number "000<id>".
// Newest first they stand 6, 1, 3, 2, 5, 4.
const struct {
    int id;
    const char* name;
    QDateTime start;
} kRows[] = {
    {1, "b", QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53))},
    {2, "A", QDateTime(QDate(2026, 3, 13), QTime(10, 0))},
    {3, "a", QDateTime(QDate(2026, 3, 14), QTime(8, 0))},
    {4, "C", QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))},
    {5, "b", QDateTime(QDate(2026, 3, 13), QTime(7, 15))},
    {6, "B", QDateTime(QDate(2026, 3, 14), QTime(12, 0))},
};

// The columns clicked: name, date and start time.
constexpr int kName = 1, kDate = 3, kTime = 4;

class SortListTest : public CallListTest {
protected:
    void SetUp() override
    {
        CallListTest::SetUp();
        for (const auto& r : kRows)
            addIncoming(r.start, 10, 0, QStringLiteral("000%1").arg(r.id), QString::fromUtf8(r.name));
    }

    // A new viewer listing the six calls in their first order.
    CCallListView* fresh()
    {
        viewer.reset();
        CCallListView* view = showCalls(1, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
        if (view) {
            EXPECT_EQ(view->GetModel().LastError().toStdString(), "");
            frame->resize(900, 400);
            frame->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        }
        return view;
    }

    // A click on the header section of `column`, as the user makes it.
    static void click(CCallListView* view, int column, bool ctrl, Qt::MouseButton button = Qt::LeftButton)
    {
        QHeaderView* header = view->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), button, ctrl ? Qt::ControlModifier : Qt::NoModifier, at);
        view->WaitUntilLoaded();
    }

    // Whether the header shows an arrow at the right end of the column's section, as drawn.
    static bool arrowDrawn(CCallListView* view, int column)
    {
        QHeaderView* header = view->header();
        const QImage image = header->viewport()->grab().toImage();
        const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
        for (int x = right - 14; x < right - 2; ++x) {
            for (int y = image.height() / 2 - 4; y <= image.height() / 2 + 4; ++y) {
                if (qGray(image.pixel(x * image.devicePixelRatio(), y * image.devicePixelRatio())) < 140)
                    return true;
            }
        }
        return false;
    }

    static std::vector<int> order(CCallListView* view)
    {
        std::vector<int> ids;
        for (int i = 0; i < view->GetItemCount(); ++i)
            ids.push_back(view->GetItemText(i, 2).mid(3).toInt());
        return ids;
    }
};

}   // namespace

// WHEN the headers are clicked, with and without Ctrl THEN the rows stand in the order of the
// keys (the first key first, equal texts in their previous order, letters without regard to
// case), and the arrows (as drawn in the header) and next directions are as the clicks left them: a plain click sorts by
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
        std::map<int, bool> nextAscending;
    } cases[] = {
        {"first click descends", {{kName, false}}, {4, 6, 1, 5, 3, 2}, {kName}, {{kName, 0}}, {{kName, true}}},
        {"second click ascends", {{kName, false}, {kName, false}}, {3, 2, 6, 1, 5, 4}, {kName}, {{kName, 1}}, {}},
        {"third click descends again", {{kName, false}, {kName, false}, {kName, false}}, {4, 6, 1, 5, 3, 2}, {kName}, {{kName, 0}}, {{kName, true}}},
        {"Ctrl adds a second key", {{kDate, false}, {kName, true}}, {6, 1, 3, 5, 2, 4}, {kDate, kName}, {{kDate, 0}, {kName, 0}}, {{kDate, true}, {kName, true}}},
        {"Ctrl again turns the last key", {{kDate, false}, {kName, true}, {kName, true}}, {3, 6, 1, 2, 5, 4}, {kDate, kName}, {{kDate, 0}, {kName, 1}}, {{kDate, true}}},
        {"three keys", {{kDate, false}, {kName, true}, {kTime, true}}, {6, 1, 3, 5, 2, 4}, {kDate, kName, kTime}, {{kDate, 0}, {kName, 0}, {kTime, 0}}, {{kDate, true}, {kName, true}, {kTime, true}}},
        {"Ctrl on the first click", {{kName, true}}, {4, 6, 1, 5, 3, 2}, {kName}, {{kName, 0}}, {{kName, true}}},
        {"plain click drops the other keys and arrows", {{kName, false}, {kDate, false}}, {6, 1, 3, 5, 2, 4}, {kDate}, {{kDate, 0}}, {{kName, true}, {kDate, true}}},
        {"Ctrl on a key moves it to the end", {{kName, false}, {kDate, true}, {kName, true}}, {3, 6, 1, 2, 5, 4}, {kDate, kName}, {{kDate, 0}, {kName, 1}}, {{kDate, true}}},
        {"plain click after several keys", {{kDate, false}, {kName, true}, {kDate, false}}, {4, 5, 2, 6, 1, 3}, {kDate}, {{kDate, 1}}, {{kName, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCallListView* view = fresh();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(order(view), std::vector<int>({6, 1, 3, 2, 5, 4}));
        for (const Click& k : c.clicks)
            click(view, k.column, k.ctrl);
        EXPECT_EQ(order(view), c.order);
        EXPECT_EQ(view->GetSortKeys(), c.keys);
        for (int column : {kName, kDate, kTime}) {
            const auto arrow = c.arrows.find(column);
            EXPECT_EQ(view->GetHeaderCtrl()->GetSortImage(column), arrow == c.arrows.end() ? -1 : arrow->second) << column;
            EXPECT_EQ(arrowDrawn(view, column), arrow != c.arrows.end()) << column;
            const auto next = c.nextAscending.find(column);
            EXPECT_EQ(view->GetNextSortAscending(column), next != c.nextAscending.end() && next->second) << column;
        }
        EXPECT_FALSE(view->IsSorting());
    }
}

// WHEN the list is sorted THEN the selected calls stay selected and the current call stays
// current in the new order; WHEN it is searched again THEN it stands newest first without arrows.
TEST_F(SortListTest, SelectionFollowsItsCallsAndASearchStartsAnew)
{
    CCallListView* view = fresh();
    ASSERT_NE(view, nullptr);
    view->SelectRows({1, 4});                                                                             // calls 1 and 5
    view->selectionModel()->setCurrentIndex(view->model()->index(2, 0), QItemSelectionModel::NoUpdate);   // call 3
    click(view, kDate, false);
    click(view, kTime, true);
    std::vector<int> selected;
    for (int row : view->GetSelectedRows())
        selected.push_back(view->GetItemText(row, 2).mid(3).toInt());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, std::vector<int>({1, 5}));
    EXPECT_EQ(view->GetItemText(view->currentIndex().row(), 2), "0003");

    frame->OnCommand(dialbook::ID_LOG_SEARCH);
    ASSERT_TRUE(view->WaitUntilLoaded());
    EXPECT_EQ(order(view), std::vector<int>({6, 1, 3, 2, 5, 4}));
    EXPECT_TRUE(view->GetSortKeys().empty());
    EXPECT_EQ(view->GetHeaderCtrl()->GetSortImage(kDate), -1);
}

// WHEN the right button clicks a header, or a column beyond the list is asked for THEN nothing is
// sorted.
TEST_F(SortListTest, OnlyLeftClicksOnRealColumnsSort)
{
    CCallListView* view = fresh();
    ASSERT_NE(view, nullptr);
    click(view, kName, false, Qt::RightButton);
    view->SortColumn(8, FALSE);
    view->SortColumn(-1, TRUE);
    EXPECT_EQ(order(view), std::vector<int>({6, 1, 3, 2, 5, 4}));
    EXPECT_TRUE(view->GetSortKeys().empty());
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(view->GetHeaderCtrl()->GetSortImage(column), -1);
}
