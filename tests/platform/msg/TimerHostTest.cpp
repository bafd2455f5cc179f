#include "platform/msg/Clock.h"
#include "platform/msg/MessageThread.h"
#include "platform/msg/Sync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace vl;
using namespace std::chrono_literals;

namespace {

constexpr UINT TM_SYNC = WM_USER + 7;

// Ticks as the owner thread saw them.
class TickLog {
public:
    void add(std::uintptr_t id)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_ids.push_back(id);
            m_threads.push_back(QThread::currentThread());
        }
        m_cv.notify_all();
    }
    // Counts ticks of this id alone, so other timers cannot satisfy the wait; false after 20 s.
    bool waitFor(std::uintptr_t id, std::size_t n)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_cv.wait_for(guard, 20s, [&] { return countLocked(id) >= n; });
    }
    std::size_t count(std::uintptr_t id)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return countLocked(id);
    }
    std::vector<std::uintptr_t> take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_threads.clear();
        return std::exchange(m_ids, {});
    }
    // Also true for an empty log, so it says something only after ticks have been seen.
    bool allOn(QThread* thread)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (QThread* t : m_threads)
            if (t != thread)
                return false;
        return true;
    }

private:
    // The caller must hold m_lock. The mutex is not recursive, so the predicate in waitFor uses
    // this instead of count(), which would lock again.
    std::size_t countLocked(std::uintptr_t id) const
    {
        return std::size_t(std::count(m_ids.begin(), m_ids.end(), id));
    }
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<std::uintptr_t> m_ids;
    std::vector<QThread*> m_threads;
};

// Delivers everything already posted to the main thread's objects.
void settle()
{
    // Several rounds, because handling one event can post another.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Keeps the main thread's event loop turning while it waits, since ticks owned by this thread are
// delivered from it; a plain blocking wait would hold them up. Gives up after 20 s.
template <class Pred>
bool pumpUntil(Pred pred)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A timer host living in a message thread, as the worker threads use them.
class ThreadTimers {
public:
    explicit ThreadTimers(std::function<void(std::uintptr_t)> onTick = {})
        : m_onTick(std::move(onTick))
    {
        // The constructor may not return before the init callback has run: host() needs m_host,
        // and the callback refers to this local event. Creating and deleting the host in the
        // thread's own callbacks makes the message thread its owner.
        Event ready;
        m_thread.start(
            [this](const ThreadMessage& m) {
                if (m.message == TM_SYNC)
                    m_synced.set();
            },
            [this, &ready] {
                m_host = new TimerHost([this](std::uintptr_t id) {
                    log.add(id);
                    if (m_onTick)
                        m_onTick(id);
                });
                ready.set();
            },
            [this] { delete m_host; });
        ready.wait();
    }
    TimerHost& host() { return *m_host; }
    QThread* qthread() const { return m_thread.qthread(); }
    // Returns once the thread has handled everything posted to it before the call.
    void sync()
    {
        // The message queues behind earlier ones. m_synced resets itself when a wait succeeds, so
        // each call uses up its own signal.
        m_thread.post(TM_SYNC);
        ASSERT_TRUE(m_synced.wait(20000));
    }

    // Declared before m_thread and therefore destroyed after it, so late ticks still have a log to
    // write to.
    TickLog log;

private:
    std::function<void(std::uintptr_t)> m_onTick;
    MessageThread m_thread;
    TimerHost* m_host = nullptr;
    Event m_synced;
};

}   // namespace

TEST(TimerHostSystemClock, TicksOnTheMainThread)
{
    TickLog log;
    TimerHost host([&](std::uintptr_t id) { log.add(id); });
    EXPECT_EQ(host.SetTimer(3, 15), 3u);
    EXPECT_TRUE(host.isActive(3));
    // Two ticks show that the timer repeats.
    ASSERT_TRUE(pumpUntil([&] { return log.count(3) >= 2; }));
    EXPECT_TRUE(log.allOn(QCoreApplication::instance()->thread()));
    EXPECT_EQ(host.KillTimer(3), TRUE);
    EXPECT_EQ(host.KillTimer(3), FALSE);
    EXPECT_FALSE(host.isActive(3));
    // 0 is no usable id; SetTimer answers with 0, which here means failure.
    EXPECT_EQ(host.SetTimer(0, 15), 0u);
}

