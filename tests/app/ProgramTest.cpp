#include "OwnProcess.h"
#include "PrivateSecretService.h"
#include "TestHome.h"
#include "Wait.h"
#include "platform/secret/KeyStore.h"
#include "platform/secret/Secret.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(VELMORA_BUILD_HOME "/velmora-desk");

QString todaysLog(const velmora::test::TestHome& home)
{
    return QString::fromUtf8(
        velmora::test::readFile(home.path("Log/VLD_" + QDate::currentDate().toString("yyyy-MM-dd") + ".log")));
}

bool waitFor(const std::function<bool()>& done, int ms = 20000) { return velmora::test::WaitFor(done, ms); }

void startProgram(QProcess& p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProgram(kProgram);
    p.start();
    ASSERT_TRUE(p.waitForStarted());
}

void setModelWithoutAgent(const velmora::test::TestHome& home)
{
    velmora::test::writeFile(home.configHome() + "/DRAV/Velmora Desk.conf", "[Run]\nnModel=1\n");
}

}   // namespace

// WHEN the program starts on an empty home THEN it writes its daily log; a second copy ends at
// once with status 0; after the first is killed outright a new start runs (no stale lock).
TEST(Program, SingleInstanceDailyLogAndNoStaleLock)
{
    velmora::test::TestHome home;
    QProcess first;
    startProgram(first);
    ASSERT_TRUE(waitFor([&] { return !todaysLog(home).isEmpty(); })) << "no daily log";
    const QRegularExpression form(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d >> .+$)");
    for (const QString& line : todaysLog(home).split('\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(form.match(line).hasMatch()) << qPrintable(line);

    QProcess second;
    startProgram(second);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));

    QProcess third;
    startProgram(third);
    EXPECT_FALSE(third.waitForFinished(1500)) << "a new start after a kill must run";
    third.kill();
    third.waitForFinished();
}

// WHEN the program runs with the simulated telephone and is asked to end THEN it opens the
// telephone, shuts down in order and saves its settings.
TEST(Program, EndsInOrderOnRequest)
{
    velmora::test::TestHome home;
    setModelWithoutAgent(home);
    QProcess phone;
    phone.setProgram(QStringLiteral(VELMORA_BUILD_HOME "/velmora-phonesim"));
    phone.start();
    ASSERT_TRUE(phone.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return phone.canReadLine() || phone.waitForReadyRead(100); }));
    EXPECT_TRUE(phone.readLine().startsWith("ready"));
    QProcess p;
    startProgram(p);
    ASSERT_TRUE(waitFor([&] { return todaysLog(home).contains(">> Velmora Desk started"); }))
        << qPrintable(todaysLog(home));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(todaysLog(home).contains(">> Velmora Desk ended"));
    EXPECT_FALSE(todaysLog(home).contains("m_usb.Open failed"));
    phone.kill();
    phone.waitForFinished();
    const QByteArray profile = velmora::test::readFile(home.configHome() + "/DRAV/Velmora Desk.conf");
    EXPECT_TRUE(profile.contains("nRingCount=15")) << profile.constData();
    // The settings' folders exist.
    EXPECT_TRUE(QDir(home.path("Database/Wave/" + QDate::currentDate().toString("yyyy_MM_dd"))).exists());
}

