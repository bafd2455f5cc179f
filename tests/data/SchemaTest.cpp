#include "DataFixture.h"
#include "data/CustomerSet.h"
#include "data/GroupSet.h"

#include <QProcess>

namespace {

// Every table and view of schema.sql with its columns in order, "name.column" in lower case, as
// SQLite itself reads the file.
QStringList sqliteColumns()
{
    QFile schema(QStringLiteral(VELMORA_SOURCE_DIR "/src/data/schema.sql"));
    EXPECT_TRUE(schema.open(QIODevice::ReadOnly));
    QProcess sqlite;
    sqlite.start("sqlite3", {":memory:"});
    EXPECT_TRUE(sqlite.waitForStarted());
    sqlite.write(".output /dev/null\n" + schema.readAll() + "\n.output stdout\n");
    sqlite.write("SELECT lower(m.name || '.' || p.name) FROM sqlite_master m, pragma_table_info(m.name) p "
                 "WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite%' ORDER BY lower(m.name), p.cid;\n");
    sqlite.closeWriteChannel();
    EXPECT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// WHEN the server's database is made from schema-pg.sql THEN it has the tables and views of
// schema.sql with the same columns in the same order, so the record sets that bind by position
// read the same on both.
TEST_F(DataTest, BothSchemaFormsHaveTheSameColumns)
{
    if (!datatest::OnPostgres())
        GTEST_SKIP() << "compares the server's database with schema.sql: runs on PostgreSQL only";
    QStringList server;
    for (const QVariantList& r : rows("SELECT lower(table_name || '.' || column_name) FROM information_schema.columns "
                                      "WHERE table_schema = 'public' ORDER BY lower(table_name), ordinal_position"))
        server << r[0].toString();
    const QStringList sqlite = sqliteColumns();
    ASSERT_GT(sqlite.size(), 150);
    for (qsizetype i = 0; i < std::max(server.size(), sqlite.size()); ++i)
        ASSERT_EQ(server.value(i).toStdString(), sqlite.value(i).toStdString()) << "column " << i;
}

// WHEN texts differ only in case THEN they compare equal on both engines, also as bound
// parameters and through LIKE ... ESCAPE with Korean text; the keys of new rows follow the
// reserved customer 1.
TEST_F(DataTest, TextsCompareWithoutCase)
{
    CCustomerSet customers;
    const LONG id = customers.AddCustomer(QStringLiteral("Kim Minsu 김민수"), "", "02-555-0101");
    EXPECT_EQ(id, 2);
    exec("INSERT INTO \"Group\" (Name) VALUES (?)", {QStringLiteral("Sales 영업")});
    exec("INSERT INTO GroupInfo (GroupID, CustomerID) VALUES (1, ?)", {int(id)});

    const struct {
        const char* sql;
        QString param;
    } cases[] = {
        {"SELECT CustomerID FROM Customer WHERE Name = ?", QStringLiteral("KIM MINSU 김민수")},
        {"SELECT CustomerID FROM Customer WHERE Name LIKE ? ESCAPE '\\'", QStringLiteral("%minsu 김%")},
        {"SELECT CustomerID FROM Customer WHERE Name LIKE ? ESCAPE '\\'", QStringLiteral("kim\\_minsu%")},
        {"SELECT CustomerID FROM QryAddrList WHERE GName = ?", QStringLiteral("SALES 영업")},
    };
    for (const auto& c : cases) {
        const auto r = rows(c.sql, {c.param});
        const int expected = QString(c.param).contains("\\_") ? 0 : 1;   // an escaped "_" is no wild card
        EXPECT_EQ(r.size(), expected) << c.sql << " " << c.param.toStdString();
    }
    CAddrListSet list;
    EXPECT_TRUE(list.FilterByGroup(QStringLiteral("sales 영업")));
    EXPECT_EQ(list.m_CustomerID, id);
}
