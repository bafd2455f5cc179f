#pragma once
// The data source VelmoraID of a test's own and the database the installation script makes, for
// every test that reaches the real ODBC stack (other test folders include this from here).
#include "data/DeferredWrites.h"
#include "platform/db/Database.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>
#include <optional>

namespace datatest {

// The tests' own PostgreSQL server (scripts/pg-test-server.sh) when VELMORA_TEST_PG names its state
// file: the data-layer and viewer tests run once on each engine.
struct TestServer {
    QString host;   // the socket's folder
    QString port;
    QString passFile;   // the log-in Admin's password
};

inline const std::optional<TestServer>& PostgresServer()
{
    static const std::optional<TestServer> server = []() -> std::optional<TestServer> {
        const QString state = QString::fromLocal8Bit(qgetenv("VELMORA_TEST_PG"));
        if (state.isEmpty())
            return std::nullopt;
        QFile file(state);
        if (!file.open(QIODevice::ReadOnly))
            return TestServer{};   // the server did not start: every test fails on connecting
        TestServer s;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString l = QString::fromLocal8Bit(line.trimmed());
            const QString value = l.section('=', 1);
            if (l.startsWith("PGTEST_HOST="))
                s.host = value;
            else if (l.startsWith("PGTEST_PORT="))
                s.port = value;
            else if (l.startsWith("PGTEST_PASSFILE="))
                s.passFile = value;
        }
        return s;
    }();
    return server;
}

inline bool OnPostgres() { return PostgresServer().has_value(); }

// Runs SQL with psql as the log-in Admin on `database` of the test server; its output when it
// succeeded.
inline std::optional<QString> ServerSql(const QString& sql, const QString& database = "postgres")
{
    const TestServer& s = *PostgresServer();
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSFILE", s.passFile);
    psql.setProcessEnvironment(env);
    psql.start("psql", {"-X", "-q", "-w", "-At", "-v", "ON_ERROR_STOP=1", "-h", s.host, "-p", s.port, "-U", "Admin", "-d", database, "-c", sql});
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0) {
        ADD_FAILURE() << sql.toStdString() << ": " << psql.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
}

// The database of the running test on the server: made for each test and dropped at its end,
// under one name per test process, so that the data source reads the same in every test (the
// driver manager keeps what it read of the data-source files).
inline QString ServerDatabase() { return QStringLiteral("velmora_t%1").arg(QCoreApplication::applicationPid()); }

inline void DropServerDatabase()
{
    vl::db::CloseIdleConnections();   // the thread's kept connections to it first
    if (OnPostgres())
        ServerSql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(ServerDatabase()));
}

// ODBCINI and ODBCSYSINI in `folder` while the object lives, so no test reads or writes the
// account's data sources; the previous values come back after. A test's server database goes
// with it. The thread's idle connections are closed at both changes: the driver manager would
// read the files of an open connection's time for every new one.
class OwnDataSource {
public:
    explicit OwnDataSource(const QString& folder)
        : m_ini(qgetenv("ODBCINI")), m_sysIni(qgetenv("ODBCSYSINI"))
    {
        vl::db::CloseIdleConnections();
        QDir().mkpath(folder);
        qputenv("ODBCINI", (folder + "/odbc.ini").toLocal8Bit());
        qputenv("ODBCSYSINI", folder.toLocal8Bit());
    }
    ~OwnDataSource()
    {
        // No row of this test lands in the next test's database.
        StopDeferredWrites(2000);
        DropServerDatabase();
        vl::db::CloseIdleConnections();
        qputenv("ODBCINI", m_ini);
        qputenv("ODBCSYSINI", m_sysIni);
    }
    OwnDataSource(const OwnDataSource&) = delete;
    OwnDataSource& operator=(const OwnDataSource&) = delete;

private:
    QByteArray m_ini, m_sysIni;
};

// The arguments of install-db.sh that name the test's server database.
inline QStringList ServerArguments()
{
    const TestServer& s = *PostgresServer();
    return {"--host", s.host, "--port", s.port, "--database", ServerDatabase(), "--user", "Admin"};
}

// The installation script's database for `home`, with the data source VelmoraID naming it: the
// SQLite file in the home, or on the server a fresh copy of the template that the script's server
// form made (the script run again here finds the schema and registers the data source). Run again
// in a test, the database there stays.
inline void InstallDatabase(const QString& home)
{
    QStringList arguments{QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-db.sh")};
    if (OnPostgres()) {
        const auto exists = ServerSql(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(ServerDatabase()));
        ASSERT_TRUE(exists);
        if (*exists == "0") {
            ASSERT_TRUE(ServerSql(QStringLiteral("CREATE DATABASE %1 TEMPLATE velmora_template").arg(ServerDatabase())));
        }
        arguments << ServerArguments();
    }
    arguments << home;
    QProcess install;
    install.start("bash", arguments);
    ASSERT_TRUE(install.waitForFinished(30000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
}

// The data source then names a database that is gone: the SQLite file of `home` (the driver may
// not create one) or the test's server database.
inline void RemoveDatabase(const QString& home)
{
    if (OnPostgres()) {
        ASSERT_TRUE(ServerSql(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(ServerDatabase())));
        return;
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(home + "/Database/Velmora.db" + suffix);
}

// Runs a query on a connection of the caller's own and returns its rows, once the rows the program
// handed to the database are in (or after 15 s).
inline QList<QVariantList> Rows(const QString& sql, const QVariantList& params = {})
{
    FlushDeferredWrites(15000);
    vl::db::Database db;
    EXPECT_TRUE(db.Open({"VelmoraID", "Admin", "KZWP"})) << db.LastError().toStdString();
    QList<QVariantList> out;
    QSqlQuery q(db.Handle());
    q.prepare(sql);
    for (const auto& p : params)
        q.addBindValue(p);
    EXPECT_TRUE(q.exec()) << sql.toStdString();
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i)
            r << q.value(i);
        out << r;
    }
    return out;
}

// Runs one statement on a connection of the caller's own.
inline void Exec(const QString& sql, const QVariantList& params = {})
{
    vl::db::Database db;
    ASSERT_TRUE(db.Open({"VelmoraID", "Admin", "KZWP"})) << db.LastError().toStdString();
    ASSERT_TRUE(db.Execute(sql, params)) << db.LastError().toStdString();
}

}   // namespace datatest
