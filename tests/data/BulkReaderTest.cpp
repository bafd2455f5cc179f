#include "DataFixture.h"
#include "platform/db/BulkReader.h"

namespace {

const vl::db::ConnectInfo kSource{"VelmoraID", "Admin", "KZWP"};

}   // namespace

// WHEN rows are read in blocks THEN every value comes as the UTF-8 text the database holds (NULL
// empty), across blocks, and a bound date-time selects exactly the rows Qt SQL's binding of the
// same value selects, also on the boundary; a value longer than the buffer says so.
TEST_F(DataTest, BulkReaderGivesTheTextsQtSqlGives)
{
    const QDateTime at(QDate(2026, 3, 14), QTime(10, 0, 0));
    for (int i = 0; i < 7; ++i) {
        exec("INSERT INTO CallerLog (StartDateTime, EndDateTime, Duration, CustomerID, CallerID, CallerName, CallFlag) "
             "VALUES (?, ?, ?, 0, ?, ?, 0)",
             {at.addSecs(i - 3), at.addSecs(i), i, QString("02-%1").arg(i), i == 2 ? QVariant() : QVariant("홍길동 " + QString(i * 120, 'x'))});
    }
    const QString sql = "SELECT CallerLogID, CAST(StartDateTime AS TEXT), CallerName, CallerID FROM CallerLog "
                        "WHERE StartDateTime >= ? AND EndDateTime <= ? ORDER BY CallerLogID";
    const QVariantList period{at.addSecs(-2), at.addSecs(5)};

    QStringList expected;
    vl::db::Database db;
    ASSERT_TRUE(db.Open(kSource));
    ASSERT_TRUE(db.Select(sql, period, [&](const QSqlQuery& q) {
        expected << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                        .join('|');
        return true;
    }));
    ASSERT_EQ(expected.size(), 5) << expected.join('\n').toStdString();

    vl::db::BulkReader reader(4, 512, 2);
    ASSERT_TRUE(reader.Open(kSource)) << reader.LastError().toStdString();
    ASSERT_TRUE(reader.Execute(sql, period)) << reader.LastError().toStdString();
    QStringList got;
    bool truncated = false;
    int rows;
    while ((rows = reader.Fetch()) > 0) {
        for (int r = 0; r < rows; ++r) {
            QStringList values;
            for (int c = 0; c < 4; ++c) {
                const std::string_view v = reader.Text(r, c);
                values << QString::fromUtf8(v.data(), qsizetype(v.size()));
            }
            if (reader.Truncated(r, 2))
                truncated = true;
            else
                got << values.join('|');
        }
    }
    ASSERT_EQ(rows, 0) << reader.LastError().toStdString();
    EXPECT_TRUE(truncated) << "the last name of 600 x does not fit 512 bytes";
    EXPECT_EQ(got, expected.mid(0, 4));
}
