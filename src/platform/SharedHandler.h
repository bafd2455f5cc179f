#pragma once
#include <mutex>
#include <utility>

namespace vl {

// A replaceable handler that any thread may set or call. Callers run the copy Get gives them
// outside the lock, so a handler may itself replace the handler or take a while.
template <typename Handler>
class SharedHandler {
public:
    void Set(Handler handler)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_handler = std::move(handler);
    }
    Handler Get() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_handler;
    }

private:
    mutable std::mutex m_lock;
    Handler m_handler;
};

}   // namespace vl
