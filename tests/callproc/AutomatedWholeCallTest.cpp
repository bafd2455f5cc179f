// Whole calls that the program holds itself (the answering machine, remote access, alarm and
// queued-message calls) on the call thread, against velmora-phonesim running as a process of its
// own with its sound device, and the real database. The prompts are short tones so a call takes
// seconds; the greeting, the far end's voice and the alarm message each have a tone of their own,
// so the line's audio shows who spoke.
#include "AnsweringFixture.h"
#include "PhoneProcess.h"
#include "Wait.h"
#include "callproc/CallRules.h"
#include "callproc/CallThreadHost.h"
#include "core/GlobalEnv.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "data/MessageSets.h"
#include "device/DeviceReport.h"
#include "device/UsbDevice.h"
#include "platform/msg/MessageThread.h"
#include "platform/profile/Profile.h"
#include "platform/waveio/WaveIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

constexpr int kGreetingHz = 1000, kPromptHz = 400, kVoiceHz = 600, kAlarmHz = 800;

using velmora::test::WaitFor;

int RunTool(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
}

// The samples of a WAV file's data chunk (16-bit PCM).
QByteArray PcmOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    const qsizetype at = all.indexOf("data");
    return at < 0 ? QByteArray() : all.mid(at + 8);
}

// The frequency of a tone by its zero crossings.
double ToneHz(const QByteArray& pcm)
{
    const auto* s = reinterpret_cast<const std::int16_t*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    if (n < 800)
        return 0;
    int crossings = 0;
    for (qsizetype i = 1; i < n; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    return crossings / 2.0 / (double(n) / 8000.0);
}

// The notifier thread as the call thread reaches it: what was posted to it.
class NotifierThread {
public:
    NotifierThread()
    {
        m_thread.start([this](const vl::ThreadMessage& m) {
            std::lock_guard<std::mutex> g(m_lock);
            m_messages.push_back(m.message);
        });
    }
    DWORD id() const { return m_thread.threadId(); }
    bool got(UINT message)
    {
        std::lock_guard<std::mutex> g(m_lock);
        return std::find(m_messages.begin(), m_messages.end(), message) != m_messages.end();
    }

private:
    // Declared last: the thread is joined before the list its handler writes goes.
    std::mutex m_lock;
    std::vector<UINT> m_messages;
    vl::MessageThread m_thread{QStringLiteral("Notifier")};
};

class Sender : public IStampMailSender {
public:
    void CheckQueue() override {}
    bool IsSending() const override { return sending; }
    void ClearSending() override { sending = false; }
    LONG CurrentMessageId() const override { return id; }
    QString CurrentRecipient() const override { return recipient; }
    QString CurrentMessageFile() const override { return file; }
    std::atomic<bool> sending{true};
    LONG id = 0;
    QString recipient, file;
};

}   // namespace

class AutomatedWholeCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<velmora::test::TestHome>();
        vl::Profile::resetUser();
        g_env.m_strAppPath = home->home();
        theApp.m_strAppPath = home->home();
        theApp.m_strSysMentPath = home->path("SysMent");
        theApp.m_strVoiceMailPath = home->path("VoiceMail");
        theApp.m_nLanguage = 18;
        QDir().mkpath(home->path("SysMent"));
        QDir().mkpath(home->path("VoiceMail"));
        QDir().mkpath(home->path("GreetingWave"));
        dataSource = std::make_unique<datatest::OwnDataSource>(home->path("odbc"));
        datatest::InstallDatabase(home->home());

        auto tone = [&](const QString& path, int hz, const char* seconds) {
            ASSERT_EQ(RunTool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", path, "synth", seconds, "sine", QString::number(hz), "vol", "0.5"}),
                      0);
        };
        tone(home->path("GreetingWave/Greeting_1.wav"), kGreetingHz, "1");
        tone(home->path("Alarm.wav"), kAlarmHz, "1");
        tone(home->path("far.wav"), kVoiceHz, "6");
        tone(home->path("prompt.wav"), kPromptHz, "0.3");
        QStringList names = {"beep", "Nonext", "temp", "am", "pm"};
        for (int i = 1; i <= 28; ++i)
            names << QString::asprintf("Voice_%02d", i);
        for (int i = 101; i <= 106; ++i)
            names << QString::asprintf("Voice_%d", i);
        for (int i = 0; i < 60; ++i)
            for (const char* family : {"No_a%02d", "No_k%02d"})
                names << QString::asprintf(family, i);
        for (int i = 0; i < 10; ++i)
            names << QString::asprintf("No_c0%d", i);
        for (int i = 0; i < 32; ++i)
            for (const char* family : {"No_g%02d", "No_i%02d", "No_j%02d", "No_l%02d"})
                names << QString::asprintf(family, i);
        for (const QString& name : names)
            QFile::copy(home->path("prompt.wav"), home->path("SysMent/" + name + ".wav"));

        ResetCallState();
        ResetCallRecord();
        g_deviceReport.m_bFirstQuery = 1;
        LineState& l = g_env.m_line;
        l.nWrongEntries = 0;
        l.nPendingVoiceMail = 0;
        l.m_chSavedStatusI = 0;   // an earlier test's call leaves its I letter here
        l.strCallerGreeting = QString();
        g_env.m_ars.bUseArs = 1;
        g_env.m_ars.nRingCount = 2;
        g_env.m_ars.strPasswd = QStringLiteral("7394");
        g_env.m_ars.nGreetingFile = 0;
        g_env.m_ars.strGreetingFile[0] = home->path("GreetingWave/Greeting_1.wav");
        g_env.m_tel.fSoundNotify = 0;
        g_env.m_strCallbackMethod = QStringLiteral("CALLBACK_WINDOW");
        g_env.m_nDebugLevel = 0;
        for (AlarmEntry& a : g_env.m_alarm)
            a.fSentSet = 0;
        g_env.m_pBackMainWnd = nullptr;
        g_pStampMailSender = nullptr;
        theApp.m_dwNotifyThreadId = notifier.id();

        socket = home->runtimeDir() + "/phone.sock";
        qputenv("VELMORA_PHONE", socket.toUtf8());
        vl::wave::SetEnabledBackends({"phonesim"});
        phone = std::make_unique<calltest::PhoneProcess>(socket, "VLMR0804", home->path("played.wav"), home->path("far.wav"));
        ASSERT_TRUE(phone->waitForLine("ready " + socket)) << phone->log().toStdString();
        theApp.m_usb = &usb;
        theApp.m_nCallThreadId = host.Start(&usb);
        ASSERT_NE(theApp.m_nCallThreadId.load(), 0u);
        ASSERT_TRUE(usb.Open(&g_deviceReport));
        ASSERT_TRUE(WaitFor([&] { return usb.GetVersion() == "VLMR0804"; }, 5000));
        usb.SendCommand('?', 1);
        ASSERT_TRUE(WaitFor([&] { return g_env.m_line.m_chStatusP.load() != 0; }, 5000));
        // The first status answer ends a call processing nothing started; it must be over before a
        // test sets up its own call, or it would end that one.
        ASSERT_TRUE(WaitFor([&] { return g_deviceReport.m_bFirstQuery == 0; }, 5000));
        ASSERT_TRUE(drainCallThread());
    }
    // Waits until the call thread has handled every message posted before: a key step with no
    // prompt playing only marks the call as alive.
    bool drainCallThread()
    {
        g_env.m_nArsSeconds = 0;
        post(TM_CALL_STEP, 1013);
        return WaitFor([&] { return g_env.m_nArsSeconds.load() == 1; }, 10000);
    }
    void TearDown() override
    {
        host.Stop();
        usb.Close();
        phone.reset();
        g_pStampMailSender = nullptr;
        g_pVoiceMailNotifier = nullptr;
        theApp.m_usb = nullptr;
        theApp.m_nCallThreadId = 0;
        theApp.m_dwNotifyThreadId = 0;
        vl::wave::SetEnabledBackends(backendsBefore);
        qunsetenv("VELMORA_PHONE");
        vl::Profile::resetUser();
        home.reset();
        dataSource.reset();
    }

    bool waitStep(int step, int ms = 20000)
    {
        if (WaitFor([&] { return g_env.m_line.nSubState == step; }, ms))
            return true;
        ADD_FAILURE() << "step " << g_env.m_line.nSubState.load() << " line " << g_env.m_line.nLineState.load()
                      << " digits " << g_env.m_line.strDigits.get().toStdString() << "\n"
                      << dailyLog().right(3000).toStdString() << "\n"
                      << phone->log().right(3000).toStdString();
        return false;
    }
    // Waits until the prompt `name` has started for the `n`-th time in this call: its touch-tone
    // wait is armed then, so keys pressed from now on count.
    bool waitPrompt(const QString& name, int n = 1, int ms = 20000)
    {
        if (WaitFor([&] { return dailyLog().count("/" + name) >= n; }, ms))
            return true;
        ADD_FAILURE() << "no " << name.toStdString() << " #" << n << "\n"
                      << dailyLog().right(3000).toStdString();
        return false;
    }
    // The log is named by the program's (jumped) date.
    QString dailyLog() const
    {
        return QString::fromUtf8(velmora::test::readFile(
            home->path("Log/VLD_" + clock.localNow().date().toString("yyyy-MM-dd") + ".log")));
    }
    // Jumps over the timer wait of `step`, one tick at a time, until the step is left or its ticks
    // are used up; the jumps stop there, so what follows (the end of the call, the next check)
    // keeps its time. The wait's ticks are counted from the handler that sets its timer.
    bool jumpOver(int step, int periodMs)
    {
        const LineState& l = g_env.m_line;
        if (!WaitFor([&] { return l.nSubState == step && l.nDigitTimeLimit > 0; }, 20000) ||
            !drainCallThread()) {
            ADD_FAILURE() << "no wait of step " << step << "\n"
                          << dailyLog().right(3000).toStdString();
            return false;
        }
        const auto over = [&] { return l.nSubState != step || l.nLineState == LINE_IDLE || l.nDigitTicks > l.nDigitTimeLimit; };
        if (velmora::test::JumpUntil(clock, over, periodMs, 30000, [&] { return l.nDigitTicks.load(); }))
            return true;
        ADD_FAILURE() << "the wait of step " << step << ": step " << l.nSubState.load() << " ticks " << l.nDigitTicks.load()
                      << "\n"
                      << dailyLog().right(3000).toStdString();
        return false;
    }
    // The alarm check comes on the jump of its period once its timer is set.
    bool jumpToAlarmCheck()
    {
        if (!drainCallThread())
            return false;
        clock.jump(kAlarmCheckMs);
        return WaitFor([&] { return g_env.m_line.nLineState == LINE_ALARM; }, 10000);
    }
    bool waitIdle(int ms = 20000)
    {
        if (WaitFor([&] { return g_env.m_line.nLineState == LINE_IDLE; }, ms))
            return true;
        ADD_FAILURE() << "step " << g_env.m_line.nSubState.load() << " line " << g_env.m_line.nLineState.load() << "\n"
                      << dailyLog().right(3000).toStdString() << "\n"
                      << phone->log().right(2000).toStdString();
        return false;
    }
    void post(UINT message, WPARAM wParam = 0) { vl::PostThreadMessage(theApp.m_nCallThreadId, message, wParam, 0); }
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {}) { return datatest::Rows(sql, params); }
    void exec(const QString& sql, const QVariantList& params = {}) { datatest::Exec(sql, params); }
    // What the program played on the line so far, once the simulator has ended.
    QByteArray playedLine()
    {
        phone->stop();
        return PcmOf(home->path("played.wav"));
    }
    // The letters the telephone received, in order.
    QString receivedLetters()
    {
        QString out;
        for (const QString& line : phone->log().split('\n')) {
            const int at = line.indexOf("RX letter ");
            if (at >= 0)
                out += line.mid(at + 10).trimmed();
        }
        return out;
    }

    // Installed before the call thread's timers are made, gone after they are: the answer waits and
    // the alarm checks are jumped over, the telephone and the audio keep real time.
    vl::JumpClock clock;
    vl::ScopedClock scopedClock{clock};
    const QStringList backendsBefore = vl::wave::EnabledBackends();
    std::unique_ptr<velmora::test::TestHome> home;
    std::unique_ptr<datatest::OwnDataSource> dataSource;
    NotifierThread notifier;
    QString socket;
    std::unique_ptr<calltest::PhoneProcess> phone;
    CUsbDevice usb;
    CCallThreadHost host{g_env, g_deviceReport};
};

