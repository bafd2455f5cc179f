#include "DataFixture.h"
#include "OldDatabase.h"
#include "data/SchemaCheck.h"

#include <QMap>

using datatest::Sqlite;

namespace {

struct InstallRun {
    int exitCode = -1;
    QString errors;
};

InstallRun runInstall(const QString& home)
{
    QProcess install;
    install.start("bash", {QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-db.sh"), home});
    EXPECT_TRUE(install.waitForFinished(60000));
    return {install.exitCode(), QString::fromUtf8(install.readAllStandardError())};
}

// Every row of every table but those left out, each value with its type (sqlite3's quote mode),
// in rowid order; for the tables named in `columns` only those columns.
QString rowsOf(const QString& db, const QMap<QString, QString>& columns = {}, const QStringList& leftOut = {})
{
    QString out;
    const QStringList tables =
        Sqlite(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name;")
            .split('\n', Qt::SkipEmptyParts);
    for (const QString& table : tables) {
        if (leftOut.contains(table))
            continue;
        out += "-- " + table + "\n";
        out += Sqlite(db, QStringLiteral(".mode quote\nSELECT %1 FROM \"%2\" ORDER BY rowid;\n").arg(columns.value(table, "*"), table));
    }
    return out;
}

QString schemaOf(const QString& db)
{
    return Sqlite(db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                      "ORDER BY type, name;");
}

class SchemaUpgradeTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (datatest::OnPostgres())
            GTEST_SKIP() << "upgrades a desk's own SQLite file; the server's database comes from schema-pg.sql "
                            "and has no older release";
    }
    QString db() const { return home->path("Database/Velmora.db"); }
    QString checkDatabase()
    {
        vl::db::Database connection;
        EXPECT_TRUE(connection.Open({"VelmoraID", "Admin", "KZWP"})) << connection.LastError().toStdString();
        return velmora::schema::CheckDatabase(connection, "/opt/data/install-db.sh", home->home());
    }
};

}   // namespace

// WHEN the installation script finds a database of the first release THEN it brings it to the
// schema of a fresh installation with every row and value kept (a call's new key is the rowid it
// had), the day summaries counted from the calls and the version recorded; the programs' check
// names what was missing and the script before, and nothing after; a second run changes nothing.
TEST_F(SchemaUpgradeTest, OldDatabaseIsUpgradedKeepingEveryRow)
{
    ASSERT_NO_FATAL_FAILURE(datatest::MakeOldDatabase(home->home()));
    const QString older = checkDatabase();
    EXPECT_TRUE(older.contains("CallerLogID")) << older.toStdString();
    EXPECT_TRUE(older.contains("CallerLogDays")) << older.toStdString();
    EXPECT_TRUE(older.contains("bash /opt/data/install-db.sh " + home->home())) << older.toStdString();

    const QString oldCallColumns = Sqlite(db(), "SELECT group_concat(name, ', ') FROM pragma_table_info('CallerLog');")
                                       .trimmed();
    const QString before = rowsOf(db());
    const QString oldRowids = Sqlite(db(), "SELECT rowid FROM CallerLog ORDER BY rowid;");

    const InstallRun upgrade = runInstall(home->home());
    ASSERT_EQ(upgrade.exitCode, 0) << upgrade.errors.toStdString();

    EXPECT_EQ(rowsOf(db(), {{"CallerLog", oldCallColumns}}, {"CallerLogDays", "DialbookDays"}), before);
    EXPECT_EQ(Sqlite(db(), "SELECT CallerLogID FROM CallerLog ORDER BY CallerLogID;"), oldRowids);
    EXPECT_EQ(Sqlite(db(), "PRAGMA user_version;").trimmed(), "2");
    EXPECT_EQ(Sqlite(db(), "SELECT name FROM sqlite_master WHERE name = 'CallInfoByStart';").trimmed(), "CallInfoByStart");

    const QString fresh = home->path("fresh.db");
    QFile schema(QStringLiteral(VELMORA_SOURCE_DIR "/src/data/schema.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    Sqlite(fresh, QString::fromUtf8(schema.readAll()));
    EXPECT_EQ(schemaOf(db()), schemaOf(fresh));

    EXPECT_EQ(Sqlite(db(), "SELECT * FROM CallerLogDays ORDER BY 1, 2; SELECT '-'; SELECT * FROM DialbookDays ORDER BY 1, 2;"),
              "2026-01-02|2026-01-02|1|60\n"
              "2026-01-02|2026-01-03|1|120\n"
              "2026-01-03|2026-01-03|2|600\n"
              "-\n"
              "2026-01-02|2026-01-02|1|42\n"
              "2026-01-03|2026-01-04|1|10\n");
    EXPECT_EQ(checkDatabase(), QString());

    // The triggers keep the summaries from here on; a new call takes the key after the last one.
    exec("INSERT INTO CallerLog (StartDateTime, EndDateTime, Duration, CustomerID, CallerID, CallFlag) "
         "VALUES ('2026-01-03 13:00:00', '2026-01-03 13:00:10', 10, 0, '1', 0)");
    EXPECT_EQ(rows("SELECT Calls, Seconds FROM CallerLogDays WHERE StartDay = '2026-01-03'"),
              (QList<QVariantList>{{3, 610}}));
    EXPECT_EQ(rows("SELECT max(CallerLogID) FROM CallerLog"), (QList<QVariantList>{{6}}));

    const QString dump = Sqlite(db(), ".dump");
    const InstallRun again = runInstall(home->home());
    ASSERT_EQ(again.exitCode, 0) << again.errors.toStdString();
    EXPECT_EQ(Sqlite(db(), ".dump"), dump);
}

// WHEN a program meets a database of an older release THEN it tells the user under its name,
// naming the installation script and the home, and writes it to the daily log; after the upgrade
// it says nothing.
TEST_F(SchemaUpgradeTest, ProgramsNameTheUpgradeOfAnOlderDatabase)
{
    ASSERT_NO_FATAL_FAILURE(datatest::MakeOldDatabase(home->home()));
    EXPECT_FALSE(velmora::schema::ReportOlderDatabase("Velmora Desk", home->home()));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Velmora Desk: ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("install-db.sh " + home->home())) << messages[0].toStdString();
    EXPECT_TRUE(todaysLog().contains("older than this program")) << todaysLog().toStdString();

    messages.clear();
    ASSERT_NO_FATAL_FAILURE(datatest::InstallDatabase(home->home()));
    EXPECT_TRUE(velmora::schema::ReportOlderDatabase("Velmora Desk", home->home()));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// WHEN the database has a column the schema does not know (nothing may be lost) THEN the script
// fails, names the column and leaves the database as it was.
TEST_F(SchemaUpgradeTest, UpgradeThatWouldDropAColumnLeavesTheDatabase)
{
    ASSERT_NO_FATAL_FAILURE(datatest::MakeOldDatabase(home->home()));
    Sqlite(db(), "ALTER TABLE CallerLog ADD COLUMN Branch VARCHAR(20); UPDATE CallerLog SET Branch = 'north';");
    const QString dump = Sqlite(db(), ".dump");

    const InstallRun upgrade = runInstall(home->home());
    EXPECT_NE(upgrade.exitCode, 0);
    EXPECT_TRUE(upgrade.errors.contains("Branch")) << upgrade.errors.toStdString();
    EXPECT_EQ(Sqlite(db(), ".dump"), dump);
}

// WHEN a database was made by the current schema before its version was recorded THEN the
// script records it and counts the summaries again, rows untouched.
TEST_F(SchemaUpgradeTest, CurrentTablesWithoutAVersionGetOne)
{
    exec("INSERT INTO Dialbook (CustomerID, DialedNo, StartDateTime, EndDateTime, Duration, CallMoney, CallUser) "
         "VALUES (0, '1', '2026-02-01 10:00:00', '2026-02-01 10:00:05', 5, 0, 'USER')");
    Sqlite(db(), "DELETE FROM DialbookDays; PRAGMA user_version = 0;");
    const QString before = rowsOf(db(), {}, {"DialbookDays"});

    const InstallRun upgrade = runInstall(home->home());
    ASSERT_EQ(upgrade.exitCode, 0) << upgrade.errors.toStdString();
    EXPECT_EQ(Sqlite(db(), "PRAGMA user_version;").trimmed(), "2");
    EXPECT_EQ(rowsOf(db(), {}, {"DialbookDays"}), before);
    EXPECT_EQ(Sqlite(db(), "SELECT * FROM DialbookDays;"), "2026-02-01|2026-02-01|1|5\n");
}
