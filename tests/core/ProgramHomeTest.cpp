#include "../data/OldDatabase.h"
#include "TestHome.h"
#include "core/ProgramHome.h"
#include "core/WindowSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velmora::test::readFile;
using velmora::test::TestHome;
using velmora::test::writeFile;

namespace {

// Sets or clears environment variables for one scope.
class ScopedEnv {
public:
    void set(const char* name, const QByteArray& value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    ~ScopedEnv()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

private:
    void remember(const char* name)
    {
        for (const auto& saved : m_saved)
            if (saved.first == name)
                return;
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& e : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (e.isDir())
            copyTree(e.absoluteFilePath(), to + "/" + e.fileName());
        else
            QFile::copy(e.absoluteFilePath(), to + "/" + e.fileName());
    }
}

// An installed tree as cmake --install lays it out: bin beside share/velmora-desk, the data
// folder made from the build's home, the schema and the installation script.
struct InstalledTree {
    QTemporaryDir root;
    QString bin = root.path() + "/usr/bin";
    QString data = root.path() + "/usr/share/velmora-desk";
    InstalledTree()
    {
        QDir().mkpath(bin);
        for (const char* folder : {"Skin", "SysMent", "RingWave", "GreetingWave"})
            copyTree(QStringLiteral(VELMORA_BUILD_HOME "/") + folder, data + "/" + folder);
        QFile::copy(QStringLiteral(VELMORA_BUILD_HOME "/RcEng.lang"), data + "/RcEng.lang");
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/src/data/schema.sql"), data + "/schema.sql");
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-db.sh"), data + "/install-db.sh");
    }
};

}   // namespace

// WHEN the programs run from the build tree's home THEN that is their home; WHEN they are installed
// THEN each user gets a home under the XDG data folder, and VELMORA_HOME still names another.
TEST(ProgramHome, BuildTreeInstalledAndNamedHomes)
{
    TestHome test;
    InstalledTree tree;
    ScopedEnv env;
    env.set("XDG_DATA_HOME", QFile::encodeName(test.path("xdg")));

    EXPECT_EQ(velmora::InstalledDataFolder(QStringLiteral(VELMORA_BUILD_HOME)), QString());
    EXPECT_EQ(velmora::InstalledDataFolder(tree.bin), QDir::cleanPath(tree.data));
    EXPECT_EQ(velmora::ProgramFolder(tree.bin), test.home()) << "VELMORA_HOME wins";

    env.unset("VELMORA_HOME");
    EXPECT_EQ(velmora::ProgramFolder(tree.bin), test.path("xdg") + "/velmora-desk");
    EXPECT_EQ(velmora::ProgramFolder(QStringLiteral(VELMORA_BUILD_HOME)),
              QDir::cleanPath(QStringLiteral(VELMORA_BUILD_HOME)));
}

// WHEN an installed program starts for a user with an empty home THEN the home gets its folders,
// links to the read-only files, greetings of its own, the database with its reserved rows and the
// data source; a second start changes nothing the user made.
TEST(ProgramHome, FirstStartMakesTheUsersHome)
{
    TestHome test;
    InstalledTree tree;
    const QString home = test.path("user/velmora-desk");

    QString error;
    ASSERT_TRUE(velmora::PrepareUserHome(home, tree.data, &error)) << error.toStdString();
    for (const char* folder : {"SysMent", "Skin", "RingWave", "RcEng.lang"}) {
        const QFileInfo link(home + "/" + folder);
        EXPECT_TRUE(link.isSymLink()) << folder;
        EXPECT_EQ(link.symLinkTarget(), QFileInfo(tree.data + "/" + folder).absoluteFilePath()) << folder;
    }
    EXPECT_FALSE(QFileInfo::exists(home + "/schema.sql"));
    EXPECT_FALSE(QFileInfo::exists(home + "/install-db.sh"));
    const QFileInfo greetings(home + "/GreetingWave");
    EXPECT_TRUE(greetings.isDir() && !greetings.isSymLink());
    EXPECT_TRUE(QFileInfo(home + "/GreetingWave/Greeting_1.wav").isWritable());
    EXPECT_TRUE(QFileInfo(home + "/Log").isDir());

    QProcess sqlite;
    sqlite.start("sqlite3", {home + "/Database/Velmora.db", "SELECT Name FROM Customer WHERE CustomerID = 1;"});
    ASSERT_TRUE(sqlite.waitForFinished(10000));
    EXPECT_EQ(sqlite.readAllStandardOutput().trimmed(), "[Noname]");
    const QByteArray dsn = readFile(qEnvironmentVariable("ODBCINI"));
    EXPECT_TRUE(dsn.contains("[VelmoraID]")) << dsn.constData();
    EXPECT_TRUE(dsn.contains(QFile::encodeName(home + "/Database/Velmora.db"))) << dsn.constData();

    // The user records a greeting of their own; the next start keeps it and the database.
    QFile::remove(home + "/GreetingWave/Greeting_1.wav");
    writeFile(home + "/GreetingWave/Greeting_1.wav", "mine");
    const QDateTime made = QFileInfo(home + "/Database/Velmora.db").lastModified();
    ASSERT_TRUE(velmora::PrepareUserHome(home, tree.data, &error)) << error.toStdString();
    EXPECT_EQ(readFile(home + "/GreetingWave/Greeting_1.wav"), "mine");
    EXPECT_EQ(QFileInfo(home + "/Database/Velmora.db").lastModified(), made);
}

// WHEN the program of a newer release starts on a home whose database an older release made THEN
// the installation script upgrades it in place: the calls are kept and the version recorded.
TEST(ProgramHome, StartUpgradesAnOlderDatabase)
{
    TestHome test;
    InstalledTree tree;
    const QString home = test.path("user/velmora-desk");
    ASSERT_NO_FATAL_FAILURE(datatest::MakeOldDatabase(home));
    const QString db = home + "/Database/Velmora.db";
    const QString calls = datatest::Sqlite(db, "SELECT rowid, * FROM CallerLog ORDER BY rowid;");

    QString error;
    ASSERT_TRUE(velmora::PrepareUserHome(home, tree.data, &error)) << error.toStdString();
    EXPECT_EQ(datatest::Sqlite(db, "PRAGMA user_version;").trimmed(), "2");
    EXPECT_EQ(datatest::Sqlite(db, "SELECT CallerLogID, StartDateTime, EndDateTime, Duration, CustomerID, CallerID, "
                                   "CallerName, CallKind, CallMoney, CallFlag FROM CallerLog ORDER BY CallerLogID;"),
              calls);
}

// WHEN the database cannot be made THEN the home is refused with the script's reason.
TEST(ProgramHome, FailedDatabaseInstallIsReported)
{
    TestHome test;
    InstalledTree tree;
    QFile::remove(tree.data + "/install-db.sh");
    writeFile(tree.data + "/install-db.sh", "echo 'no room on the disk' >&2; exit 1\n");
    QString error;
    EXPECT_FALSE(velmora::PrepareUserHome(test.path("user"), tree.data, &error));
    EXPECT_TRUE(error.contains("no room on the disk")) << error.toStdString();
}

// WHEN a program of the project is started by the name the string tables give THEN the home's own
// copy is taken (a build tree), else the one beside the running program, under its installed
// lower-case name too.
TEST(ProgramHome, ProgramsAreFoundInTheHomeOrBesideTheProgram)
{
    TestHome test;
    const QString beside = test.path("bin");
    auto program = [](const QString& path) {
        writeFile(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    program(beside + "/dialbook");
    program(beside + "/Addrimport");
    writeFile(test.path("VelmoraFTP"), "not a program");   // not executable: not taken

    struct Case {
        const char* name;
        QString expected;
    } cases[] = {
        {"Dialbook", beside + "/dialbook"},
        {"Addrimport", beside + "/Addrimport"},
        {"VelmoraFTP", test.path("VelmoraFTP")},   // nowhere: the home's path, for the caller's error
    };
    for (const Case& c : cases)
        EXPECT_EQ(velmora::ProgramFile(test.home(), c.name, beside), c.expected) << c.name;

    program(test.path("Dialbook"));
    EXPECT_EQ(velmora::ProgramFile(test.home(), "Dialbook", beside), test.path("Dialbook"));
}

// WHEN the programs start on a Wayland session THEN they run through XWayland, unless the user chose
// a platform or no X server is there.
TEST(WindowSystem, WaylandSessionsUseXWayland)
{
    struct Case {
        const char* session;
        const char* wayland;
        const char* display;
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"wayland", "wayland-0", ":0", nullptr, "xcb"},
        {nullptr, "wayland-0", ":0", nullptr, "xcb"},
        {"wayland", "wayland-0", ":0", "wayland", "wayland"},
        {"wayland", "wayland-0", nullptr, nullptr, nullptr},
        {"x11", nullptr, ":0", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        auto put = [&](const char* name, const char* value) {
            if (value)
                env.set(name, value);
            else
                env.unset(name);
        };
        put("XDG_SESSION_TYPE", c.session);
        put("WAYLAND_DISPLAY", c.wayland);
        put("DISPLAY", c.display);
        put("QT_QPA_PLATFORM", c.chosen);
        ChooseWindowSystem();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.expected ? c.expected : ""))
            << (c.session ? c.session : "-") << " " << (c.chosen ? c.chosen : "-");
    }
}