// WHEN a call rings unanswered THEN after the configured rings the greeting plays on the line, the
// caller's voice is recorded as GSM 6.10 voice mail, a row names that file with its real length
// and the call-back number, the notifier is told and the line is idle.
TEST_F(AutomatedWholeCallTest, UnansweredCallLeavesVoiceMail)
{
    phone->command("ring 2 on=200 off=300");
    ASSERT_TRUE(waitPrompt("Voice_01.wav")) << "the menu after the greeting";
    phone->command("digits 1");
    ASSERT_TRUE(waitStep(1003)) << "recording";
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    phone->command("digits *");
    ASSERT_TRUE(waitStep(1007)) << "the number request";
    phone->command("digits 0212345* gap=80");
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(WaitFor([&] { return notifier.got(TM_CHECK_VOICEMAIL); }, 5000));

    const auto stored = rows("SELECT fVoice, WaveFile, Duration, WaveFileSize, DialNumber FROM VmsInfo");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toInt(), 1);
    EXPECT_EQ(stored[0][4].toString(), "0212345");
    const QString file = home->path("VoiceMail/" + stored[0][1].toString());
    EXPECT_EQ(QFileInfo(file).size(), stored[0][3].toLongLong());
    QString probe;
    ASSERT_EQ(RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate:stream=duration", "-of", "default=nw=1", file},
                      &probe),
              0);
    EXPECT_TRUE(probe.contains("codec_name=gsm_ms")) << probe.toStdString();
    const double seconds = probe.section("duration=", 1).section('\n', 0, 0).toDouble();
    EXPECT_GE(seconds, 2.5) << probe.toStdString();
    EXPECT_NEAR(stored[0][2].toDouble(), seconds, 1.0) << "the row's length is the recording's";
    // The caller's voice is in it.
    ASSERT_EQ(RunTool("ffmpeg", {"-v", "error", "-y", "-i", file, "-ar", "8000", "-ac", "1", "-c:a", "pcm_s16le", home->path("decoded.wav")}),
              0);
    EXPECT_NEAR(ToneHz(PcmOf(home->path("decoded.wav")).mid(1600, 8000)), kVoiceHz, 40);
    // The call is in the call history once, as taken by the answering machine.
    const auto history = rows("SELECT CallFlag, Duration FROM CallerLog");
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0][0].toInt(), 3);
    EXPECT_GE(history[0][1].toInt(), 3);

    // The greeting was the first thing on the line, then the prompts.
    const QByteArray line = playedLine();
    ASSERT_GE(line.size(), 16000);
    EXPECT_NEAR(ToneHz(line.mid(800, 12000)), kGreetingHz, 40);
    EXPECT_NEAR(ToneHz(line.mid(16800, 3200)), kPromptHz, 40);
    // The answering machine takes the line for its prompts ("?" is asked before a hook letter),
    // each prompt switches the audio, and the end puts the switches back to rest.
    const QString letters = receivedLetters();
    EXPECT_TRUE(letters.startsWith("?U?PMk?MT?")) << letters.toStdString();
    EXPECT_TRUE(letters.contains("?p")) << letters.toStdString();
}

