#include "DataFixture.h"
#include "core/ProgramHome.h"
#include "data/CustomerSet.h"
#include "data/DataSet.h"
#include "data/GroupSet.h"
#include "platform/profile/Profile.h"

#include <QProcess>
#include <tuple>

namespace {

// What SQLite itself makes of schema.sql: the rows of `query` over its catalogue, one text each.
QStringList sqliteSchema(const QByteArray& query)
{
    QFile schema(QStringLiteral(VELMORA_SOURCE_DIR "/src/data/schema.sql"));
    EXPECT_TRUE(schema.open(QIODevice::ReadOnly));
    QProcess sqlite;
    sqlite.start("sqlite3", {":memory:"});
    EXPECT_TRUE(sqlite.waitForStarted());
    sqlite.write(".output /dev/null\n" + schema.readAll() + "\n.output stdout\n");
    sqlite.write(query + "\n");
    sqlite.closeWriteChannel();
    EXPECT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}   // namespace

// WHEN the server's database is made from schema-pg.sql THEN it has the tables and views of
// schema.sql with the same columns in the same order, so the record sets that bind by position
// read the same on both, and the same indexes and triggers by name.
TEST_F(DataTest, BothSchemaFormsHaveTheSameColumns)
{
    if (!datatest::OnPostgres())
        GTEST_SKIP() << "compares the server's database with schema.sql: runs on PostgreSQL only";
    QStringList server;
    // SchemaVersion is the server's form of SQLite's user_version.
    for (const QVariantList& r : rows("SELECT lower(table_name || '.' || column_name) FROM information_schema.columns "
                                      "WHERE table_schema = 'public' AND table_name <> 'schemaversion' "
                                      "ORDER BY lower(table_name), ordinal_position"))
        server << r[0].toString();
    const QStringList sqlite = sqliteSchema("SELECT lower(m.name || '.' || p.name) FROM sqlite_master m, pragma_table_info(m.name) p "
                                            "WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite%' ORDER BY lower(m.name), p.cid;");
    ASSERT_GT(sqlite.size(), 150);
    for (qsizetype i = 0; i < std::max(server.size(), sqlite.size()); ++i)
        ASSERT_EQ(server.value(i).toStdString(), sqlite.value(i).toStdString()) << "column " << i;

    auto names = [this](const char* sql) {
        QStringList out;
        for (const QVariantList& r : rows(sql))
            out << r[0].toString();
        return out.join(' ').toStdString();
    };
    EXPECT_EQ(names("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = 'public' AND indexname NOT LIKE '%_pkey' "
                    "ORDER BY 1"),
              sqliteSchema("SELECT lower(name) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY 1;")
                  .join(' ')
                  .toStdString());
    EXPECT_EQ(names("SELECT lower(tgname) FROM pg_trigger WHERE NOT tgisinternal ORDER BY 1"),
              sqliteSchema("SELECT lower(name) FROM sqlite_master WHERE type = 'trigger' ORDER BY 1;").join(' ').toStdString());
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

// WHEN a desk is installed on the server under a log-in of the installation's setting THEN the
// script and the programs use the setting's password (":" and "\" included), the data source does
// not hold it, and a wrong or protected password, or another user than the programs', is refused.
TEST_F(DataTest, ServerInstallationTakesTheLogInFromTheSetting)
{
    if (!datatest::OnPostgres())
        GTEST_SKIP() << "the server form of the installation: runs on PostgreSQL only";
    const QString user = QStringLiteral("velmora_desk_%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("pa:ss\\w'rd");
    ASSERT_TRUE(datatest::ServerSql(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD 'pa:ss\\w''rd'").arg(user)));
    ASSERT_TRUE(datatest::ServerSql(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1; "
                                                   "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1")
                                        .arg(user),
                                    datatest::ServerDatabase()));
    const QString ini = velmora::IniPath();
    auto install = [&](const QString& pwd, const QString& asUser) {
        vl::WritePrivateProfileString("Install", "Database UID", user, ini);
        vl::WritePrivateProfileString("Install", "Database PWD", pwd, ini);
        QFile::remove(odbcIni);
        QProcess p;
        QStringList args = QStringList{VELMORA_SOURCE_DIR "/scripts/install-db.sh"} + datatest::ServerArguments();
        args[args.indexOf("--user") + 1] = asUser;
        p.start("bash", args << home->home());
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };

    auto [code, error] = install(password, user);
    ASSERT_EQ(code, 0) << error.toStdString();
    EXPECT_FALSE(QString::fromUtf8(velmora::test::readFile(odbcIni)).contains("pa:ss"));
    EXPECT_EQ(GetDefaultConnect().uid, user);
    {
        CCustomerSet customers;
        EXPECT_GT(customers.AddCustomer("desk two", "", "02-1"), 1) << customers.GetLastError().toStdString();
    }

    std::tie(code, error) = install("wrong", user);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(error.contains("cannot reach")) << error.toStdString();
    EXPECT_FALSE(error.contains("wrong"));
    std::tie(code, error) = install("vlp1:AAAA", user);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(error.contains("stored protected")) << error.toStdString();
    std::tie(code, error) = install(password, "Admin");
    EXPECT_NE(code, 0);
    EXPECT_TRUE(error.contains("Database UID")) << error.toStdString();

    // The log-in goes with the test (its connections first, with the database).
    datatest::DropServerDatabase();
    datatest::ServerSql(QStringLiteral("DROP ROLE %1").arg(user));
}

// WHEN the installation script finds an office's database of an older schema (no version, a table
// of other columns, the day summary and an index missing, a grant of the office's own) THEN it
// brings it to the current schema in place: every row kept, the summary and the digits counted
// from the rows, new keys after the old ones, the grant kept, the version recorded. A second run
// changes nothing; a column the schema does not know stops it, the database left as it was.
TEST_F(DataTest, ServerDatabaseOfAnOlderSchemaIsUpgraded)
{
    if (!datatest::OnPostgres())
        GTEST_SKIP() << "the server form of the installation: runs on PostgreSQL only";
    const QString reader = QStringLiteral("velmora_reader_%1").arg(QCoreApplication::applicationPid());
    auto sql = [](const QString& statement) {
        return datatest::ServerSql(statement, datatest::ServerDatabase()).value_or(QStringLiteral("(failed)"));
    };
    auto install = [&] {
        vl::db::CloseIdleConnections();
        QProcess p;
        p.start("bash", QStringList{VELMORA_SOURCE_DIR "/scripts/install-db.sh"} + datatest::ServerArguments() << home->home());
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    exec("INSERT INTO Customer (Name, Phone, Mobile) VALUES (?, '02-555-0101', '010 1234')", {QStringLiteral("김 고객")});
    exec("INSERT INTO Customer (Name, Phone) VALUES ('Lee', '031-77')");
    exec("INSERT INTO CallerLog (StartDateTime, EndDateTime, Duration, CustomerID, CallerID) VALUES "
         "('2026-01-01 10:00:00', '2026-01-01 10:01:00', 60, 2, '0255501'), "
         "('2026-01-01 23:59:00', '2026-01-02 00:01:00', 120, 0, '0312'), "
         "('2026-01-02 08:00:00', '2026-01-02 08:00:09', 9, 3, '03177')");
    exec("INSERT INTO Dialbook (DialedNo, StartDateTime, EndDateTime, Duration, CustomerID, CallUser) VALUES "
         "('0255501', '2026-01-03 09:00:00', '2026-01-03 09:00:30', 30, 2, 'me')");
    vl::db::CloseIdleConnections();
    // The older form: Dialbook without its last column, no summary of the calls, no version.
    sql("DROP TABLE SchemaVersion; DROP INDEX CallInfoByStart; DROP VIEW QryDialbook; "
        "ALTER TABLE Dialbook DROP COLUMN CallUser; DROP TRIGGER CallerLogDaysInsert ON CallerLog; "
        "DROP TRIGGER CallerLogDaysDelete ON CallerLog; DROP TRIGGER CallerLogDaysUpdate ON CallerLog; "
        "DROP TABLE CallerLogDays; DELETE FROM CustomerDigits WHERE CustomerID = 3;");
    datatest::ServerSql(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1").arg(reader));
    sql(QStringLiteral("GRANT SELECT ON CallerLog TO %1").arg(reader));
    const QString tables = "SELECT string_agg(t::text, '|' ORDER BY t::text) FROM %1 t";
    const QStringList kept{"Customer", "CallerLog", "CallInfo", "SystemInfo", "\"Group\""};
    auto contents = [&] {
        QStringList out;
        for (const QString& t : kept)
            out << sql(tables.arg(t));
        out << sql("SELECT string_agg(concat_ws(',', DialbookgingID, DialedNo, StartDateTime, Duration), '|') FROM Dialbook");
        return out;
    };
    const QStringList before = contents();

    auto [code, error] = install();
    ASSERT_EQ(code, 0) << error.toStdString();
    EXPECT_EQ(error, "");
    EXPECT_EQ(sql("SELECT Version FROM SchemaVersion"), "2");
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(sql("SELECT string_agg(concat_ws(',', StartDay, EndDay, Calls, Seconds), '|' ORDER BY StartDay, EndDay) "
                  "FROM CallerLogDays"),
              "2026-01-01,2026-01-01,1,60|2026-01-01,2026-01-02,1,120|2026-01-02,2026-01-02,1,9");
    EXPECT_EQ(sql("SELECT string_agg(CustomerID || ':' || Digits, ' ' ORDER BY CustomerID, Digits) FROM CustomerDigits"),
              "2:0101234 2:025550101 3:03177");
    EXPECT_EQ(sql("SELECT count(*) FROM pg_indexes WHERE indexname = 'callinfobystart'"), "1");
    EXPECT_EQ(sql(QStringLiteral("SELECT has_table_privilege('%1', 'callerlog', 'SELECT')").arg(reader)), "t");
    EXPECT_EQ(sql("SELECT count(*) FROM pg_namespace WHERE nspname = 'velmora_upgrade'"), "0");
    // The programs find what they need and go on writing, with keys after the old ones.
    EXPECT_EQ(rows("SELECT count(*) FROM QryDialbook WHERE CallUser IS NULL")[0][0].toInt(), 1);
    CCustomerSet customers;
    EXPECT_EQ(customers.AddCustomer("Park", "", "02-9"), 4) << customers.GetLastError().toStdString();
    exec("INSERT INTO CallerLog (StartDateTime, EndDateTime, Duration) VALUES ('2026-01-02 09:00:00', '2026-01-02 09:00:01', 1)");
    EXPECT_EQ(sql("SELECT max(CallerLogID) FROM CallerLog"), "4");
    EXPECT_EQ(sql("SELECT Calls FROM CallerLogDays WHERE StartDay = '2026-01-02'"), "2");

    // Again: nothing is made anew.
    const QString oid = sql("SELECT 'customer'::regclass::oid");
    std::tie(code, error) = install();
    EXPECT_EQ(code, 0) << error.toStdString();
    EXPECT_EQ(sql("SELECT 'customer'::regclass::oid"), oid);

    // A column of the office's own that the schema does not have: refused, nothing changed.
    vl::db::CloseIdleConnections();
    sql("DELETE FROM SchemaVersion; ALTER TABLE Customer ADD COLUMN Extra TEXT");
    std::tie(code, error) = install();
    EXPECT_NE(code, 0);
    EXPECT_TRUE(error.contains("no column extra of customer")) << error.toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM SchemaVersion"), "0");
    EXPECT_EQ(sql("SELECT 'customer'::regclass::oid"), oid);

    datatest::DropServerDatabase();
    datatest::ServerSql(QStringLiteral("DROP ROLE %1").arg(reader));
}
