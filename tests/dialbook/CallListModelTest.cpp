#include "CallListFixture.h"
#include "dialbook/CallListModel.h"

#include <QHeaderView>
#include <algorithm>

using namespace dialbook;

namespace {

const QDate kDay1(2026, 5, 4), kDay2(2026, 5, 5), kDay3(2026, 5, 6);
QDateTime at(const QDate& day, int h, int m, int s = 0) { return QDateTime(day, QTime(h, m, s)); }

// A call as a full read of the saved query gives it.
struct Full {
    qint64 key;
    QDateTime start, end;
    long duration;
    long customerId;
    QString number, name, kind;
    int flag;
};

const QStringList kResults = {"통화", "통화못함", "통화중전화", "ARS응답", "착신거부"};

QString durationText(long s) { return QString::asprintf("%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60); }

// The list's texts of a call, made here from the full read.
QStringList texts(const Full& f, bool incoming)
{
    QStringList t = {incoming ? (f.flag >= 0 && f.flag < 5 ? kResults[f.flag] : QString()) : kResults[0],
                     f.name,
                     f.number,
                     f.start.toString("yyyy-MM-dd"),
                     f.start.toString("HH : mm : ss"),
                     f.end.toString("HH : mm : ss"),
                     durationText(f.duration)};
    if (!incoming)
        t << f.kind;
    t << QString::number(f.customerId);
    return t;
}

// The order of a column as the user reads it: texts without regard to case, durations and ids
// as numbers.
int compareColumn(const Full& a, const Full& b, int column, bool incoming)
{
    if (column == 6)
        return (a.duration > b.duration) - (a.duration < b.duration);
    if (column == (incoming ? 7 : 8))
        return (a.customerId > b.customerId) - (a.customerId < b.customerId);
    return QString::compare(texts(a, incoming)[column], texts(b, incoming)[column], Qt::CaseInsensitive);
}

class PagedListTest : public CallListTest {
protected:
    void SetUp() override
    {
        CallListTest::SetUp();
        const LONG kim = addCustomer("김철수", "02-555-0101");
        const LONG lee = addCustomer("lee", "010-1234-5678");
        const LONG gone = addCustomer("gone");
        exec("DELETE FROM Customer WHERE CustomerID = ?", {gone});
        // Incoming and outgoing calls over three days, some across midnight, some in one second,
        // names of either case, durations that sort wrong as text.
        const struct {
            QDateTime start;
            int duration;
            LONG customer;
            const char* number;
            const char* name;
            int flag;
            const char* user;
        } calls[] = {
            {at(kDay1, 8, 0), 75, kim, "025550101", "KIM", 0, "USER"},
            {at(kDay1, 9, 30), 36000, 0, "0315550199", "홍길동", 3, "ARS"},
            {at(kDay1, 9, 30), 5, 0, "0009", "Bob", 7, "USER"},
            {at(kDay1, 10, 15), 9 * 3600 + 59 * 60 + 59, lee, "01012345678", "x", 1, "ALARM"},
            {at(kDay1, 12, 0), 0, 0, "0101", "alice", 2, "USER"},
            {at(kDay1, 23, 50), 1200, 0, "0102", "Alice", 4, "NOTIFY"},
            {at(kDay1, 23, 59, 59), 2, gone, "0103", "caller of a deleted customer", 0, "USER"},
            {at(kDay2, 0, 0), 60, 0, "0104", "bob", 0, "VOICEMAIL"},
            {at(kDay2, 7, 7), 61, kim, "025550101", "KIM", 1, "USER"},
            {at(kDay2, 7, 7), 61, kim, "025550101", "KIM", 1, "USER"},
            {at(kDay2, 13, 0), 600, 0, "0105", "Zed", 0, "ARS"},
            {at(kDay2, 23, 0), 7200, lee, "010-1234-5678", "", 0, "USER"},
            {at(kDay3, 1, 0), 30, 0, "0106", "홍길동", 3, "USER"},
            {at(kDay3, 14, 59), 120, 0, "0107", "carol", 0, "ALARM"},
            {at(kDay3, 15, 0), 1, 0, "0108", "Carol", 2, "USER"},
            {at(kDay3, 23, 59), 120, 0, "0109", "late", 0, "USER"},
        };
        for (const auto& c : calls) {
            addIncoming(c.start, c.duration, c.customer, c.number, c.name, c.flag);
            addOutgoing(c.start, c.duration, c.customer, c.number, c.user);
        }
    }

    std::vector<Full> fullRead(bool incoming, const QDateTime& from, const QDateTime& to)
    {
        const auto all = rows(incoming ? "SELECT CallerLogID, StartDateTime, EndDateTime, Duration, CustomerID, "
                                         "CallerID, CallerName, Name, CallFlag FROM QryCallerIDInfo"
                                       : "SELECT DialbookgingID, StartDateTime, EndDateTime, Duration, CustomerID, "
                                         "DialedNo, '', Name, CallUser FROM QryDialbook");
        std::vector<Full> out;
        for (const QVariantList& r : all) {
            Full f{r[0].toLongLong(), r[1].toDateTime(), r[2].toDateTime(), r[3].toInt(), r[4].toInt(), r[5].toString(), {}, {}, -1};
            f.name = incoming && f.customerId == 0 ? r[6].toString() : r[7].toString();
            if (incoming)
                f.flag = r[8].toInt();
            else
                f.kind = r[8].toString();
            if (f.start >= from && f.end <= to)
                out.push_back(f);
        }
        return out;
    }
};

}   // namespace

// WHEN a list is read a few rows at a time THEN for every period and every way of sorting it,
// with and without Ctrl, it shows the same calls in the same order, with the same totals and the
// same export, as a full read of the calls sorted the way the user asked (the last click most
// significant, equal values in their earlier order, newest first at the bottom of it all).
TEST_F(PagedListTest, PagesGiveWhatAFullReadGives)
{
    struct Click {
        int column;
        bool ctrl;
    };
    const struct {
        const char* what;
        std::vector<Click> clicks;
        std::vector<std::pair<int, bool>> order;   // most significant first
    } sorts[] = {
        {"newest first", {}, {}},
        {"by name", {{1, false}}, {{1, false}}},
        {"by duration as a number", {{6, false}}, {{6, false}}},
        {"by duration ascending", {{6, false}, {6, false}}, {{6, true}}},
        {"date then start", {{3, false}, {4, true}}, {{3, false}, {4, false}}},
        {"a plain click keeps the earlier order among equals", {{2, false}, {0, false}}, {{0, false}, {2, false}}},
        {"Ctrl turns the last key", {{5, false}, {1, true}, {1, true}}, {{5, false}, {1, true}}},
        {"hidden id and number", {{2, false}, {2, false}, {7, true}}, {{2, true}, {7, false}}},
    };
    const struct {
        const char* what;
        QDateTime from, to;
    } periods[] = {
        {"three days", at(kDay1, 0, 0), at(kDay3.addDays(1), 0, 0)},
        {"one day", at(kDay2, 0, 0), at(kDay3, 0, 0)},
        {"parts of the first and last day", at(kDay1, 10, 0), at(kDay3, 15, 0)},
        {"across midnight", at(kDay1, 23, 0), at(kDay2, 1, 0)},
        {"from the second a call starts to the second it ends", at(kDay1, 8, 0), at(kDay1, 8, 1, 15)},
        {"no calls", at(kDay3.addDays(5), 0, 0), at(kDay3.addDays(6), 0, 0)},
    };
    for (int direction : {1, 0}) {
        const bool incoming = direction == 1;
        for (const auto& p : periods) {
            for (const auto& s : sorts) {
                SCOPED_TRACE(testing::Message() << (incoming ? "incoming, " : "outgoing, ") << p.what << ", " << s.what);
                // A new viewer each time: the directions of the next sorts start anew.
                viewer.reset();
                CCallListView* view = showCalls(direction, p.from, p.to);
                ASSERT_NE(view, nullptr);
                view->GetModel().SetPageRows(3);
                search(p.from, p.to);
                for (const Click& c : s.clicks) {
                    view->SortColumn(c.column, c.ctrl);
                    ASSERT_TRUE(view->WaitUntilLoaded());
                }
                std::vector<Full> expected = fullRead(incoming, p.from, p.to);
                std::stable_sort(expected.begin(), expected.end(), [&](const Full& a, const Full& b) {
                    for (const auto& [column, ascending] : s.order) {
                        const int c = compareColumn(a, b, column, incoming);
                        if (c != 0)
                            return ascending ? c < 0 : c > 0;
                    }
                    if (a.start != b.start)
                        return a.start > b.start;
                    return a.key > b.key;
                });

                ASSERT_EQ(view->GetItemCount(), int(expected.size()));
                long seconds = 0;
                // From the bottom up, so that pages are read out of order.
                for (int row = int(expected.size()) - 1; row >= 0; --row) {
                    EXPECT_EQ(rowTexts(view, row).join('|').toStdString(), texts(expected[row], incoming).join('|').toStdString()) << row;
                    EXPECT_EQ(view->GetItemData(row), expected[row].key) << row;
                    seconds += expected[row].duration;
                }
                EXPECT_EQ(countText(), CCallListView::FormatCount(long(expected.size())));
                EXPECT_EQ(totalText(), CCallListView::FormatTotal(seconds));

                const QString path = home->path("paged.csv");
                view->Export(path);
                EXPECT_TRUE(boxes.empty());
                QStringList lines = QString::fromUtf8(velmora::test::readFile(path)).split('\n');
                ASSERT_EQ(lines.size(), int(expected.size()) + 2);   // header, rows, empty after the last break
                for (int row = 0; row < int(expected.size()); ++row) {
                    const QStringList t = texts(expected[row], incoming);
                    QStringList fields = {CCallListView::CsvField(t[1]), CCallListView::CsvField(QString(t[2]).replace(',', ' ')),
                                          t[3], QString(t[4]).remove(' '), QString(t[5]).remove(' '), t[6],
                                          t[incoming ? 0 : 7]};
                    EXPECT_EQ(lines[row + 1].toStdString(), fields.join(',').toStdString()) << row;
                }
            }
        }
    }
}

// WHEN calls on the second page are selected with one on the first and deleted THEN exactly
// those calls leave the database and the list, the others stay in their places, and the totals
// are read again.
TEST_F(PagedListTest, DeletingSelectedRowsOnTheSecondPage)
{
    CCallListView* view = showCalls(1, at(kDay1, 0, 0), at(kDay3.addDays(1), 0, 0));
    ASSERT_NE(view, nullptr);
    view->GetModel().SetPageRows(4);
    search(at(kDay1, 0, 0), at(kDay3.addDays(1), 0, 0));
    const int before = view->GetItemCount();
    ASSERT_EQ(before, 15);
    std::vector<qint64> keys;
    for (int row = 0; row < before; ++row)
        keys.push_back(view->GetItemData(row));
    auto tableKeys = [this] {
        std::vector<qint64> keys;
        for (const QVariantList& r : rows("SELECT CallerLogID FROM CallerLog ORDER BY CallerLogID"))
            keys.push_back(r[0].toLongLong());
        return keys;
    };
    std::vector<qint64> inDatabase = tableKeys();
    // Rows 5 and 6 are on the second page, 1 on the first.
    view->SelectRows({1, 5, 6});
    frame->OnCommand(ID_LOG_DELETE);
    ASSERT_EQ(boxes.size(), 1u) << "only the question";

    std::vector<qint64> expected;
    for (int row = 0; row < before; ++row) {
        if (row != 1 && row != 5 && row != 6)
            expected.push_back(keys[row]);
    }
    std::vector<qint64> listed;
    for (int row = 0; row < view->GetItemCount(); ++row)
        listed.push_back(view->GetItemData(row));
    EXPECT_EQ(listed, expected);
    for (int row : {1, 5, 6})
        inDatabase.erase(std::find(inDatabase.begin(), inDatabase.end(), keys[row]));
    EXPECT_EQ(tableKeys(), inDatabase);
    EXPECT_EQ(countText(), "12");
}

// WHEN a call's start was written in another text form, or its row was deleted by someone else
// after the list was read THEN the delete removes the first by its key, and names the second as
// not deleted; it leaves the list, since it is no longer in the database.
TEST_F(PagedListTest, DeleteFindsTheStoredRowAndReportsOneItCouldNotDelete)
{
    exec("INSERT INTO CallerLog (StartDateTime, EndDateTime, Duration, CustomerID, CallerID, CallerName, CallKind, "
         "CallMoney, CallFlag) VALUES ('2026-05-06 18:00:00', '2026-05-06 18:01:00', 60, 0, '0555', 'typed', '0', 0, 0)");
    CCallListView* view = showCalls(1, at(kDay3, 16, 0), at(kDay3, 23, 0));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetItemCount(), 1);
    EXPECT_EQ(view->GetItemText(0, 4), "18 : 00 : 00");
    view->SelectRows({0});
    frame->OnCommand(ID_LOG_DELETE);
    EXPECT_TRUE(rows("SELECT 1 FROM CallerLog WHERE CallerID = '0555'").isEmpty());
    EXPECT_EQ(view->GetItemCount(), 0);

    search(at(kDay3, 14, 0), at(kDay3, 16, 0));
    ASSERT_EQ(view->GetItemCount(), 2);
    exec("DELETE FROM CallerLog WHERE CallerID = '0108'");
    view->SelectRows({0, 1});
    boxes.clear();
    frame->OnCommand(ID_LOG_DELETE);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.startsWith("삭제하지 못한 통화가 있습니다.")) << boxes[1].text.toStdString();
    EXPECT_TRUE(boxes[1].text.contains("2026-05-06 15 : 00 : 00 0108 Carol")) << boxes[1].text.toStdString();
    EXPECT_TRUE(rows("SELECT 1 FROM CallerLog WHERE CallerID = '0107'").isEmpty());
    EXPECT_EQ(view->GetItemCount(), 0);
    EXPECT_EQ(countText(), "0");
}