// WHEN the caller hangs up during the message THEN the row holds the recording's final size:
// what the device still held when the line went is in the file before its size is taken.
TEST_F(AutomatedWholeCallTest, MessageCutShortHasItsFinalSize)
{
    phone->command("ring 2 on=200 off=300");
    ASSERT_TRUE(waitPrompt("Voice_01.wav"));
    phone->command("digits 1");
    ASSERT_TRUE(waitStep(1003));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    phone->command("report y");
    ASSERT_TRUE(waitIdle());
    const auto stored = rows("SELECT WaveFile, WaveFileSize FROM VmsInfo");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][1].toLongLong(), QFileInfo(home->path("VoiceMail/" + stored[0][0].toString())).size());
}

// WHEN the database is locked by another program, or refuses every write, while a caller leaves a
// message THEN the message is recorded from the beep on all the same (its number from the
// folder, logged), the caller hangs up onto a free line at once, and the rows (the message with
// its final size, the call's history) are written once the database answers again.
TEST_F(AutomatedWholeCallTest, MessageKeptWhileTheDatabaseFails)
{
    const QString dbFile = home->path("Database/Velmora.db");
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "refusing writes");
        for (const QString& f : QDir(home->path("VoiceMail")).entryList(QDir::Files))
            QFile::remove(home->path("VoiceMail/" + f));
        exec("DELETE FROM VmsInfo");
        exec("DELETE FROM CallerLog");
        phone->command("ring 2 on=200 off=300");
        ASSERT_TRUE(waitPrompt("Voice_01.wav", locked ? 1 : 2));

        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(dbFile);
        ASSERT_TRUE(holder.open());
        const QStringList refuse = {"VmsInfo BEFORE INSERT", "CallerLog BEFORE INSERT", "SystemInfo BEFORE UPDATE"};
        if (locked) {
            ASSERT_TRUE(QSqlQuery(holder).exec("BEGIN EXCLUSIVE"));
        } else {
            for (const QString& t : refuse)
                ASSERT_TRUE(QSqlQuery(holder).exec(QString("CREATE TRIGGER refuse_%1 %2 ON %1 BEGIN SELECT RAISE(ABORT, "
                                                           "'attempt to write a readonly database'); END")
                                                       .arg(t.section(' ', 0, 0), t.section(' ', 1))));
        }

        phone->command("digits 1");
        QString file;
        ASSERT_TRUE(WaitFor([&] {
            const QStringList names = QDir(home->path("VoiceMail")).entryList({"*.wav"}, QDir::Files);
            file = names.value(0);
            return !file.isEmpty();
        },
                            8000))
            << "the recording starts at the beep";
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        phone->command("report y");   // the caller hangs up
        ASSERT_TRUE(waitIdle(8000)) << "the line is freed without waiting for the database";
        EXPECT_FALSE(FlushDeferredWrites(1000)) << "the rows wait for the database";
        EXPECT_TRUE(dailyLog().contains("taken from the folders")) << dailyLog().right(2000).toStdString();

        if (locked) {
            ASSERT_TRUE(QSqlQuery(holder).exec("COMMIT"));
        } else {
            for (const QString& t : refuse)
                ASSERT_TRUE(QSqlQuery(holder).exec("DROP TRIGGER refuse_" + t.section(' ', 0, 0)));
        }
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase("holder");

        ASSERT_TRUE(FlushDeferredWrites(40000));
        const auto stored = rows("SELECT WaveFile, WaveFileSize, Duration FROM VmsInfo");
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0][0].toString(), file);
        EXPECT_EQ(stored[0][1].toLongLong(), QFileInfo(home->path("VoiceMail/" + file)).size()) << "the file's final size";
        EXPECT_GE(stored[0][2].toInt(), 2);
        EXPECT_TRUE(WaitFor([&] { return notifier.got(TM_CHECK_VOICEMAIL); }, 5000));
        EXPECT_EQ(rows("SELECT CallFlag FROM CallerLog"), (QList<QVariantList>{{3}}));
        // The counter has moved past the number the folder gave.
        EXPECT_GT(rows("SELECT dwWaveSequence FROM SystemInfo")[0][0].toInt(), file.left(8).toInt());
    }
}

