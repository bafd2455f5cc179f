#pragma once
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

// A long read (an office's customers, say) run on a thread of its own, so the window that needs
// it keeps answering; the result is handed to the owner on the owner's thread. The read's thread
// has database connections of its own, closed when it ends. Destroying the handle before the
// result was handed over drops it and waits for the thread, so nothing outlives what it reads for.
namespace vl::db {

class BackgroundRead {
public:
    // Runs `read` on its own thread; `done` gets its result on `owner`'s thread (once), unless
    // the handle or the owner is gone by then. A read known to be small runs `inPlace`, on the
    // calling thread at once, and is handed over by WaitBriefly.
    template <class T>
    static std::unique_ptr<BackgroundRead> Start(QObject* owner, std::function<T()> read, std::function<void(T&)> done,
                                                 bool inPlace = false)
    {
        auto result = std::make_shared<T>();
        std::unique_ptr<BackgroundRead> handle(new BackgroundRead(inPlace ? nullptr : QThread::create([result, read] { *result = read(); })));
        auto state = handle->m_state;
        state->deliver = [result, done = std::move(done)] { done(*result); };
        if (inPlace) {
            *result = read();
            return handle;
        }
        handle->m_delivery = QObject::connect(handle->m_thread, &QThread::finished, owner, [state] { Deliver(state); });
        handle->m_thread->start();
        return handle;
    }
    ~BackgroundRead();
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    // Waits up to `ms` milliseconds (negative: as long as it takes); a read done by then is
    // handed over now. A small read thus behaves like one made in place, and only a long one is
    // left to come later. The owner may destroy the handle while it takes the result.
    bool WaitBriefly(int ms);
    bool IsDone() const { return m_state->delivered; }

private:
    struct State {
        std::function<void()> deliver;
        bool alive = true;   // these two are read and written on the owner's thread only
        bool delivered = false;
    };
    static void Deliver(std::shared_ptr<State> state);
    explicit BackgroundRead(QThread* thread) : m_thread(thread) {}

    QThread* m_thread;   // none for a read made in place
    QMetaObject::Connection m_delivery;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}   // namespace vl::db
