#include "TestHome.h"
#include "platform/profile/Profile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using velmora::test::readFile;
using velmora::test::TestHome;
using velmora::test::writeFile;

// WHEN run-at-logon is switched on and off THEN the XDG autostart entry in the config folder is
// written with the program quoted as one argument, and removed again.
TEST(Autostart, WritesAndRemovesTheEntry)
{
    TestHome home;
    const QString file = home.configHome() + "/autostart/velmora-desk.desktop";
    EXPECT_EQ(vl::AutostartFile("velmora-desk"), file);

    QString error;
    ASSERT_TRUE(vl::SetAutostart(true, "velmora-desk", "Velmora Desk", "/opt/Velmora Desk/$HOME\\100%/velmora",
                                 &error))
        << error.toStdString();
    EXPECT_EQ(readFile(file), QByteArray("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Velmora Desk\n"
                                         "Exec=\"/opt/Velmora Desk/\\\\$HOME\\\\\\\\100%%/velmora\"\n"
                                         "X-GNOME-Autostart-enabled=true\n"));

    // An installed program's entry names its launcher and its theme icon.
    ASSERT_TRUE(vl::SetAutostart(true, "velmora-desk", "Velmora Desk", "velmora-desk", "velmora-desk", &error));
    EXPECT_EQ(readFile(file), QByteArray("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Velmora Desk\n"
                                         "Exec=\"velmora-desk\"\n"
                                         "Icon=velmora-desk\n"
                                         "X-GNOME-Autostart-enabled=true\n"));

    EXPECT_TRUE(vl::SetAutostart(false, "velmora-desk", "Velmora Desk", "/opt/velmora", &error));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(vl::SetAutostart(false, "velmora-desk", "Velmora Desk", "/opt/velmora", &error));   // already gone
}

// WHEN the entry cannot be written or removed THEN the call fails and says why.
TEST(Autostart, ReportsFailures)
{
    TestHome home;
    QString error;
    // A file where the autostart folder should be (permissions do not stop root).
    writeFile(home.configHome() + "/autostart", "not a folder");
    EXPECT_FALSE(vl::SetAutostart(true, "velmora-desk", "Velmora Desk", "/opt/velmora", &error));
    EXPECT_FALSE(error.isEmpty());

    QFile::remove(home.configHome() + "/autostart");
    // A non-empty folder in the entry's place cannot be removed.
    writeFile(home.configHome() + "/autostart/velmora-desk.desktop/inside", "x");
    error.clear();
    EXPECT_FALSE(vl::SetAutostart(false, "velmora-desk", "Velmora Desk", "/opt/velmora", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(vl::SetAutostart(true, "velmora-desk", "Velmora Desk", "/opt/velmora", &error));
    EXPECT_FALSE(error.isEmpty());

    EXPECT_FALSE(vl::SetAutostart(true, "../escape", "Velmora Desk", "/opt/velmora", &error));
    EXPECT_FALSE(QFile::exists(home.configHome() + "/escape.desktop"));
}
