/*
 * Starts the current test executable again with a filter for the running test, and turns the
 * child's outcome into this test's. It must be called from inside a running test, as the name
 * comes from gtest's current test info.
 */
#include "OwnProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace velmora::test {

namespace {

constexpr char kChildOf[] = "VELMORA_TEST_OWN_PROCESS";

}   // namespace

bool RunsInItsOwnProcess()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(info->test_suite_name()) + "." + QString::fromUtf8(info->name());
    // The variable carries the full name, such as Suite.Case, by which the child knows to go on
    // here instead of starting a child of its own.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1 || qEnvironmentVariable(kChildOf) == name)
        return true;

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildOf, name);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + name});
    const bool ended = child.waitForFinished(120000);
    if (!ended)
        child.kill();
    const QByteArray output = child.readAll();
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "in its own process:\n"
        << output.toStdString();
    return false;
}

}   // namespace velmora::test
