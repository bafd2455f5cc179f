#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vl {

constexpr std::uint32_t INFINITE_WAIT = 0xFFFFFFFFu;

// An event: auto-reset (one waiter released per set, then unsignalled) or manual-reset
// (stays signalled until reset). Waits are in real time.
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    void set();
    void reset();
    // true when signalled within timeoutMs (INFINITE_WAIT waits for ever)
    bool wait(std::uint32_t timeoutMs = INFINITE_WAIT);
    bool isSet() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_manual;
    bool m_set;
};

// A recursive lock (critical section) and its scope guard.
class CriticalSection {
public:
    void enter() { m_mutex.lock(); }
    void leave() { m_mutex.unlock(); }
    bool tryEnter() { return m_mutex.try_lock(); }
    std::recursive_mutex& native() { return m_mutex; }

private:
    std::recursive_mutex m_mutex;
};

class SingleLock {
public:
    explicit SingleLock(CriticalSection& cs, bool lockNow = true) : m_cs(cs)
    {
        if (lockNow)
            lock();
    }
    ~SingleLock() { unlock(); }
    void lock()
    {
        if (!m_locked) {
            m_cs.enter();
            m_locked = true;
        }
    }
    void unlock()
    {
        if (m_locked) {
            m_cs.leave();
            m_locked = false;
        }
    }
    SingleLock(const SingleLock&) = delete;
    SingleLock& operator=(const SingleLock&) = delete;

private:
    CriticalSection& m_cs;
    bool m_locked = false;
};

}   // namespace vl
