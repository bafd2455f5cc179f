// Whole calls through the real program: velmora-desk and velmora-phonesim as processes of their
// own, with the home's database. The prompts and the greeting are short tones, so a call takes
// seconds.
#include "DataSourceFixture.h"
#include "PhoneProcess.h"
#include "TestHome.h"
#include "Wait.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using velmora::test::WaitFor;
bool waitFor(const std::function<bool()>& done, int ms) { return WaitFor(done, ms); }

int runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) ? p.exitCode() : -1;
}

}   // namespace

class ProgramCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<velmora::test::TestHome>();
        dataSource = std::make_unique<datatest::OwnDataSource>(home->path("odbc"));
        ASSERT_NO_FATAL_FAILURE(datatest::InstallDatabase(home->home()));
        ASSERT_TRUE(QFile::link(QStringLiteral(VELMORA_BUILD_HOME "/Skin"), home->path("Skin")));
        ASSERT_TRUE(QFile::link(QStringLiteral(VELMORA_BUILD_HOME "/RingWave"), home->path("RingWave")));
        // Every prompt and greeting a short tone.
        const QString tone = home->path("tone.wav");
        ASSERT_EQ(runTool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", tone, "synth", "0.3", "sine", "400"}), 0);
        for (const char* folder : {"SysMent", "GreetingWave"}) {
            QDir().mkpath(home->path(folder));
            for (const QString& name : QDir(QStringLiteral(VELMORA_BUILD_HOME "/") + folder).entryList({"*.wav"}, QDir::Files))
                QFile::copy(tone, home->path(QString(folder) + "/" + name));
        }
        ASSERT_EQ(runTool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", home->path("far.wav"), "synth", "30", "sine", "600"}), 0);
        velmora::test::writeFile(home->configHome() + "/DRAV/Velmora Desk.conf",
                                 "[Run]\nnModel=1\n[Ars]\nbUseArs=1\nnRingCount=2\n");
        socket = home->runtimeDir() + "/phone.sock";
        qputenv("VELMORA_PHONE", socket.toUtf8());
        phone = std::make_unique<calltest::PhoneProcess>(socket, "VLMR0804", home->path("played.wav"), home->path("far.wav"));
        ASSERT_TRUE(phone->waitForLine("ready " + socket)) << phone->log().toStdString();
    }
    void TearDown() override
    {
        stopProgram();
        phone.reset();
        qunsetenv("VELMORA_PHONE");
        dataSource.reset();
        home.reset();
    }

    void startProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(VELMORA_BUILD_HOME "/velmora-desk"));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const qsizetype starts = log().count(">> Velmora Desk started");
        program.start();
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return log().count(">> Velmora Desk started") > starts; }, 20000)) << log().toStdString();
        // The first status answer has ended what was left of the line.
        ASSERT_TRUE(phone->waitForLine("RX letter ?", 10000));
        QThread::msleep(1500);
    }
    void stopProgram()
    {
        if (program.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(15000)) {
            program.kill();
            program.waitForFinished();
        }
    }
    QString log() const
    {
        return QString::fromUtf8(velmora::test::readFile(home->path("Log/VLD_" + QDate::currentDate().toString("yyyy-MM-dd") + ".log")));
    }
    QList<QVariantList> rows(const QString& sql) { return datatest::Rows(sql); }
    // Rows that another process writes: asked again until there are `n`.
    QList<QVariantList> waitRows(const QString& sql, int n, int ms = 30000)
    {
        QList<QVariantList> r;
        waitFor([&] { return (r = rows(sql)).size() >= n; }, ms);
        return r;
    }

    std::unique_ptr<velmora::test::TestHome> home;
    std::unique_ptr<datatest::OwnDataSource> dataSource;
    std::unique_ptr<calltest::PhoneProcess> phone;
    QProcess program;
    QString socket;
};

// WHEN a call rings and nobody answers (below the answering machine's rings), twice THEN each
// call leaves one row in the call history, not answered, with the caller's number.
TEST_F(ProgramCallsTest, RingNobodyAnswersIsInTheHistory)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    phone->command("ring 1 on=500 off=500 cid=fsk number=0212345678");
    auto history = waitRows("SELECT CallFlag, CallerID FROM CallerLog", 1);
    ASSERT_EQ(history.size(), 1) << log().toStdString();
    EXPECT_EQ(history[0][0].toInt(), 1);
    EXPECT_EQ(history[0][1].toString(), "0212345678");

    phone->command("ring 1 on=500 off=500 cid=fsk number=0311112222");
    history = waitRows("SELECT CallFlag, CallerID FROM CallerLog ORDER BY rowid", 2);
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[1][0].toInt(), 1);
    EXPECT_EQ(history[1][1].toString(), "0311112222");
    QThread::msleep(2000);
    EXPECT_EQ(rows("SELECT * FROM CallerLog").size(), 2) << "once per call";
}

