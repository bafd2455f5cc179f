/*
 * Supplies the tick count, local time and sleep behind one replaceable process-wide clock, which
 * the global GetTickCount and Sleep look up on each call. Clocks that can be moved by hand change
 * their time first and then call the registered listeners on the moving thread, which is how
 * TimerHost learns that timers may be due.
 */
#include "platform/msg/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vl {

Clock::~Clock() = default;

int Clock::addListener(Listener listener)
{
    std::lock_guard<std::mutex> guard(m_listenersLock);
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

// A notification round already under way works from its own copy, so the listener may still be
// called after this returns.
void Clock::removeListener(int id)
{
    std::lock_guard<std::mutex> guard(m_listenersLock);
    m_listeners.erase(id);
}

void Clock::notifyListeners()
{
    // Called without the lock held, so a listener may add or remove listeners.
    std::vector<Listener> listeners;
    {
        std::lock_guard<std::mutex> guard(m_listenersLock);
        listeners.reserve(m_listeners.size());
        for (const auto& entry : m_listeners)
            listeners.push_back(entry.second);
    }
    for (const auto& listener : listeners)
        listener();
}

std::uint32_t SystemClock::tickCount() const
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits: 4294967301 ms gives 5, and unsigned differences between ticks stay
    // right across the wrap.
    return static_cast<std::uint32_t>(ms.count());
}

QDateTime SystemClock::localNow() const
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleep(std::uint32_t ms)
{
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ManualClock::ManualClock(const QDateTime& start, std::uint32_t startTick)
    : m_tick(startTick), m_local(start)
{
}

std::uint32_t ManualClock::tickCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_tick;
}

QDateTime ManualClock::localNow() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_local;
}

void ManualClock::advance(std::uint32_t ms)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_tick += ms;   // wraps like the real tick count
        m_local = m_local.addMSecs(ms);
    }
    // Runs after m_lock is released, because listeners read tickCount(), which takes the same
    // non-recursive mutex.
    notifyListeners();
}

void ManualClock::setLocalTime(const QDateTime& t)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_local = t;
    }
    notifyListeners();
}

std::uint32_t JumpClock::tickCount() const
{
    return m_system.tickCount() + static_cast<std::uint32_t>(m_offset.load());   // wraps like the real one
}

QDateTime JumpClock::localNow() const
{
    return m_system.localNow().addMSecs(static_cast<qint64>(m_offset.load()));
}

void JumpClock::jump(std::uint32_t ms)
{
    // The offset grows before the listeners run, so they already read the new time.
    m_offset += ms;
    notifyListeners();
}

namespace {

SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}

std::atomic<Clock*> g_current{nullptr};

}   // namespace

Clock& currentClock()
{
    Clock* clock = g_current.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

void setCurrentClock(Clock* clock)
{
    // Pairs with the acquire load in currentClock(), so a thread that sees the pointer also sees
    // the constructed clock. The pointer is not owned; the clock must outlive its use.
    g_current.store(clock, std::memory_order_release);
}

}   // namespace vl

std::uint32_t GetTickCount()
{
    return vl::currentClock().tickCount();
}

void Sleep(std::uint32_t ms)
{
    vl::currentClock().sleep(ms);
}