// WHEN a caller gives the right password THEN the messages are listed and played, the first
// marked heard and the second deleted; a wrong password twice ends the call.
TEST_F(AutomatedWholeCallTest, RemoteAccessListensMarksAndDeletes)
{
    QFile::copy(home->path("far.wav"), home->path("VoiceMail/00000100.wav"));
    QFile::copy(home->path("far.wav"), home->path("VoiceMail/00000101.wav"));
    for (const char* file : {"00000100.wav", "00000101.wav"})
        exec("INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, NotifiedTel, "
             "NotifiedEmail, DialNumber) VALUES (1, '20261218', '093000', 6, ?, 96044, 0, 0, '')",
             {QString::fromLatin1(file)});

    phone->command("ring 2 on=200 off=300");
    ASSERT_TRUE(waitPrompt("Voice_01.wav"));
    phone->command("digits 9");
    ASSERT_TRUE(waitStep(1010)) << "the password entry";
    phone->command("digits 7394");
    ASSERT_TRUE(waitPrompt("Voice_25.wav")) << "the main menu";
    phone->command("digits 1");
    ASSERT_TRUE(waitStep(1012)) << "the first message, newest first, then its menu";
    phone->command("digits 2");   // heard, next
    ASSERT_TRUE(WaitFor([&] { return g_env.m_call.nArsMessageIndex == 1; }, 5000));
    ASSERT_TRUE(waitStep(1012));
    phone->command("digits 3");   // deleted; none left
    ASSERT_TRUE(waitStep(1011)) << "back at the main menu";
    phone->command("report y");   // the caller hangs up
    ASSERT_TRUE(waitIdle());

    const auto left = rows("SELECT WaveFile, NotifiedTel FROM VmsInfo");
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0][0].toString(), "00000101.wav");
    EXPECT_EQ(left[0][1].toInt(), 3);
    EXPECT_FALSE(QFile::exists(home->path("VoiceMail/00000100.wav")));
    EXPECT_TRUE(QFile::exists(home->path("VoiceMail/00000101.wav")));
    // The messages' own voice was played on the line.
    const QByteArray line = playedLine();
    int voiceSeconds = 0;
    for (qsizetype at = 0; at + 16000 <= line.size(); at += 16000)
        if (std::abs(ToneHz(line.mid(at, 16000)) - kVoiceHz) < 30)
            ++voiceSeconds;
    EXPECT_GE(voiceSeconds, 8);
}

