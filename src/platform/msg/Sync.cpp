#include "platform/msg/Sync.h"

#include <chrono>

namespace vl {

Event::Event(bool manualReset, bool initiallySet) : m_manual(manualReset), m_set(initiallySet)
{
}

void Event::set()
{
    // Notified under the lock: a released waiter may destroy the event as soon as it returns.
    std::lock_guard<std::mutex> guard(m_lock);
    m_set = true;
    if (m_manual)
        m_cv.notify_all();
    else
        m_cv.notify_one();
}

void Event::reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_set = false;
}

bool Event::wait(std::uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const auto signalled = [this] { return m_set; };
    if (timeoutMs == INFINITE_WAIT)
        m_cv.wait(guard, signalled);
    else if (!m_cv.wait_for(guard, std::chrono::milliseconds(timeoutMs), signalled))
        return false;
    if (!m_manual)
        m_set = false;   // this waiter takes the signal
    return true;
}

bool Event::isSet() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_set;
}

}   // namespace vl