// WHEN the program runs on a desktop with a Secret Service, a remote-access PIN stored in the clear
// by an older version THEN at its end the PIN is saved protected under the key the Secret Service
// keeps, and no key file lies beside the settings.
TEST(Program, SecretsUnderTheSecretServiceKey)
{
    if (!velmora::test::RunsInItsOwnProcess())
        return;
    velmora::test::TestHome home;
    velmora::test::PrivateSecretService service;
    ASSERT_TRUE(service.start()) << qPrintable(service.error());
    velmora::test::writeFile(home.configHome() + "/DRAV/Velmora Desk.conf", "[Run]\nnModel=1\n[Ars]\nstrPasswd=2468\n");
    QProcess phone;
    phone.setProgram(QStringLiteral(VELMORA_BUILD_HOME "/velmora-phonesim"));
    phone.start();
    ASSERT_TRUE(phone.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return phone.canReadLine() || phone.waitForReadyRead(100); }));
    QProcess p;
    startProgram(p);
    ASSERT_TRUE(waitFor([&] { return todaysLog(home).contains(">> Velmora Desk started"); }))
        << qPrintable(todaysLog(home));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitCode(), 0);
    phone.kill();
    phone.waitForFinished();

    QSettings profile(home.configHome() + "/DRAV/Velmora Desk.conf", QSettings::NativeFormat);
    const QString pin = profile.value("Ars/strPasswd").toString();
    EXPECT_TRUE(pin.startsWith("vlp1:")) << qPrintable(pin);
    EXPECT_FALSE(QFile::exists(home.configHome() + "/DRAV/velmora.key"));
    QByteArray key;
    EXPECT_EQ(vl::secret::service::ReadKey(&key), vl::secret::service::Result::Ok);
    EXPECT_EQ(vl::secret::Unprotect(pin), "2468");
}

// WHEN the program is asked to end while a message box waits for the user THEN it ends in order
// all the same, exit status 0, the daily log saying it ended: a box of start-up (the telephone
// cannot be opened) and a box of the running program (the telephone unplugged).
TEST(Program, EndsInOrderWhileAMessageBoxIsOpen)
{
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "start-up");
        velmora::test::TestHome home;
        setModelWithoutAgent(home);
        QProcess phone;
        phone.setProgram(QStringLiteral(VELMORA_BUILD_HOME "/velmora-phonesim"));
        phone.setArguments(running ? QStringList{"--interactive"} : QStringList{"-c", "unplug"});
        phone.start();
        ASSERT_TRUE(phone.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return phone.canReadLine() || phone.waitForReadyRead(100); }));
        QProcess p;
        startProgram(p);
        if (running) {
            ASSERT_TRUE(waitFor([&] { return todaysLog(home).contains(">> Velmora Desk started"); }))
                << qPrintable(todaysLog(home));
            phone.write("unplug\n");
            phone.waitForBytesWritten(5000);
        }
        const char* shown = running ? "OnDeviceRemoved Called" : "m_usb.Open failed";
        ASSERT_TRUE(waitFor([&] { return todaysLog(home).contains(shown); })) << qPrintable(todaysLog(home));
        QThread::msleep(500);   // the box is up
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(15000)) << "still running with the box open";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(todaysLog(home).contains(">> Velmora Desk ended")) << qPrintable(todaysLog(home));
        phone.closeWriteChannel();
        phone.kill();
        phone.waitForFinished();
    }
}

// WHEN the program starts on a fresh home whose model has the FTP agent, though no agent program
// is there, and no telephone can be opened THEN start-up runs through without waiting for a box:
// it logs that it started, the missing agent once; and a kill request ends it in order.
TEST(Program, FreshHomeStartsWithoutWaitingForABox)
{
    velmora::test::TestHome home;
    QProcess phone;   // its sound device, with the telephone itself unplugged
    phone.setProgram(QStringLiteral(VELMORA_BUILD_HOME "/velmora-phonesim"));
    phone.setArguments({"-c", "unplug"});
    phone.start();
    ASSERT_TRUE(phone.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return phone.canReadLine() || phone.waitForReadyRead(100); }));
    QProcess p;
    startProgram(p);
    ASSERT_TRUE(waitFor([&] { return todaysLog(home).contains(">> Velmora Desk started"); })) << qPrintable(todaysLog(home));
    EXPECT_TRUE(todaysLog(home).contains("m_usb.Open failed")) << "its box is up meanwhile";
    EXPECT_EQ(todaysLog(home).count("is not installed"), 1) << qPrintable(todaysLog(home));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(todaysLog(home).contains(">> Velmora Desk ended")) << qPrintable(todaysLog(home));
    phone.kill();
    phone.waitForFinished();
}