TEST_F(AutomatedWholeCallTest, WrongPasswordTwiceEndsTheCall)
{
    phone->command("ring 2 on=200 off=300");
    ASSERT_TRUE(waitPrompt("Voice_01.wav"));
    phone->command("digits 9");
    ASSERT_TRUE(waitStep(1010));
    phone->command("digits 1111");
    ASSERT_TRUE(WaitFor([&] { return g_env.m_line.nSubState != 1010; }, 5000));
    ASSERT_TRUE(waitStep(1010)) << "asked again after the wrong-password prompt";
    phone->command("digits 2222");
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(rows("SELECT * FROM VmsInfo").isEmpty());
    const QString log = dailyLog();
    EXPECT_FALSE(log.contains("1111"));
    EXPECT_FALSE(log.contains("2222"));
}

// WHEN an alarm is due THEN the call reaches the far end; when it answers, the alarm's message
// plays on the line and the call ends with the line idle.
TEST_F(AutomatedWholeCallTest, AlarmCallAnswered)
{
    AlarmEntry& a = g_env.m_alarm[0];
    a.fSentSet = 1;
    a.fIsSend = 0;
    a.wDayMode = 2;
    a.strDialNo = QStringLiteral("02-555-1234");
    a.strWaveFile = home->path("Alarm.wav");
    a.uSendDate = std::uint32_t(clock.localNow().toSecsSinceEpoch() + 20);
    post(TM_ALARM_TIMER_ON);
    ASSERT_TRUE(jumpToAlarmCheck()) << "the alarm check fires";
    ASSERT_TRUE(phone->waitForLine("025551234$", 10000)) << phone->log().toStdString();
    ASSERT_TRUE(waitStep(1017));
    phone->command("answer");
    ASSERT_TRUE(waitStep(3039));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(a.fIsSend.load(), 1);
    EXPECT_EQ(rows("SELECT CallUser, DialedNo FROM Dialbook"), (QList<QVariantList>{{"ALARM", "025551234"}}));
    EXPECT_TRUE(rows("SELECT * FROM CallerLog").isEmpty());
    // Seized for an automated call on protocol 3.1, then the answer wait's letter.
    EXPECT_TRUE(receivedLetters().startsWith("?n?imTK?T?U")) << receivedLetters().toStdString();
    const QByteArray line = playedLine();
    ASSERT_GE(line.size(), 6000);
    EXPECT_NEAR(ToneHz(line.right(6400).left(4800)), kAlarmHz, 40);
    a.fSentSet = 0;
}

