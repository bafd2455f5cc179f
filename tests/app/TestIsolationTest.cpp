#include "TestHome.h"
#include <QFileInfo>

#include <QDir>
#include <gtest/gtest.h>

// WHEN a test starts THEN its home, profile and runtime folders are fresh, private and apart
// from the user's own.
TEST(TestIsolation, EachTestHasItsOwnFolders)
{
    velmora::test::TestHome home;
    EXPECT_TRUE(QDir(home.home()).isEmpty());
    EXPECT_EQ(qEnvironmentVariable("VELMORA_HOME"), home.home());
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), home.configHome());
    EXPECT_EQ(QFileInfo(home.runtimeDir()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}
