/*
 * Gives each test a program home and database of its own, and ties the process-wide settings to
 * them for as long as the test runs. SetUp points the global paths and the ODBC variables at the
 * new home first, because the installation script it then starts inherits that environment. The
 * query helpers open a connection on every call, so a test looks at the database apart from the
 * objects it is testing.
 */
#pragma once
#include "TestHome.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "platform/db/Database.h"
#include "platform/msg/Clock.h"
#include "platform/profile/Profile.h"

#include <QDate>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A fresh home with its own database, installed by the installation script, and a data source
// VelmoraID of its own (ODBCINI/ODBCSYSINI in the test's folder); every message box recorded.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<velmora::test::TestHome>();
        vl::Profile::resetUser();
        g_env.m_strAppPath = home->home();
        theApp.m_strAppPath = home->home();
        odbcIni = home->path("odbc/odbc.ini");
        savedIni = qgetenv("ODBCINI");
        savedSysIni = qgetenv("ODBCSYSINI");
        QDir().mkpath(home->path("odbc"));
        qputenv("ODBCINI", odbcIni.toLocal8Bit());
        qputenv("ODBCSYSINI", home->path("odbc").toLocal8Bit());
        QProcess install;
        install.start("bash", {QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-db.sh"), home->home()});
        // A fatal failure here skips the test body but not TearDown, so the old variables must
        // already be saved.
        ASSERT_TRUE(install.waitForFinished(30000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        messages.clear();
        SetMessageBoxHandler([this](const QString& text, UINT) {
            messages << text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is.
        SetMessageBoxHandler({});
        qputenv("ODBCINI", savedIni);
        qputenv("ODBCSYSINI", savedSysIni);
        vl::Profile::resetUser();
        home.reset();
    }

    QString todaysLog() const
    {
        // The date comes from the program's clock; 17 December 2026 gives VLD_2026-12-17.log.
        return QString::fromUtf8(velmora::test::readFile(
            home->path("Log/VLD_" + vl::currentClock().localNow().date().toString("yyyy-MM-dd") + ".log")));
    }

    // Runs a query on a connection of the test's own and returns its rows.
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {})
    {
        vl::db::Database db;
        // EXPECT, since ASSERT needs a void function; after a failed query the result is an empty
        // list.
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
    void exec(const QString& sql, const QVariantList& params = {})
    {
        vl::db::Database db;
        // A failed ASSERT leaves only this helper; the calling test runs on, marked as failed.
        ASSERT_TRUE(db.Open({"VelmoraID", "Admin", "KZWP"}));
        ASSERT_TRUE(db.Execute(sql, params)) << db.LastError().toStdString();
    }

    std::unique_ptr<velmora::test::TestHome> home;
    QString odbcIni;
    QByteArray savedIni, savedSysIni;
    QStringList messages;
};
