/*
 * Checks the dated log of WriteLog, the columns of FormatLogEntry, the status log with its console
 * copy, and message boxes asked for by other threads. The log tests work under the fixture's home
 * directory and compare what they read back from there. Where a stamp is compared, a ManualClock
 * installed through ScopedClock fixes the time, so the expected text can be written out. The
 * console factory and the flag that ends message box waits are shared state, so the tests that
 * change them reset them at the end.
 */
#include "CoreFixture.h"
#include "core/DebugConsole.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <thread>

class LogTest : public CoreTest {};

TEST_F(LogTest, LinesHaveTheirFormAndOutsideTextCannotForgeOne)
{
    vl::ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 8, 7)));
    vl::ScopedClock use(clock);
    WriteLog(home->home(), "m_usb.Open failed");
    WriteLog(home->home(), "caller \"Kim\"\r\n2026-03-04 09:08:07 >> forged %s %n");
    const QByteArray log = velmora::test::readFile(home->path("Log/VLD_2026-03-04.log"));
    // The carriage return and line feed of the second text come out as backslash letters, so the
    // file holds two lines; quotes and percent signs pass unchanged.
    EXPECT_EQ(log, "2026-03-04 09:08:07 >> m_usb.Open failed\n"
                   "2026-03-04 09:08:07 >> caller \"Kim\"\\r\\n2026-03-04 09:08:07 >> forged %s %n\n");
}

TEST_F(LogTest, LinesGoToTheFileOfTheirOwnDate)
{
    vl::ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59)));
    vl::ScopedClock use(clock);
    WriteLog(home->home(), "before");
    // 1000 ms turn 23:59:59 into 00:00:00 of the next day, so the second line belongs in another
    // file.
    clock.advance(1000);
    WriteLog(home->home(), "after");
    EXPECT_EQ(velmora::test::readFile(home->path("Log/VLD_2026-03-04.log")), "2026-03-04 23:59:59 >> before\n");
    EXPECT_EQ(velmora::test::readFile(home->path("Log/VLD_2026-03-05.log")), "2026-03-05 00:00:00 >> after\n");
}

TEST_F(LogTest, ConcurrentLinesStayWhole)
{
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while earlier threads still run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                WriteLog(home->home(), QString("thread %1 line %2 %3").arg(t).arg(i).arg(QString(100, QChar('x'))));
        });
    }
    for (auto& th : threads)
        th.join();
    const QStringList lines = todaysLog().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kThreads * kLines);
    // The anchors and the exact count of 100 x reject a line cut short or mixed with another.
    const QRegularExpression form(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d >> thread \d line \d+ x{100}$)");
    for (const QString& line : lines)
        ASSERT_TRUE(form.match(line).hasMatch()) << qPrintable(line);
}

TEST_F(LogTest, CallEventEntryColumns)
{
    const QString blank20(20, ' ');
    // Texts are joined up to the first empty one, so "c" is dropped; zero codes leave columns of
    // 20 and 10 blanks.
    EXPECT_EQ(FormatLogEntry(0, 0, {"a", "b", "", "c"}), blank20 + " " + QString(10, ' ') + " a | b");
    EXPECT_EQ(FormatLogEntry(0, 0, {"", "b"}), blank20 + " " + QString(10, ' ') + " ");
    EXPECT_EQ(FormatLogEntry(61272, 0, {"x"}), QString("DRAV").leftJustified(20) + " " + QString(10, ' ') + " x");
}

namespace {
struct RecordingSink : ConsoleSink {
    // Not owned: the vector belongs to the test and must outlive the sink.
    std::vector<std::pair<QString, int>>* out;
    explicit RecordingSink(std::vector<std::pair<QString, int>>* o) : out(o) {}
    void Write(const QString& text, int attribute) override { out->push_back({text, attribute}); }
};
}   // namespace

