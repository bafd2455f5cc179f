#include "DataFixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <set>

namespace {

// A desk of its own: the desk program with `home` and the data source files in `odbc`.
std::unique_ptr<QProcess> startDesk(const QString& home, const QString& odbc, const QStringList& args)
{
    auto desk = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_HOME", home);
    env.insert("ODBCINI", odbc + "/odbc.ini");
    env.insert("ODBCSYSINI", odbc);
    desk->setProcessEnvironment(env);
    desk->start(QStringLiteral(VELMORA_TEST_DESK), args);
    return desk;
}

QStringList finish(QProcess& desk)
{
    EXPECT_TRUE(desk.waitForFinished(240000));
    EXPECT_EQ(desk.exitCode(), 0) << desk.readAllStandardError().toStdString();
    return QString::fromUtf8(desk.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}   // namespace

// WHEN two desks, each its own program with its own home, make 200 calls each at the same time
// on one database THEN the 400 recordings have 400 different numbers and all 400 call-history
// rows are there; WHEN desk A's start-up clean-up then removes its old recordings THEN desk B's
// rows and files stay. On SQLite the two programs share the one database file.
TEST_F(DataTest, TwoDesksShareOneDatabase)
{
    const QString homeB = home->path("deskB");
    const QString odbcB = homeB + "/odbc";
    QDir().mkpath(odbcB);
    if (datatest::OnPostgres()) {
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ODBCINI", odbcB + "/odbc.ini");
        env.insert("ODBCSYSINI", odbcB);
        install.setProcessEnvironment(env);
        install.start("bash", QStringList{VELMORA_SOURCE_DIR "/scripts/install-db.sh"} + datatest::ServerArguments() << homeB);
        ASSERT_TRUE(install.waitForFinished(30000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    } else {
        ASSERT_TRUE(QFile::copy(odbcIni, odbcB + "/odbc.ini"));
    }

    constexpr int kCalls = 200;
    const QString old = "20260101";
    auto a = startDesk(home->home(), home->path("odbc"), {"calls", QString::number(kCalls), "A", old});
    auto b = startDesk(homeB, odbcB, {"calls", QString::number(kCalls), "B", old});
    const QStringList namesA = finish(*a);
    const QStringList namesB = finish(*b);
    ASSERT_EQ(namesA.size(), kCalls);
    ASSERT_EQ(namesB.size(), kCalls);
    std::set<QString> names(namesA.begin(), namesA.end());
    names.insert(namesB.begin(), namesB.end());
    EXPECT_EQ(names.size(), size_t(2 * kCalls));
    EXPECT_EQ(rows("SELECT dwWaveSequence FROM SystemInfo")[0][0].toInt(), 2 * kCalls + 1);

    std::set<QString> numbers, expected;
    for (const auto& r : rows("SELECT CallerID FROM CallerLog UNION ALL SELECT DialedNo FROM Dialbook"))
        numbers.insert(r[0].toString());
    for (const char* tag : {"A", "B"})
        for (int i = 0; i < kCalls; ++i)
            expected.insert(QStringLiteral("%1-%2").arg(tag).arg(i));
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CallerLog")[0][0].toInt() + rows("SELECT COUNT(*) FROM Dialbook")[0][0].toInt(),
              2 * kCalls);

    finish(*startDesk(home->home(), home->path("odbc"), {"cleanup", "1"}));
    const auto left = rows("SELECT WaveFile FROM CallInfo");
    ASSERT_EQ(left.size(), kCalls);
    for (const auto& r : left) {
        EXPECT_TRUE(r[0].toString().startsWith(homeB + "/Wave/")) << r[0].toString().toStdString();
        EXPECT_TRUE(QFile::exists(r[0].toString()));
    }
    EXPECT_FALSE(QFile::exists(home->path("Wave/" + old + "/" + namesA.first())));
}
