#include "PrivateSecretService.h"
#include "TestHome.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

// Every test process runs with its own home, profile and runtime folder, so nothing
// touches the user's own files even when a test forgets to make its own.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test reaches the user's desktop session (its Secret Service above all); a test that
    // wants a Secret Service starts its own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", velmora::test::UnreachableSessionBus());
    ::testing::InitGoogleTest(&argc, argv);
    auto home = std::make_unique<velmora::test::TestHome>();
    QApplication app(argc, argv);
    int rc = RUN_ALL_TESTS();
    return rc;
}