TEST(TimerHostSystemClock, SetAndKilledFromAnotherThread)
{
    std::atomic<bool> killed{false};
    std::atomic<bool> tickAfterKill{false};
    ThreadTimers timers([&](std::uintptr_t id) {
        if (id == 1 && killed)
            tickAfterKill = true;
    });

    // The shortest period, so a tick is very likely under way when the kill comes.
    ASSERT_EQ(timers.host().SetTimer(1, 10), 1u);
    ASSERT_TRUE(timers.log.waitFor(1, 5));
    EXPECT_EQ(timers.host().KillTimer(1), TRUE);
    // Set only after KillTimer has returned, so a tick that sees it true has come too late.
    killed = true;
    const std::size_t atKill = timers.log.count(1);
    std::this_thread::sleep_for(150ms);
    // Lets the owner thread finish what is already queued, so that a late tick would be in the log
    // before the counts are compared.
    timers.sync();
    EXPECT_FALSE(tickAfterKill);
    EXPECT_EQ(timers.log.count(1), atKill);
    EXPECT_FALSE(timers.host().isActive(1));

    // Re-setting replaces the period: a 10-minute timer made short starts ticking...
    timers.host().SetTimer(2, 600000);
    // waitFor gives up after 20 s, so three ticks can only come from the new 20 ms period.
    timers.host().SetTimer(2, 20);
    ASSERT_TRUE(timers.log.waitFor(2, 3));
    // ...and made long again stops.
    timers.host().SetTimer(2, 600000);
    timers.sync();
    const std::size_t afterReset = timers.log.count(2);
    std::this_thread::sleep_for(150ms);
    timers.sync();
    EXPECT_EQ(timers.log.count(2), afterReset);
    EXPECT_TRUE(timers.host().isActive(2));

    timers.host().SetTimer(4, 10);
    ASSERT_TRUE(timers.log.waitFor(4, 2));
    timers.host().KillAll();
    // Timer 2 is still active with its long period, so KillAll has two timers to end and both are
    // counted.
    const std::size_t afterKillAll = timers.log.count(4) + timers.log.count(2);
    std::this_thread::sleep_for(100ms);
    timers.sync();
    EXPECT_EQ(timers.log.count(4) + timers.log.count(2), afterKillAll);
    EXPECT_FALSE(timers.host().isActive(2));
    EXPECT_TRUE(timers.log.allOn(timers.qthread()));
}

TEST(TimerHostSystemClock, KillFromAnotherThreadWaitsForTheTickBeingHandled)
{
    // Set at the start of the handler, which then works for 100 ms more. The kill thus falls
    // inside a tick, and finished is true afterwards only if KillTimer waited for it.
    Event entered(true);
    std::atomic<bool> finished{false};
    ThreadTimers timers([&](std::uintptr_t) {
        entered.set();
        std::this_thread::sleep_for(100ms);
        finished = true;
    });
    timers.host().SetTimer(1, 10);
    ASSERT_TRUE(entered.wait(20000));
    EXPECT_EQ(timers.host().KillTimer(1), TRUE);
    EXPECT_TRUE(finished) << "KillTimer returned while the tick was still being handled";
}

// A timer host on the main thread or on a message thread of its own, with its tick log.
struct EitherHost {
    explicit EitherHost(bool onMessageThread)
    {
        if (onMessageThread) {
            threadHost = std::make_unique<ThreadTimers>();
            log = &threadHost->log;
            host = &threadHost->host();
        } else {
            mainHost = std::make_unique<TimerHost>([this](std::uintptr_t id) { mainLog.add(id); });
            host = mainHost.get();
        }
    }
    // Until timer `id` has ticked `n` times.
    bool waitFor(std::uintptr_t id, std::size_t n)
    {
        return threadHost ? log->waitFor(id, n) : pumpUntil([&] { return log->count(id) >= n; });
    }

