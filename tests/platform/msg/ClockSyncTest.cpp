#include "platform/msg/Clock.h"
#include "platform/msg/Sync.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vl;
using namespace std::chrono_literals;

TEST(ManualClock, AdvanceMovesTickAndLocalTimeAndTellsListeners)
{
    const QDateTime start(QDate(2026, 3, 1), QTime(23, 59, 59));
    // The tick count starts at the largest 32-bit value, so 1500 ms later it is 1499, while the
    // local time passes midnight into 2 March.
    ManualClock clock(start, 0xFFFFFFFFu);
    int calls = 0;
    const int listener = clock.addListener([&] { ++calls; });

    clock.advance(1500);
    EXPECT_EQ(clock.tickCount(), 1499u);   // wrapped like the real tick count
    EXPECT_EQ(clock.localNow(), start.addMSecs(1500));
    clock.sleep(500);
    EXPECT_EQ(clock.tickCount(), 1999u);
    EXPECT_EQ(clock.localNow(), start.addSecs(2));
    const QDateTime moved(QDate(2026, 7, 1), QTime(8, 0));
    // Changing the local time leaves the tick count alone, but listeners are told: advance, sleep
    // and setLocalTime make the three calls.
    clock.setLocalTime(moved);
    EXPECT_EQ(clock.localNow(), moved);
    EXPECT_EQ(clock.tickCount(), 1999u);
    EXPECT_EQ(calls, 3);

    clock.removeListener(listener);
    clock.advance(1);
    EXPECT_EQ(calls, 3);
}

TEST(CurrentClock, FreeFunctionsFollowTheInstalledClock)
{
    EXPECT_FALSE(currentClock().isManual());
    {
        ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)), 5000);
        // Declared after the clock, so it is destroyed first and the manual clock is no longer
        // current when it goes away.
        ScopedClock scoped(clock);
        EXPECT_EQ(&currentClock(), &clock);
        EXPECT_EQ(GetTickCount(), 5000u);
        QElapsedTimer real;
        real.start();
        Sleep(600000);
        EXPECT_LT(real.elapsed(), 10000);
        EXPECT_EQ(GetTickCount(), 605000u);
        EXPECT_EQ(currentClock().localNow(), QDateTime(QDate(2026, 1, 5), QTime(9, 10)));
    }
    EXPECT_FALSE(currentClock().isManual());
}

TEST(JumpClock, RealTimePlusTheJumpsAndSleepTakesRealTime)
{
    JumpClock clock;
    SystemClock system;
    int calls = 0;
    clock.addListener([&] { ++calls; });
    clock.jump(3600000);
    clock.jump(1000);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(clock.jumped(), 3601000u);
    // Read between two readings of the system clock: the jumps ahead of it.
    const std::uint32_t tickBefore = system.tickCount();
    const QDateTime localBefore = system.localNow();
    const std::uint32_t tick = clock.tickCount();
    const QDateTime local = clock.localNow();
    const std::uint32_t tickAfter = system.tickCount();
    const QDateTime localAfter = system.localNow();
    EXPECT_GE(tick - tickBefore, 3601000u);
    EXPECT_LE(tick - tickAfter, 3601000u);
    EXPECT_GE(localBefore.msecsTo(local), 3601000);
    EXPECT_LE(localAfter.msecsTo(local), 3601000);

    QElapsedTimer real;
    real.start();
    const std::uint32_t before = clock.tickCount();
    clock.sleep(50);
    EXPECT_GE(real.elapsed(), 50);
    EXPECT_GE(clock.tickCount() - before, 50u);
    EXPECT_EQ(calls, 2) << "sleeping is no jump";
}

TEST(SystemClock, FollowsRealTime)
{
    SystemClock clock;
    const std::uint32_t before = clock.tickCount();
    clock.sleep(30);
    // Unsigned subtraction survives a wrap: before = 4294967286 and a count of 24 now give 34.
    const std::uint32_t slept = clock.tickCount() - before;   // wrap-safe difference
    EXPECT_GE(slept, 30u);
    EXPECT_LT(slept, 60000u);
    EXPECT_LT(std::abs(clock.localNow().msecsTo(QDateTime::currentDateTime())), 60000);
}

namespace {

// Waiter threads that count how many of them an event released.
struct Waiters {
    Waiters(Event& e, int n)
    {
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&] {
                e.wait();
                ++released;
            });
    }
    // Returns only when every waiter has been released, so a test has to set the event often
    // enough before the scope ends.
    ~Waiters()
    {
        for (auto& t : threads)
            t.join();
    }
    bool reach(int n)
    {
        // Polls for up to 2000 x 10 ms, about 20 s; the final comparison also fails when more than
        // n were released.
        for (int i = 0; i < 2000 && released < n; ++i)
            std::this_thread::sleep_for(10ms);
        return released == n;
    }
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
};

}   // namespace

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    Event e;
    EXPECT_FALSE(e.wait(20));
    {
        Waiters waiters(e, 3);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(waiters.released, 0);
        for (int n = 1; n <= 3; ++n) {
            e.set();
            ASSERT_TRUE(waiters.reach(n));
            // Gives a wrongly released second waiter time to show up before the count is checked
            // again.
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(waiters.released, n) << "one set released more than one waiter";
        }
    }
    EXPECT_FALSE(e.isSet());

    // A set with nobody waiting is kept for the next waiter, and taken by it.
    e.set();
    EXPECT_TRUE(e.isSet());
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));
    Event initially(false, true);
    EXPECT_TRUE(initially.wait(0));
    EXPECT_FALSE(initially.wait(0));
}

TEST(Event, ManualResetStaysSetUntilReset)
{
    Event e(true);
    {
        Waiters waiters(e, 3);
        std::this_thread::sleep_for(20ms);
        e.set();
        EXPECT_TRUE(waiters.reach(3));
    }
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.isSet());
    e.reset();
    EXPECT_FALSE(e.wait(20));
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CriticalSection cs;
    // Needs a thread of its own, since tryEnter on the holding thread would succeed by recursion.
    // The join comes before the read, so a plain bool is enough.
    const auto otherCanEnter = [&] {
        bool entered = false;
        std::thread([&] {
            entered = cs.tryEnter();
            if (entered)
                cs.leave();
        }).join();
        return entered;
    };
    {
        SingleLock outer(cs);
        SingleLock inner(cs);   // same thread again: no deadlock
        EXPECT_FALSE(otherCanEnter());
        inner.unlock();
        EXPECT_FALSE(otherCanEnter());   // still held once
        outer.unlock();
        EXPECT_TRUE(otherCanEnter());
        outer.lock();
        EXPECT_FALSE(otherCanEnter());
    }
    EXPECT_TRUE(otherCanEnter());
    SingleLock deferred(cs, false);
    EXPECT_TRUE(otherCanEnter());
}