// WHEN calls are added, deleted and changed by hand THEN the day summary holds what an
// aggregate of the calls gives, and the totals of any period agree with the calls listed.
TEST_F(PagedListTest, DaySummaryFollowsEveryWrite)
{
    // A date-time's day as the summary keeps it, in each engine's words.
    const QString day = datatest::OnPostgres() ? "to_char(%1, 'YYYY-MM-DD')" : "date(%1)";
    auto expectSummaryExact = [this, &day](const char* table) {
        const auto summary = rows(QStringLiteral("SELECT StartDay, EndDay, Calls, Seconds FROM %1Days ORDER BY 1, 2").arg(table));
        const auto aggregate = rows(QStringLiteral("SELECT coalesce(%2, ''), coalesce(%3, ''), "
                                                   "count(*), sum(coalesce(Duration, 0)) FROM %1 GROUP BY 1, 2 ORDER BY 1, 2")
                                        .arg(table, day.arg("StartDateTime"), day.arg("EndDateTime")));
        EXPECT_EQ(summary, aggregate) << table;
    };
    for (const char* table : {"CallerLog", "Dialbook"}) {
        SCOPED_TRACE(table);
        expectSummaryExact(table);
        exec(QStringLiteral("DELETE FROM %1 WHERE Duration = 61").arg(table));
        expectSummaryExact(table);
        exec(QStringLiteral("UPDATE %1 SET StartDateTime = '2026-05-03 22:00:00', Duration = Duration + 5 WHERE Duration > 1000").arg(table));
        expectSummaryExact(table);
        exec(QStringLiteral("UPDATE %1 SET EndDateTime = NULL, Duration = NULL WHERE Duration = 30").arg(table));
        expectSummaryExact(table);
        exec(QStringLiteral("DELETE FROM %1 WHERE Duration IS NULL OR Duration = 0").arg(table));
        expectSummaryExact(table);
    }

    vl::db::Database db;
    ASSERT_TRUE(db.Open({"VelmoraID", "Admin", "KZWP"}));
    for (bool incoming : {true, false}) {
        for (const auto& [from, to] : std::vector<std::pair<QDateTime, QDateTime>>{
                 {at(kDay1.addDays(-1), 0, 0), at(kDay3.addDays(1), 0, 0)},
                 {at(kDay1, 9, 30), at(kDay2, 7, 8, 1)},
                 {at(kDay1, 23, 0), at(kDay2, 0, 20)},
                 {at(kDay2, 0, 0), at(kDay2, 0, 0)},
                 {at(kDay3, 1, 0, 30), at(kDay1, 1, 0)}}) {
            SCOPED_TRACE(testing::Message() << incoming << " " << from.toString().toStdString());
            CallQuery query;
            query.incoming = incoming;
            query.from = from;
            query.to = to;
            long count = 0;
            qint64 seconds = 0;
            ASSERT_TRUE(calls::Totals(db, query, &count, &seconds)) << db.LastError().toStdString();
            long expectedCount = 0;
            qint64 expectedSeconds = 0;
            for (const Full& f : fullRead(incoming, from, to)) {
                ++expectedCount;
                expectedSeconds += f.duration;
            }
            EXPECT_EQ(count, expectedCount);
            EXPECT_EQ(seconds, expectedSeconds);
        }
    }
}

// WHEN the viewer starts THEN the incoming list has read nothing; the first time it is shown it
// lists its calls.
TEST_F(PagedListTest, IncomingListReadsItsCallsWhenFirstShown)
{
    const QDateTime today(vl::currentClock().localNow().date(), QTime(9, 0));
    addIncoming(today, 10, 0, "0999", "today");
    frame = startViewer();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->m_pReceiveView, nullptr);
    EXPECT_TRUE(frame->m_pReceiveView->WaitUntilLoaded());
    EXPECT_EQ(frame->m_pReceiveView->GetItemCount(), 0);
    QTest::mouseClick(frame->m_wndSearchBar->m_ctlIncoming, Qt::LeftButton);
    ASSERT_TRUE(frame->m_pReceiveView->WaitUntilLoaded());
    ASSERT_EQ(frame->m_pReceiveView->GetItemCount(), 1);
    EXPECT_EQ(frame->m_pReceiveView->GetItemText(0, 2), "0999");
    EXPECT_EQ(countText(), "1");
}