// WHEN the far end of an alarm call is busy (ring-back tones, never answered) THEN the call is
// given up at the 51st tick without a word played, and the alarm does not call again in its
// window.
TEST_F(AutomatedWholeCallTest, AlarmCallBusy)
{
    AlarmEntry& a = g_env.m_alarm[2];
    a.fSentSet = 1;
    a.fIsSend = 0;
    a.wDayMode = 2;
    a.strDialNo = QStringLiteral("0212345678");
    a.strWaveFile = home->path("Alarm.wav");
    a.uSendDate = std::uint32_t(clock.localNow().toSecsSinceEpoch() + 20);
    post(TM_ALARM_TIMER_ON);
    ASSERT_TRUE(jumpToAlarmCheck()) << "the alarm check fires";
    ASSERT_TRUE(waitStep(1017));
    phone->command("ringback 2 gap=500");
    ASSERT_TRUE(WaitFor([&] { return g_env.m_line.nRingbackTones == 2; }, 5000));
    ASSERT_TRUE(jumpOver(1017, 1000));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(a.fIsSend.load(), 1);
    // One more alarm check, still inside the alarm's window; a call it started would be posted
    // behind the check, so the thread is drained twice.
    ASSERT_TRUE(drainCallThread());
    clock.jump(kAlarmCheckMs);
    ASSERT_TRUE(drainCallThread());
    ASSERT_TRUE(drainCallThread());
    EXPECT_LT(clock.localNow().toSecsSinceEpoch(), qint64(a.uSendDate) + callrules::kAlarmWindowSeconds);
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE) << "no second call in the window";
    EXPECT_EQ(phone->log().count("RX dial"), 1);
    EXPECT_LT(playedLine().size(), 800) << "nothing was said";
    a.fSentSet = 0;
}

namespace {
class Notifier : public IVoiceMailNotifier {
public:
    void CheckNewMessages() override {}
    LONG CurrentCallInfoId() const override { return id; }
    LONG id = 0;
};
}   // namespace

// WHEN a notification call is answered and the called party presses a key THEN the message counts
// as announced by telephone (1) and its voice is played; deleting it asks for the password first.
TEST_F(AutomatedWholeCallTest, NotificationCallConfirmedAndListened)
{
    QFile::copy(home->path("far.wav"), home->path("VoiceMail/00000200.wav"));
    exec("INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, NotifiedTel, "
         "NotifiedEmail, DialNumber) VALUES (1, '20261218', '093000', 6, '00000200.wav', 96044, 0, 0, '')");
    Notifier notify;
    notify.id = rows("SELECT MAX(CallInfoID) FROM VmsInfo")[0][0].toInt();
    g_pVoiceMailNotifier = &notify;
    g_env.m_line.strDialNumber = QStringLiteral("01055556666");
    g_env.m_line.nSubState = 2200;
    g_env.m_line.nLineState = LINE_NOTIFY;
    post(TM_NOTIFY_STEP);
    ASSERT_TRUE(phone->waitForLine("01055556666$", 10000)) << phone->log().toStdString();
    ASSERT_TRUE(waitStep(1019));
    phone->command("answer");
    ASSERT_TRUE(waitPrompt("Voice_28.wav"));
    phone->command("digits 5");
    ASSERT_TRUE(waitStep(1012)) << "the message, then its menu";
    EXPECT_EQ(rows("SELECT NotifiedTel FROM VmsInfo")[0][0].toInt(), 1);
    phone->command("digits 3");
    ASSERT_TRUE(waitPrompt("Voice_06.wav")) << "the password before deleting";
    post(TM_CALL_END);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(rows("SELECT NotifiedTel FROM VmsInfo").size(), 1) << "not deleted";
    EXPECT_EQ(rows("SELECT CallUser, DialedNo FROM Dialbook"), (QList<QVariantList>{{"NOTIFY", "01055556666"}}));
    EXPECT_TRUE(QFile::exists(home->path("VoiceMail/00000200.wav")));
    g_pVoiceMailNotifier = nullptr;
    const QByteArray line = playedLine();
    int voiceSeconds = 0;
    for (qsizetype at = 0; at + 16000 <= line.size(); at += 16000)
        if (std::abs(ToneHz(line.mid(at, 16000)) - kVoiceHz) < 30)
            ++voiceSeconds;
    EXPECT_GE(voiceSeconds, 4);
}

