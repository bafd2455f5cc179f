#pragma once
// Lets bytes pass at a device's rate: wait(n) returns once n more bytes are due. A stream that
// was starved (nothing to pass for a while) goes on from now, as a device does. abort() makes a
// waiting or the next wait return false.
#include "platform/acm/WaveFormat.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vl::wave {

class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    Pacer(const acm::WaveFormat& f, double speed) : m_bytesPerSec(std::max<double>(1, f.nAvgBytesPerSec) * speed) {}

    bool wait(std::size_t bytes)
    {
        m_total += bytes;
        auto due = DueTime();
        const auto now = Clock::now();
        if (due + std::chrono::milliseconds(100) < now) {
            m_start = now;
            m_total = bytes;
            due = DueTime();
        }
        std::unique_lock g(m_lock);
        m_cv.wait_until(g, due, [&] { return m_abort; });
        if (m_abort) {
            m_abort = false;
            return false;
        }
        return true;
    }

    void abort()
    {
        std::lock_guard g(m_lock);
        m_abort = true;
        m_cv.notify_all();
    }

    // Forgets an abort and starts the count again from now.
    void restart()
    {
        {
            std::lock_guard g(m_lock);
            m_abort = false;
        }
        m_start = Clock::now();
        m_total = 0;
    }

private:
    Clock::time_point DueTime() const
    {
        return m_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(m_total) / m_bytesPerSec));
    }

    double m_bytesPerSec;
    Clock::time_point m_start = Clock::now();
    std::uint64_t m_total = 0;
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_abort = false;
};

}   // namespace vl::wave
