#pragma once
#include "DataSourceFixture.h"
#include "TestHome.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "platform/msg/Clock.h"
#include "platform/profile/Profile.h"

#include <QDate>
#include <QFile>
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
        dataSource = std::make_unique<datatest::OwnDataSource>(home->path("odbc"));
        ASSERT_NO_FATAL_FAILURE(datatest::InstallDatabase(home->home()));
        messages.clear();
        SetMessageBoxHandler([this](const QString& text, UINT) {
            messages << text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        dataSource.reset();
        vl::Profile::resetUser();
        home.reset();
    }

    QString todaysLog() const
    {
        return QString::fromUtf8(velmora::test::readFile(
            home->path("Log/VLD_" + vl::currentClock().localNow().date().toString("yyyy-MM-dd") + ".log")));
    }

    // Takes the database away behind its data source, so that no connection opens (the data
    // source names it and may not make it). Removing the data source instead would stay in the
    // driver manager's memory of odbc.ini for the tests that follow in the same process.
    void loseDatabase()
    {
        if (datatest::OnPostgres()) {
            // The server's database stays; its data source goes (ctest runs each case alone).
            QFile::remove(odbcIni);
            return;
        }
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(home->path(QStringLiteral("Database/Velmora.db") + suffix));
    }

    // Runs a query on a connection of the test's own and returns its rows.
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {}) { return datatest::Rows(sql, params); }
    void exec(const QString& sql, const QVariantList& params = {}) { datatest::Exec(sql, params); }

    std::unique_ptr<velmora::test::TestHome> home;
    std::unique_ptr<datatest::OwnDataSource> dataSource;
    QString odbcIni;
    QStringList messages;
};