TEST_F(LogTest, StatusLogAndConsoleOnlyAfterTheConsoleIsOpened)
{
    vl::ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)));
    vl::ScopedClock use(clock);
    std::vector<std::pair<QString, int>> console;
    CDebugConsole::SetFactory([&] { return std::make_unique<RecordingSink>(&console); });
    CGlobalEnv env;
    env.m_strAppPath = home->home();

    env.WriteStatusLog("before the console");
    EXPECT_FALSE(QFile::exists(home->path("Log/VLDStatus.log")));

    ASSERT_TRUE(env.CreateConsole());    // the Log folder does not exist yet: it is made
    EXPECT_FALSE(env.CreateConsole());   // once only
    env.WriteStatusLog("START - [ALARM]");
    env.WriteStatusLog("step");
    env.WriteStatusLog("END - [CALL PROCESSING]");
    // Cut to 255 characters in the file.
    env.WriteStatusLog(QString(300, 'z'));
    const QString stamp = "2026/03/04 10:00:00  ";
    // A START text is put on a new line after its stamp, and an END text is followed by an empty
    // line.
    EXPECT_EQ(velmora::test::readFile(home->path("Log/VLDStatus.log")),
              (stamp + "\r\nSTART - [ALARM]\r\n" + stamp + "step\r\n" + stamp + "END - [CALL PROCESSING]\r\n\r\n" +
               stamp + QString(255, 'z') + "\r\n")
                  .toUtf8());
    ASSERT_GE(console.size(), 3u);
    EXPECT_EQ(console[0], std::make_pair(QString("Console created!\n"), 10));
    EXPECT_EQ(console[1], std::make_pair(stamp, 12));
    EXPECT_EQ(console[2].second, 7);
    // The factory captures the local vector by reference, so it must not stay set after the test.
    CDebugConsole::SetFactory({});
}

TEST_F(LogTest, OversizedStatusLogIsStartedAnewAtFirstUse)
{
    // One byte over 1024000, the largest size kept below.
    velmora::test::writeFile(home->path("Log/VLDStatus.log"), QByteArray(1024001, 'o'));
    std::vector<std::pair<QString, int>> console;
    CDebugConsole::SetFactory([&] { return std::make_unique<RecordingSink>(&console); });
    CGlobalEnv env;   // a program run of its own
    env.m_strAppPath = home->home();
    ASSERT_TRUE(env.CreateConsole());
    env.WriteStatusLog("fresh");
    const QByteArray content = velmora::test::readFile(home->path("Log/VLDStatus.log"));
    EXPECT_TRUE(content.endsWith("fresh\r\n"));
    EXPECT_LT(content.size(), 100);
    // Growing past the size during the run keeps growing.
    env.WriteStatusLog(QString(250, 'g'));
    EXPECT_GT(velmora::test::readFile(home->path("Log/VLDStatus.log")).size(), 250);
    CDebugConsole::SetFactory({});

    // One just under the limit is kept.
    velmora::test::writeFile(home->path("Log/VLDStatus.log"), QByteArray(1024000, 'o'));
    CDebugConsole::SetFactory([&] { return std::make_unique<RecordingSink>(&console); });
    // A new environment makes its own first use, so the size is judged again.
    CGlobalEnv second;
    second.m_strAppPath = home->home();
    ASSERT_TRUE(second.CreateConsole());
    second.WriteStatusLog("kept");
    EXPECT_GT(velmora::test::readFile(home->path("Log/VLDStatus.log")).size(), 1024000);
    CDebugConsole::SetFactory({});
}

// WHEN another thread asks for a box THEN it is shown on the UI thread and its answer returned;
// WHEN shutdown has begun and the UI thread waits for that thread THEN the box is dropped and
// neither waits for the other.
TEST_F(LogTest, BoxesFromOtherThreadsAreShownOnTheUiThreadUntilShutdown)
{
    SetMessageBoxWaitsEnded(false);
    std::vector<std::thread::id> shownOn;
    const MessageBoxHandler handler = UiThreadMessageBoxHandler([&](const QString&, UINT) {
        shownOn.push_back(std::this_thread::get_id());
        return IDYES;
    });

    std::atomic<int> answer{0};
    std::thread asking([&] { answer = handler("question", MB_YESNO); });
    // The box is shown from this thread's event loop; joining without pumping would leave both
    // threads waiting for each other.
    while (answer == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    asking.join();
    EXPECT_EQ(answer, IDYES);
    ASSERT_EQ(shownOn.size(), 1u);
    EXPECT_EQ(shownOn[0], std::this_thread::get_id());

    std::atomic<bool> asked{false};
    std::thread ending([&] {
        asked = true;
        answer = handler("error while closing", MB_OK);
    });
    while (!asked)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));   // let it queue its box
    // Releases the waiting thread, which lets the join below return although no events are
    // processed.
    SetMessageBoxWaitsEnded(true);
    ending.join();   // without pumping, as shutdown does
    // answer still held IDYES from the first box, so IDOK proves that the dropped box gave an
    // answer without the inner handler.
    EXPECT_EQ(answer, IDOK);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownOn.size(), 1u) << "a box queued before shutdown is not shown after it";
    EXPECT_EQ(handler("on the UI thread", MB_YESNO), IDYES) << "the UI thread's own boxes still show";
    SetMessageBoxWaitsEnded(false);
}
