#pragma once
// The notifier windows' tests: a fresh home with the installed database, the manual clock, a
// recording call-thread poster and main window, every message box recorded, and a real SMTP
// server for the e-mail they send.
#include "DataSourceFixture.h"
#include "SmtpTestServer.h"
#include "TestHome.h"
#include "callproc/CallThread.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "platform/msg/Clock.h"
#include "platform/profile/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace notifiertest {

struct Post {
    bool toNotifier;
    UINT message;
    WPARAM wParam;
};

// Keeps posts to both targets in one list, so their relative order can be checked; nothing is
// delivered. SetUp does not install it.
class FakePoster : public ICallPoster {
public:
    void PostCallThread(UINT message, WPARAM wParam) override { posts.push_back({false, message, wParam}); }
    void PostNotifier(UINT message, WPARAM wParam) override { posts.push_back({true, message, wParam}); }
    // Counts the message for both targets together; look at `toNotifier` in `posts` when the
    // target matters.
    int count(UINT message) const
    {
        int n = 0;
        for (const Post& p : posts)
            n += p.message == message ? 1 : 0;
        return n;
    }
    std::vector<Post> posts;
};

// Remembers only the message counts it is given; the other calls do nothing, and the phone text is
// always empty.
class FakeMainWindow : public IMainWindow {
public:
    void SetPhoneText(const QString&) override {}
    QString GetPhoneText() const override { return {}; }
    void SetModeText(const QString&) override {}
    void SetMessageCount(int count) override { counts.push_back(count); }
    void OnCallerID(const QString&, const QString&, const QString&) override {}
    void PostCommand(UINT) override {}
    void SendCommand(UINT) override {}
    void PostWindowMessage(UINT, WPARAM, LPARAM) override {}
    void SetTimer(UINT, UINT) override {}
    void KillTimer(UINT) override {}
    std::vector<int> counts;
};

inline QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& e : v.toArray())
        out << e.toString();
    return out;
}

// Wednesday morning.
inline QDateTime StartTime() { return QDateTime(QDate(2026, 12, 16), QTime(10, 0)); }

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<velmora::test::TestHome>();
        vl::Profile::resetUser();
        g_env.m_strAppPath = home->home();
        theApp.m_strAppPath = home->home();
        theApp.m_strVoiceMailPath = home->path("VoiceMail");
        QDir().mkpath(home->path("VoiceMail"));
        dataSource = std::make_unique<datatest::OwnDataSource>(home->path("odbc"));
        // A fatal failure inside a helper only leaves that helper. The wrapper makes SetUp stop as
        // well, instead of going on without a database.
        ASSERT_NO_FATAL_FAILURE(datatest::InstallDatabase(home->home()));
        SetMessageBoxHandler([this](const QString& text, UINT) {
            // The handler may be called from a real notifier thread while the fixture belongs to
            // the test's thread, hence the lock.
            std::lock_guard<std::mutex> guard(boxLock);
            boxes << text;
            return IDOK;
        });
        ResetCallState();
        // Set after the general reset, so that this is the value the test starts with.
        g_env.m_line.m_chStatusP = 'p';
        g_env.m_nRetryCount = 3;
        g_env.m_strError = QString();
        g_env.m_ars.fEmailAlarm = 0;
        g_env.m_ars.fCallAlarm = 0;
        g_env.m_ars.nAlarmOpt = 0;
        g_env.m_ars.strEmailID = QStringLiteral("owner@velmora.test");
        g_env.m_ars.strAlarmTelno = QStringLiteral("010-5555-6666");
        g_env.m_pBackMainWnd = nullptr;
        // Nothing listens on this port, so a test that starts no server gets a quick connection
        // failure and sends no mail anywhere.
        useMailServer(QStringLiteral("127.0.0.1:%1").arg(velmora::test::ClosedLoopbackPort()));
        theApp.m_strEmail = QStringLiteral("desk@velmora.test");
        g_env.m_mail.fESMTPUse = 0;
    }
    void TearDown() override
    {
        g_env.m_pBackMainWnd = nullptr;
        g_env.m_mail.SMTPAddr = QString();
        theApp.m_strEmail = QString();
        // The handler captures the fixture and must be gone before the fixture is.
        SetMessageBoxHandler({});
        dataSource.reset();
        vl::Profile::resetUser();
        home.reset();
    }

    static void useMailServer(const QString& address) { g_env.m_mail.SMTPAddr = address; }
    // A real server taking every message; the test fails when it cannot start.
    std::unique_ptr<velmora::test::SmtpTestServer> startServer(const QStringList& options = {"--no-auth"})
    {
        auto server = std::make_unique<velmora::test::SmtpTestServer>(options);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the server. The caller owns it and must keep it while mail is expected.
        EXPECT_TRUE(server->start()) << qPrintable(server->error());
        useMailServer(server->address());
        return server;
    }

    // Moves the manual clock and delivers the ticks that came due (on this thread).
    void advance(std::uint32_t ms)
    {
        clock.advance(ms);
        pump();
    }
    static void pump()
    {
        // Several rounds, since handling one event can post another; the fixed number keeps the
        // call from running forever.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {}) { return datatest::Rows(sql, params); }
    void exec(const QString& sql, const QVariantList& params = {}) { datatest::Exec(sql, params); }
    QString todaysLog() const
    {
        // The date in the name comes from the manual clock, not the real one: at the start time
        // the file is Log/VLD_2026-12-16.log. Moving the clock past midnight changes which file is
        // read.
        return QString::fromUtf8(velmora::test::readFile(
            home->path("Log/VLD_" + vl::currentClock().localNow().date().toString("yyyy-MM-dd") + ".log")));
    }
    // Writes the bytes exactly as given and adds no WAV header, so it serves for other kinds of
    // attachment too.
    QString writeWave(const QString& name, const QByteArray& bytes)
    {
        velmora::test::writeFile(home->path("VoiceMail/" + name), bytes);
        return home->path("VoiceMail/" + name);
    }

    // Must stay declared before `scopedClock`, which refers to it: members are built in this order
    // and destroyed in reverse. Both exist before SetUp runs, so the setup already sees the manual
    // time.
    vl::ManualClock clock{StartTime()};
    vl::ScopedClock scopedClock{clock};
    std::unique_ptr<velmora::test::TestHome> home;
    std::unique_ptr<datatest::OwnDataSource> dataSource;
    FakePoster poster;
    std::mutex boxLock;
    QStringList boxes;
};

}   // namespace notifiertest