class StampMailWholeCallTest : public AutomatedWholeCallTest {
protected:
    void start()
    {
        exec("INSERT INTO VStampMail (fReplyID, fto, fattatchfile, fsendflag, fsendkind, CustomerID, fCompressed, "
             "fresult, fPrefix, fIsReply) VALUES (0, '0319876543', ?, 0, 1, 1, 0, 0, '', 0)",
             {home->path("Alarm.wav")});
        sender.id = rows("SELECT MAX(ID) FROM VStampMail")[0][0].toInt();
        sender.recipient = QStringLiteral("0319876543");
        sender.file = home->path("Alarm.wav");
        g_pStampMailSender = &sender;
        g_env.m_line.strDialNumber = sender.recipient;
        g_env.m_line.nSubState = 2100;
        g_env.m_line.nLineState = LINE_STAMPMAIL;
        post(TM_STAMPMAIL_STEP);
        ASSERT_TRUE(phone->waitForLine("0319876543$", 10000)) << phone->log().toStdString();
        ASSERT_TRUE(waitStep(1018));
    }
    int result() { return rows("SELECT fresult FROM VStampMail WHERE ID = ?", {int(sender.id)})[0][0].toInt(); }
    Sender sender;
};

// WHEN the far end answers and confirms with '1' THEN the message is delivered (1), then
// confirmed (2).
TEST_F(StampMailWholeCallTest, AnsweredAndConfirmed)
{
    start();
    phone->command("answer");
    ASSERT_TRUE(waitPrompt("Voice_101.wav")) << "the message, then the confirmation prompt";
    EXPECT_EQ(result(), 1);
    phone->command("digits 1");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(result(), 2);
    EXPECT_TRUE(WaitFor([&] { return notifier.got(TM_CHECK_STAMPMAIL); }, 5000));
    EXPECT_EQ(rows("SELECT CallUser, DialedNo FROM Dialbook"), (QList<QVariantList>{{"VOICEMAIL", "0319876543"}}));
}

// WHEN the far end stays silent (no ring-back tone, no voice) THEN the call counts as answered at
// the 26th tick and the message is delivered (1); nobody confirms, so it stays 1.
TEST_F(StampMailWholeCallTest, SilentFarEndCountsAsAnswered)
{
    start();
    ASSERT_TRUE(jumpOver(1018, 2000));
    EXPECT_GE(g_env.m_line.nDigitTicks.load(), 26);
    ASSERT_TRUE(waitPrompt("Voice_101.wav"));
    EXPECT_EQ(result(), 1);
    ASSERT_TRUE(waitStep(2113)) << "the wait for the confirmation";
    ASSERT_TRUE(jumpOver(2113, 1000)) << "nobody confirms";
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(result(), 1);
}

// WHEN the far end is busy (ring-back tones, never answered) THEN the call is given up at the
// 51st tick and the result is 102.
TEST_F(StampMailWholeCallTest, BusyFarEndIsNotAnswered)
{
    start();
    phone->command("ringback 3 gap=300");
    ASSERT_TRUE(WaitFor([&] { return g_env.m_line.nRingbackTones == 3; }, 5000));
    ASSERT_TRUE(jumpOver(1018, 2000));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(result(), 102);
    EXPECT_TRUE(WaitFor([&] { return notifier.got(TM_CHECK_STAMPMAIL); }, 5000));
}
