#include "DataFixture.h"
#include "search/SearchCriteria.h"

using search::Period;
using search::QueueCriteria;
using search::RecordCriteria;
using search::SearchCondition;
using search::VoiceMailCriteria;

namespace {
QDate day(int d) { return QDate(2026, 1, d); }

// Where a list's condition is tried, and the key of its rows.
struct Source {
    const char* table;
    const char* key;
};
const Source kRecordings{"QryAllInfo", "CallInfoID"}, kQueue{"VStampMail", "ID"}, kVoiceMail{"VmsInfo", "CallInfoID"};

struct CriteriaCase {
    const char* what;
    SearchCondition condition;
    Source source;
    QList<int> ids;
};
}   // namespace

// The conditions of the three lists, run on the real data source: users' texts taken literally
// (their '%', '_' and '\' too), day ranges that hold their last day whole, and periods that hold
// no day.
class SearchCriteriaTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        exec("INSERT INTO Customer (CustomerID, Name, Phone) VALUES (11, '100%한국', '0315550000'),"
             " (12, '1000한국', '0319990000'), (13, 'a_b', '0411'), (14, 'axb', '0412'), (15, 'c\\d', '0511'),"
             " (16, 'Noname', '0512'), (17, 'Park', '02-123-4567'), (18, 'Choi', '(032) 777-0000')");
        exec("INSERT INTO \"Group\" (GroupID, Name) VALUES (1, '영업_부'), (2, '영업X부'), (3, '해외 영업')");
        exec("INSERT INTO GroupInfo (GroupID, CustomerID) VALUES (1, 11), (2, 12), (3, 17)");
        exec("INSERT INTO CallInfo (CallInfoID, CustomerID, StartDate, StartTime, EndDate, EndTime) VALUES"
             " (1, 11, '20260105', '090000', '20260105', '091000'), (2, 12, '20260104', '105959', '20260104', '110500'),"
             " (3, 13, '20260103', '110000', '20260103', '110100'), (4, 14, '20260103', '120000', '20260103', '120100'),"
             " (5, 15, '20260102', '080000', '20260102', '080100'), (6, 16, '20260101', '080000', '20260101', '080100'),"
             " (7, 17, '20251231', '070000', '20251231', '070100'), (8, 18, '20251231', '070000', '20251231', '070100')");
        const QString queue = "INSERT INTO VStampMail (ID, fto, fmailcc, ftitle, fsendtime, frecordtime, fsendflag,"
                              " fresult, fsendkind) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0)";
        auto at = [](int d, QTime t) { return QDateTime(day(d), t); };
        exec(queue, {1, "kim@example.com", "", "50% 할인", at(5, QTime(23, 59, 59, 500)), at(4, QTime(10, 0))});
        exec(queue, {2, "k1m@example.com", "kim@example.com", "500 할인", at(6, QTime(0, 0)), at(5, QTime(9, 0))});
        exec(queue, {3, "lee_s@example.com", "", "", at(5, QTime(0, 0)), at(5, QTime(0, 0))});
        exec(queue, {4, "leeXs@example.com", "", QVariant(QMetaType(QMetaType::QString)), at(4, QTime(12, 0)), at(3, QTime(23, 59, 59))});
        exec("INSERT INTO VmsInfo (CallInfoID, fVoice, StartDate, StartTime) VALUES (1, 1, '20260105', '235959'),"
             " (2, 0, '20260105', '100000'), (3, 1, '20260104', '000000'), (4, 1, '20260103', '120000')");
    }

    QList<int> found(const Source& source, const SearchCondition& c)
    {
        QList<int> ids;
        const QString sql = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3 ORDER BY 1").arg(source.key, source.table, c.text);
        for (const QVariantList& row : rows(sql, c.params))
            ids << row.value(0).toInt();
        return ids;
    }
};

