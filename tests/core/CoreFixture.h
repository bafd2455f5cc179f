/*
 * Gives tests that touch the global environment a private starting point, through gtest's call of
 * SetUp before and TearDown after each test body. g_env itself is only repointed, so its other
 * fields keep what an earlier test left in them.
 */
#pragma once
#include "TestHome.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "platform/msg/Clock.h"
#include "platform/profile/Profile.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A fresh home and profile, the program folder pointed at it, and every message box recorded.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<velmora::test::TestHome>();
        vl::Profile::resetUser();
        g_env.m_strAppPath = home->home();
        messages.clear();
        SetMessageBoxHandler([this](const QString& text, UINT) {
            messages << text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The handler captures this, so it must go before the fixture dies.
        SetMessageBoxHandler({});
        vl::Profile::resetUser();
        home.reset();
    }

    QString todaysLog() const
    {
        return QString::fromUtf8(velmora::test::readFile(
            home->path("Log/VLD_" + vl::currentClock().localNow().toString("yyyy-MM-dd") + ".log")));
    }

    std::unique_ptr<velmora::test::TestHome> home;
    QStringList messages;
};
