#pragma once
#include <QDateTime>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace vl {

// The source of time for everything that waits or measures: the tick count, the local time
// and sleeping. Production code uses the system clock; tests install a ManualClock so that
// long waits run in no real time, or a JumpClock where real parts keep their own pace.
class Clock {
public:
    virtual ~Clock();
    virtual std::uint32_t tickCount() const = 0;   // milliseconds, wraps at 2^32 like GetTickCount
    virtual QDateTime localNow() const = 0;        // current local date and time
    virtual void sleep(std::uint32_t ms) = 0;
    virtual bool isManual() const { return false; }
    // Whether the time can move other than by its own pace; the listeners hear each such move.
    virtual bool jumps() const { return isManual(); }

    // Called (on the thread that moves the time) whenever a manual or jump clock moves.
    using Listener = std::function<void()>;
    int addListener(Listener listener);
    void removeListener(int id);

protected:
    void notifyListeners();

private:
    std::mutex m_listenersLock;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
};

// Real time: steady tick count, the system's local time.
class SystemClock final : public Clock {
public:
    std::uint32_t tickCount() const override;
    QDateTime localNow() const override;
    void sleep(std::uint32_t ms) override;
};

// Time that moves only when told to. sleep() moves it by the slept amount at once.
class ManualClock final : public Clock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)),
                         std::uint32_t startTick = 1000);
    std::uint32_t tickCount() const override;
    QDateTime localNow() const override;
    void sleep(std::uint32_t ms) override { advance(ms); }
    bool isManual() const override { return true; }

    void advance(std::uint32_t ms);
    void setLocalTime(const QDateTime& t);   // moves the local time only, not the tick

private:
    mutable std::mutex m_lock;
    std::uint32_t m_tick;
    QDateTime m_local;
};

// Real time plus an offset that only grows: sleeping and every real wait keep their pace, so
// audio and the telephone run as they do for users, while jump() passes a pure wait (an answer
// time-out, an alarm window) at once. The offset is the same for the tick and the local time.
class JumpClock final : public Clock {
public:
    std::uint32_t tickCount() const override;
    QDateTime localNow() const override;
    void sleep(std::uint32_t ms) override { m_system.sleep(ms); }
    bool jumps() const override { return true; }

    void jump(std::uint32_t ms);
    std::uint64_t jumped() const { return m_offset.load(); }

private:
    SystemClock m_system;
    std::atomic<std::uint64_t> m_offset{0};
};

// The clock the process uses; the system clock unless a test installed another.
Clock& currentClock();
void setCurrentClock(Clock* clock);   // nullptr restores the system clock

// Installs a clock for the lifetime of a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { setCurrentClock(&clock); }
    ~ScopedClock() { setCurrentClock(nullptr); }
};

}   // namespace vl

// The framework names, over the current clock.
std::uint32_t GetTickCount();
void Sleep(std::uint32_t ms);