TEST_F(SearchCriteriaTest, EachConditionFindsItsRowsInTheDatabase)
{
    const Period none{};
    const Period fourth{true, day(4), day(4)}, empty{true, day(5), day(4)};
    auto record = search::RecordCondition;
    auto queue = search::QueueCondition;
    auto voice = search::VoiceMailCondition;
    const CriteriaCase cases[] = {
        // Texts as typed: the wild cards of LIKE and its escape character are the user's letters.
        {"name with a percent sign", record({.criterion = 1, .customer = "100%"}), kRecordings, {1}},
        {"name with an underscore", record({.criterion = 1, .customer = "a_b"}), kRecordings, {3}},
        {"name with a backslash", record({.criterion = 1, .customer = "c\\d"}), kRecordings, {5}},
        {"brackets stand for any characters", record({.criterion = 1, .customer = "[Noname]"}), kRecordings, {6}},
        {"phone without its hyphens", record({.criterion = 5, .phone = "03-15 5"}), kRecordings, {1}},
        {"phone with an underscore", record({.criterion = 5, .phone = "0_1"}), kRecordings, {}},
        {"group with an underscore", record({.criterion = 6, .group = "영업_"}), kRecordings, {1}},
        // Numbers and group names compare without what they are written with, on both sides.
        {"phone stored with hyphens", record({.criterion = 5, .phone = "02123"}), kRecordings, {7}},
        {"phone stored with brackets and a blank", record({.criterion = 5, .phone = "032-777"}), kRecordings, {8}},
        {"phone typed with brackets", record({.criterion = 5, .phone = "(02) 12"}), kRecordings, {7}},
        {"group named with a blank", record({.criterion = 6, .group = "해외 영"}), kRecordings, {7}},
        {"address with an underscore", queue({.criterion = 1, .address = "k_m"}), kQueue, {}},
        {"address as recipient or copy", queue({.criterion = 1, .address = "kim@"}), kQueue, {1, 2}},
        {"address with its underscore", queue({.criterion = 1, .address = "lee_s"}), kQueue, {3}},
        {"title with a percent sign", queue({.criterion = 2, .title = "50%"}), kQueue, {1}},
        {"no title: none or empty", queue({.criterion = 2, .title = ""}), kQueue, {3, 4}},
        // Day ranges: both bounds belong to the range, the last day to its last moment.
        {"recording days", record({.criterion = 0, .from = day(3), .to = day(4)}), kRecordings, {2, 3, 4}},
        {"recording hours to the end of the last", record({.criterion = 2, .hourFrom = 9, .hourTo = 10}), kRecordings, {1, 2}},
        {"send times of one day", queue({.criterion = 0, .from = day(5), .to = day(5)}), kQueue, {1, 3}},
        {"arrival days", voice({.criterion = 0, .from = day(4), .to = day(5)}), kVoiceMail, {1, 2, 3}},
        {"recording period", record({.criterion = 2, .period = fourth, .hourFrom = 9, .hourTo = 10}), kRecordings, {2}},
        {"queue period by the recording time", queue({.criterion = 1, .period = fourth, .address = "kim@"}), kQueue, {1}},
        {"voice messages of the period", voice({.criterion = 1, .period = {true, day(4), day(5)}, .kind = 0}), kVoiceMail, {1, 3}},
        {"contact numbers without a period", voice({.criterion = 1, .period = none, .kind = 1}), kVoiceMail, {2}},
        {"the date criterion ignores the recordings' period", record({.criterion = 0, .period = empty, .from = day(5), .to = day(5)}), kRecordings, {1}},
        // A range that ends before it begins holds nothing, in every list.
        {"empty recording days", record({.criterion = 0, .from = day(5), .to = day(4)}), kRecordings, {}},
        {"empty recording period", record({.criterion = 1, .period = empty, .customer = "한국"}), kRecordings, {}},
        {"empty queue period, also on the send time", queue({.criterion = 0, .period = empty, .from = day(3), .to = day(6)}), kQueue, {}},
        {"empty voice-mail period", voice({.criterion = 1, .period = empty, .kind = 0}), kVoiceMail, {}},
        {"empty arrival days", voice({.criterion = 0, .from = day(5), .to = day(4)}), kVoiceMail, {}},
    };
    for (const CriteriaCase& c : cases) {
        ASSERT_TRUE(c.condition.valid) << c.what;
        EXPECT_EQ(found(c.source, c.condition), c.ids) << c.what << ": " << c.condition.text.toStdString();
    }
}

TEST(SearchCriteria, ChoicesOutsideTheListsMakeNoCondition)
{
    EXPECT_FALSE(search::RecordCondition({.criterion = 4, .importance = -1}).valid) << "no importance chosen";
    EXPECT_FALSE(search::RecordCondition({.criterion = 8}).valid);
    EXPECT_FALSE(search::QueueCondition({.criterion = 3, .status = 4}).valid);
    EXPECT_FALSE(search::QueueCondition({.criterion = 4}).valid);
    EXPECT_FALSE(search::VoiceMailCondition({.criterion = 2}).valid);
}
