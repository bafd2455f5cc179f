#pragma once
// The data source VelmoraID of a test's own and the database the installation script makes, for
// every test that reaches the real ODBC stack (other test folders include this from here).
#include "data/DeferredWrites.h"
#include "platform/db/Database.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>

namespace datatest {

// ODBCINI and ODBCSYSINI in `folder` while the object lives, so no test reads or writes the
// account's data sources; the previous values come back after.
class OwnDataSource {
public:
    explicit OwnDataSource(const QString& folder)
        : m_ini(qgetenv("ODBCINI")), m_sysIni(qgetenv("ODBCSYSINI"))
    {
        QDir().mkpath(folder);
        qputenv("ODBCINI", (folder + "/odbc.ini").toLocal8Bit());
        qputenv("ODBCSYSINI", folder.toLocal8Bit());
    }
    ~OwnDataSource()
    {
        // No row of this test lands in the next test's database.
        StopDeferredWrites(2000);
        qputenv("ODBCINI", m_ini);
        qputenv("ODBCSYSINI", m_sysIni);
    }
    OwnDataSource(const OwnDataSource&) = delete;
    OwnDataSource& operator=(const OwnDataSource&) = delete;

private:
    QByteArray m_ini, m_sysIni;
};

// The installation script's database in `home`, with the data source VelmoraID naming it.
inline void InstallDatabase(const QString& home)
{
    QProcess install;
    install.start("bash", {QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-db.sh"), home});
    ASSERT_TRUE(install.waitForFinished(30000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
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

} // namespace datatest