// WHEN the program is killed while the answering machine records a message, and started again
// THEN the message, whose row was never written, is adopted with its real length and size, with
// one log line; a recording file left without a row in the
// recordings folder is adopted too, and a second start adopts nothing more.
TEST_F(ProgramCallsTest, RecordingsWithoutRowsAdoptedAtStart)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    phone->command("ring 2 on=200 off=300 number=0212345678");
    ASSERT_TRUE(waitFor([&] { return log().contains("Voice_01.wav"); }, 20000)) << log().toStdString();
    phone->command("digits 1");
    QString file;
    ASSERT_TRUE(waitFor([&] {
        file = QDir(home->path("VoiceMail")).entryList({"*.wav"}, QDir::Files).value(0);
        return !file.isEmpty() && QFileInfo(home->path("VoiceMail/" + file)).size() > 8000;
    },
                        20000))
        << log().toStdString();
    QThread::msleep(3000);
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));
    const QString path = home->path("VoiceMail/" + file);
    EXPECT_TRUE(rows("SELECT * FROM VmsInfo").isEmpty());

    // A call recording of 7 s (PCM) whose row is missing, and one that is named by a row.
    const QString day = home->path("Database/Wave/2026_12_30");
    QDir().mkpath(day);
    ASSERT_EQ(runTool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", day + "/00000003.wav", "synth", "7", "sine", "500"}), 0);
    QFile::copy(day + "/00000003.wav", day + "/00000002.wav");
    datatest::Exec("INSERT INTO CallInfo (CustomerID, WaveFile, Duration, WaveFileSize) VALUES (1, ?, 7, 0)", {day + "/00000002.wav"});

    phone->command("report p");   // the telephone puts the line down
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const auto vms = waitRows("SELECT WaveFile, Duration, WaveFileSize, fVoice FROM VmsInfo", 1);
    ASSERT_EQ(vms.size(), 1);
    EXPECT_EQ(vms[0][0].toString(), file);
    EXPECT_EQ(vms[0][2].toLongLong(), QFileInfo(path).size());
    EXPECT_EQ(vms[0][3].toInt(), 1);
    QString probe;
    {
        QProcess p;
        p.start("ffprobe", {"-v", "error", "-show_entries", "stream=duration", "-of", "default=nw=1:nk=1", path});
        ASSERT_TRUE(p.waitForFinished(30000));
        probe = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    EXPECT_GE(probe.toDouble(), 2.5);
    EXPECT_NEAR(vms[0][1].toDouble(), probe.toDouble(), 1.0);

    const auto calls = waitRows("SELECT WaveFile, Duration, WaveFileSize FROM CallInfo ORDER BY CallInfoID", 2);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1][0].toString(), day + "/00000003.wav");
    EXPECT_EQ(calls[1][1].toInt(), 7);
    EXPECT_EQ(calls[1][2].toLongLong(), QFileInfo(day + "/00000003.wav").size());
    EXPECT_EQ(log().count("without a row adopted"), 2) << log().toStdString();

    stopProgram();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    QThread::msleep(1000);
    EXPECT_EQ(rows("SELECT * FROM VmsInfo").size(), 1);
    EXPECT_EQ(rows("SELECT * FROM CallInfo").size(), 2);
    EXPECT_EQ(log().count("without a row adopted"), 2);
}

// WHEN the program is killed during a voice-mail recording and started again while the telephone
// still reports its line taken THEN it takes the line state over once and settles: no recording
// is started over and over, and the next call is answered.
TEST_F(ProgramCallsTest, RestartWhileTheLineIsTakenSettles)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    phone->command("ring 2 on=200 off=300 number=0212345678");
    ASSERT_TRUE(waitFor([&] { return log().contains("Voice_01.wav"); }, 20000)) << log().toStdString();
    phone->command("digits 1");
    ASSERT_TRUE(waitFor([&] {
        const QString file = QDir(home->path("VoiceMail")).entryList({"*.wav"}, QDir::Files).value(0);
        return !file.isEmpty() && QFileInfo(home->path("VoiceMail/" + file)).size() > 8000;
    },
                        20000))
        << log().toStdString();
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));

    ASSERT_NO_FATAL_FAILURE(startProgram());   // the telephone still has the line taken
    QThread::msleep(3000);
    const auto counter = [&] { return rows("SELECT dwWaveSequence FROM SystemInfo").value(0).value(0).toLongLong(); };
    const qint64 settled = counter();
    QThread::msleep(6000);
    EXPECT_EQ(counter(), settled) << "recordings keep being started\n"
                                  << log().toStdString();

    phone->command("report p");   // the line is put down; the next call comes
    const int greetings = log().count("Voice_01.wav");
    phone->command("ring 2 on=200 off=300 number=0212345678");
    EXPECT_TRUE(waitFor([&] { return log().count("Voice_01.wav") > greetings; }, 20000)) << log().toStdString();
}
