#include "platform/msg/Clock.h"
#include "platform/msg/MessageThread.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace vl {

namespace {

// The framework's bounds for a timer's period; the lower one also keeps a zero period from
// spinning.
constexpr std::uint32_t kMinPeriod = 10;
constexpr std::uint32_t kMaxPeriod = 0x7FFFFFFF;

// Longest single wait of the real-time wake-up; QTimer takes an int, and waking now and then
// keeps the 32-bit tick count extended without ambiguity.
constexpr std::uint64_t kMaxWake = 60 * 60 * 1000;

}   // namespace

struct TimerHost::Impl {
    struct Timer {
        std::uint32_t period;
        std::uint64_t due;          // on the extended tick scale below
        std::uint64_t generation;   // changes on every SetTimer of the id
    };

    Impl(Clock& c, std::function<void(std::uintptr_t)> cb) : clock(c), onTimer(std::move(cb)) {}

    Clock& clock;
    const std::function<void(std::uintptr_t)> onTimer;

    std::mutex lock;
    std::condition_variable idle;
    TimerHost* host = nullptr;   // null once the host is gone
    QTimer* wake = nullptr;      // real-time clocks only; used on the owner thread only
    int listener = 0;

    std::map<std::uintptr_t, Timer> timers;
    std::uint64_t nextGeneration = 1;
    std::uint64_t now = 0;   // tick count extended past its 32-bit wrap
    std::uint32_t lastTick = 0;
    bool passQueued = false;
    bool delivering = false;
    std::uintptr_t deliveringId = 0;

    std::uint64_t nowLocked()
    {
        const std::uint32_t tick = clock.tickCount();
        now += static_cast<std::uint32_t>(tick - lastTick);
        lastTick = tick;
        return now;
    }

    bool anyDueLocked(std::uint64_t t) const
    {
        return std::any_of(timers.begin(), timers.end(),
                           [t](const auto& entry) { return entry.second.due <= t; });
    }

    // One pass on the owner thread delivers every due timer once, coalescing missed periods.
    void requestPassLocked()
    {
        if (passQueued || !host)
            return;
        passQueued = true;
        TimerHost* target = host;
        QMetaObject::invokeMethod(
            target, [target] { std::shared_ptr<Impl>(target->m_impl)->runPass(); },
            Qt::QueuedConnection);
    }

    bool onForeignThreadLocked() const
    {
        return host && QThread::currentThread() != host->thread();
    }

    void runPass();
};

// Runs on the owner thread through a copy of the shared state: a tick handler may destroy
// the host.
void TimerHost::Impl::runPass()
{
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uintptr_t>> due;   // due, gen, id
    {
        std::lock_guard<std::mutex> guard(lock);
        passQueued = false;
        if (!host)
            return;
        const std::uint64_t t = nowLocked();
        for (auto& [id, timer] : timers) {
            if (timer.due > t)
                continue;
            due.emplace_back(timer.due, timer.generation, id);
            // Re-arm from the due time, not from now, so a periodic timer keeps its phase.
            timer.due += (t - timer.due) / timer.period * timer.period + timer.period;
        }
    }
    std::sort(due.begin(), due.end());

    for (const auto& [when, generation, id] : due) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!host)
                return;
            auto it = timers.find(id);
            if (it == timers.end() || it->second.generation != generation)
                continue;   // killed or replaced after this pass picked it
            delivering = true;
            deliveringId = id;
        }
        onTimer(id);
        {
            std::lock_guard<std::mutex> guard(lock);
            delivering = false;
        }
        idle.notify_all();
    }

    std::lock_guard<std::mutex> guard(lock);
    if (!host || !wake)
        return;
    if (timers.empty()) {
        wake->stop();
        return;
    }
    std::uint64_t next = UINT64_MAX;
    for (const auto& entry : timers)
        next = std::min(next, entry.second.due);
    const std::uint64_t t = nowLocked();
    const std::uint64_t delay = next > t ? std::min(next - t, kMaxWake) : 0;
    wake->start(static_cast<int>(delay));
}

TimerHost::TimerHost(std::function<void(std::uintptr_t id)> onTimer, QObject* parent)
    : QObject(parent), m_impl(std::make_shared<Impl>(currentClock(), std::move(onTimer)))
{
    Impl& impl = *m_impl;
    impl.host = this;
    impl.lastTick = impl.clock.tickCount();
    if (!impl.clock.isManual()) {
        impl.wake = new QTimer(this);   // a child, so it follows the host to its thread
        impl.wake->setSingleShot(true);
        impl.wake->setTimerType(Qt::PreciseTimer);
        connect(impl.wake, &QTimer::timeout, this, [this] { std::shared_ptr<Impl>(m_impl)->runPass(); });
    }
    if (impl.clock.jumps()) {
        std::weak_ptr<Impl> weak = m_impl;
        impl.listener = impl.clock.addListener([weak] {
            auto self = weak.lock();
            if (!self)
                return;
            std::lock_guard<std::mutex> guard(self->lock);
            // A real-time wake-up planned before the jump is late now; the pass plans it anew.
            if (self->host && (self->wake ? !self->timers.empty() : self->anyDueLocked(self->nowLocked())))
                self->requestPassLocked();
        });
    }
}

TimerHost::~TimerHost()
{
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        m_impl->host = nullptr;
        m_impl->wake = nullptr;
        m_impl->timers.clear();
    }
    m_impl->idle.notify_all();
    if (m_impl->listener)
        m_impl->clock.removeListener(m_impl->listener);
}

std::uintptr_t TimerHost::SetTimer(std::uintptr_t id, std::uint32_t ms)
{
    if (id == 0)
        return 0;
    const std::uint32_t period = std::clamp(ms, kMinPeriod, kMaxPeriod);
    std::lock_guard<std::mutex> guard(m_impl->lock);
    if (!m_impl->host)
        return 0;
    const std::uint64_t t = m_impl->nowLocked();
    m_impl->timers[id] = Impl::Timer{period, t + period, m_impl->nextGeneration++};
    if (m_impl->wake)
        m_impl->requestPassLocked();   // the real-time wake-up is re-planned on the owner thread
    return id;
}

BOOL TimerHost::KillTimer(std::uintptr_t id)
{
    std::unique_lock<std::mutex> guard(m_impl->lock);
    if (m_impl->timers.erase(id) == 0)
        return FALSE;
    // A tick of this id being handled on the owner thread right now finishes before we return.
    if (m_impl->onForeignThreadLocked())
        m_impl->idle.wait(guard, [&] { return !m_impl->delivering || m_impl->deliveringId != id; });
    return TRUE;
}

void TimerHost::KillAll()
{
    std::unique_lock<std::mutex> guard(m_impl->lock);
    m_impl->timers.clear();
    if (m_impl->onForeignThreadLocked())
        m_impl->idle.wait(guard, [&] { return !m_impl->delivering; });
}

bool TimerHost::isActive(std::uintptr_t id) const
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->timers.count(id) != 0;
}

}   // namespace vl