    TickLog mainLog;
    std::unique_ptr<TimerHost> mainHost;
    std::unique_ptr<ThreadTimers> threadHost;
    TickLog* log = &mainLog;
    TimerHost* host = nullptr;
};

// The long timer must fire on the manual clock's advance, wherever its host lives, and take
// no real time to do so.
class ManualLongTimer : public ::testing::TestWithParam<bool> {};

TEST_P(ManualLongTimer, TenMinuteTimerFiresOnAdvanceNotBefore)
{
    const bool onMessageThread = GetParam();
    ManualClock clock;
    ScopedClock scoped(clock);
    QElapsedTimer real;
    real.start();

    EitherHost either(onMessageThread);
    TickLog* log = either.log;
    TimerHost* host = either.host;
    std::unique_ptr<ThreadTimers>& threadHost = either.threadHost;
    const auto deliver = [&] {
        if (onMessageThread)
            threadHost->sync();
        else
            settle();
    };

    ASSERT_EQ(host->SetTimer(9, 600000), 9u);
    clock.advance(599999);
    deliver();
    EXPECT_EQ(log->count(9), 0u);
    clock.advance(1);
    ASSERT_TRUE(either.waitFor(9, 1));
    deliver();
    EXPECT_EQ(log->count(9), 1u);
    EXPECT_LT(real.elapsed(), 10000);   // ten minutes of clock time, nothing like it in real time
}

INSTANTIATE_TEST_SUITE_P(Owner, ManualLongTimer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MessageThread" : "MainThread"; });

// On the jump clock a long timer fires on the jump that reaches it, not before, wherever its
// host lives; short timers tick in real time as on the system clock.
class JumpedLongTimer : public ::testing::TestWithParam<bool> {};

TEST_P(JumpedLongTimer, TenMinuteTimerFiresOnTheJumpNotBefore)
{
    const bool onMessageThread = GetParam();
    JumpClock clock;
    ScopedClock scoped(clock);
    QElapsedTimer real;
    real.start();

    EitherHost either(onMessageThread);
    TickLog* log = either.log;
    TimerHost* host = either.host;
    std::unique_ptr<ThreadTimers>& threadHost = either.threadHost;
    const auto waitFor = [&](std::uintptr_t id, std::size_t n) { return either.waitFor(id, n); };

    ASSERT_EQ(host->SetTimer(9, 600000), 9u);
    ASSERT_EQ(host->SetTimer(2, 20), 2u);
    ASSERT_TRUE(waitFor(2, 3)) << "the short timer ticks in real time";
    ASSERT_TRUE(host->KillTimer(2));
    // Let the wake-up that was planned for the short timer pass: the next one is ten minutes out.
    const auto idle = [&] {
        if (onMessageThread) {
            std::this_thread::sleep_for(100ms);
            threadHost->sync();
        } else {
            pumpUntil([&, until = real.elapsed() + 100] { return real.elapsed() >= until; });
        }
    };
    idle();
    clock.jump(590000);
    idle();
    EXPECT_EQ(log->count(9), 0u);
    clock.jump(10000);
    ASSERT_TRUE(waitFor(9, 1));
    EXPECT_LT(real.elapsed(), 10000);   // ten minutes of clock time, nothing like it in real time
}

INSTANTIATE_TEST_SUITE_P(Owner, JumpedLongTimer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MessageThread" : "MainThread"; });

class ManualTimers : public ::testing::Test {
protected:
    // The start value is 512 below 2^32: 500 ms later the tick count has not wrapped, and at 600
    // ms it stands at 88.
    ManualClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0)), 0xFFFFFE00u};   // wraps soon
    ScopedClock scoped{clock};
    std::vector<std::uintptr_t> ticks;
    std::function<void(std::uintptr_t)> extra;
    // Declared last, so the host is destroyed before the clock, the scope and the vector its
    // callback uses.
    TimerHost host{[this](std::uintptr_t id) {
        ticks.push_back(id);
        if (extra)
            extra(id);
    }};

    // Returns the ticks gathered since the list was last emptied and empties it, so each call
    // shows its own step.
    std::vector<std::uintptr_t> advance(std::uint32_t ms)
    {
        clock.advance(ms);
        settle();
        return std::exchange(ticks, {});
    }
    using Ids = std::vector<std::uintptr_t>;
};

TEST_F(ManualTimers, TicksComeInDueTimeOrderAcrossTimers)
{
    host.SetTimer(1, 500);
    host.SetTimer(2, 300);
    Ids seen;
    // Stops short of 1500, where both timers would be due at once.
    for (int step = 0; step < 14; ++step) {   // to 1400 in steps of 100, across the tick wrap
        for (auto id : advance(100))
            seen.push_back(id);
    }
    EXPECT_EQ(seen, (Ids{2, 1, 2, 2, 1, 2}));   // 300 500 600 900 1000 1200
}

TEST_F(ManualTimers, OneLargeAdvanceGivesEachDueTimerOneTickInDueOrder)
{
    host.SetTimer(1, 500);
    host.SetTimer(2, 300);
    // Timer 2 was due at 300, 600 and 900 and timer 1 at 500 and 1000, yet each ticks once,
    // ordered by its first missed due time.
    EXPECT_EQ(advance(1000), (Ids{2, 1}));
    // Advances that pile up before delivery coalesce too.
    clock.advance(300);
    clock.advance(300);
    clock.advance(300);
    settle();
    EXPECT_EQ(ticks, (Ids{2, 1}));   // due at 1200 and 1500
}

TEST_F(ManualTimers, PeriodicTimerReArmsFromItsDueTime)
{
    host.SetTimer(5, 1000);
    EXPECT_EQ(advance(1500), Ids{5});
    EXPECT_EQ(advance(500), Ids{5});   // due at 2000, not 1500 + 1000
    // The clock now stands at 2999, and the next advance reaches the due time of 3000.
    EXPECT_EQ(advance(999), Ids{});
    EXPECT_EQ(advance(1), Ids{5});
}

TEST_F(ManualTimers, SetTimerAgainRestartsAndReplacesThePeriod)
{
    host.SetTimer(1, 1000);
    advance(600);
    host.SetTimer(1, 1000);   // restarted: next at 1600
    // At 1100 the first due time, 1000, has passed without a tick, so the restart has dropped it.
    EXPECT_EQ(advance(500), Ids{});
    EXPECT_EQ(advance(500), Ids{1});
    host.SetTimer(1, 200);
    EXPECT_EQ(advance(200), Ids{1});
    EXPECT_EQ(advance(200), Ids{1});
}

TEST_F(ManualTimers, KilledOrReplacedTickAlreadyDueIsNotDelivered)
{
    host.SetTimer(1, 100);
    host.SetTimer(2, 100);
    host.SetTimer(3, 100);
    clock.advance(100);   // all three due, none delivered yet
    EXPECT_EQ(host.KillTimer(1), TRUE);
    // Moves timer 2 from 100 to 200, so its tick already due must vanish just like the one of the
    // killed timer 1.
    host.SetTimer(2, 100);
    settle();
    EXPECT_EQ(ticks, Ids{3});
    ticks.clear();
    // Both are due at 200; the expected order for this tie is 3 before 2, not by id.
    EXPECT_EQ(advance(100), (Ids{3, 2}));

    // A tick handler that kills or restarts timers due in the same pass stops their ticks too.
    host.SetTimer(4, 50);   // due before 2 and 3
    // Runs inside the tick callback, so the host must accept SetTimer and KillTimer from there. At
    // 300, timer 4 (due at 250) goes first, kills 3 and moves 2 from 300 to 400.
    extra = [&](std::uintptr_t id) {
        if (id == 4) {
            host.KillTimer(3);
            host.SetTimer(2, 100);
        }
    };
    EXPECT_EQ(advance(100), Ids{4});
    // Left in place, it would push timer 2 on to 500 at the next tick of 4, and the last check
    // expects it at 400.
    extra = nullptr;
    EXPECT_FALSE(host.isActive(3));
    EXPECT_EQ(advance(100), (Ids{4, 2}));
}
