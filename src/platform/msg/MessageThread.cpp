#include "platform/msg/MessageThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace vl {

namespace {

// Set for the whole of LoopThread::run, so the init and exit functions see the id too; 0 on other
// threads.
thread_local DWORD t_currentId = 0;

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Process-wide id → thread map. Ids are handed out once and not reused while the process
// runs (until the 32-bit counter wraps), so a stale id never reaches a newer thread.
struct Registry {
    std::mutex lock;
    std::map<DWORD, std::weak_ptr<MessageThread::Impl>> threads;
    DWORD lastId = 0;

    static Registry& instance()
    {
        static Registry registry;
        return registry;
    }
};

}   // namespace

class Dispatcher;

struct MessageThread::Impl {
    DWORD id = 0;

    std::mutex lock;
    std::deque<ThreadMessage> queue;
    Dispatcher* dispatcher = nullptr;   // set while the loop delivers; guarded by lock
    bool wakePending = false;
    bool started = false;
    bool ended = false;   // WM_QUIT taken or loop left: no more posts
    int exitCode = 0;
    bool launched = false;   // the thread began to run
    bool gone = false;       // the thread has ended, Qt's own clean-up after run() included
    std::condition_variable goneChanged;

    Handler handler;
    std::function<void()> init;
    std::function<void()> exit;

    QThread* thread = nullptr;

    bool post(const ThreadMessage& msg);
    void wakeLocked();
    void awaitGone();
};

// Lives in the message thread and hands out one queued message per Qt event, so thread
// messages and the thread's other events (queued calls, timers, sockets) take turns.
class Dispatcher final : public QObject {
public:
    explicit Dispatcher(MessageThread::Impl& impl) : m_impl(impl) {}

    bool event(QEvent* e) override
    {
        if (e->type() != kWakeEvent)
            return QObject::event(e);
        deliverOne();
        return true;
    }

private:
    void deliverOne()
    {
        ThreadMessage msg;
        {
            std::lock_guard<std::mutex> guard(m_impl.lock);
            // Cleared before the early return below, so that posts made during a handler's local
            // loop, or the wakeLocked() after the handler, can send a new wake event.
            m_impl.wakePending = false;
            // A handler that runs a local event loop gets no further thread message until it
            // returns; the outer call continues the queue.
            if (m_busy || m_impl.ended || m_impl.queue.empty())
                return;
            msg = m_impl.queue.front();
            m_impl.queue.pop_front();
            // The queue is closed under the same lock that removed the message, so a post either
            // succeeds before this point or returns false.
            if (msg.message == WM_QUIT) {
                m_impl.ended = true;
                m_impl.exitCode = static_cast<int>(msg.wParam);
            }
        }
        if (msg.message == WM_QUIT) {
            QThread::currentThread()->exit(static_cast<int>(msg.wParam));
            return;
        }
        // Touched only in the message thread, so it needs no lock. The handler runs with the queue
        // unlocked and may itself post.
        m_busy = true;
        if (m_impl.handler)
            m_impl.handler(msg);
        m_busy = false;
        std::lock_guard<std::mutex> guard(m_impl.lock);
        m_impl.wakeLocked();
    }

    MessageThread::Impl& m_impl;
    bool m_busy = false;
};

void MessageThread::Impl::wakeLocked()
{
    if (dispatcher && !wakePending && !ended && !queue.empty()) {
        wakePending = true;
        // The lock also protects the dispatcher's lifetime: run() clears the pointer under it
        // before destroying the object. Qt takes ownership of the event.
        QCoreApplication::postEvent(dispatcher, new QEvent(kWakeEvent));
    }
}

bool MessageThread::Impl::post(const ThreadMessage& msg)
{
    std::lock_guard<std::mutex> guard(lock);
    if (ended)
        return false;
    queue.push_back(msg);
    wakeLocked();
    return true;
}

// QThread::wait() returns once Qt has marked the thread finished, but the thread still runs Qt's
// clean-up after that, and the mark is set under a lock that ThreadSanitizer cannot see. The joiner
// waits here as well, for a thread-local object of the thread that is destroyed when it exits.
void MessageThread::Impl::awaitGone()
{
    std::unique_lock<std::mutex> guard(lock);
    if (launched)
        goneChanged.wait(guard, [this] { return gone; });
}

namespace {

struct GoneNotice {
    std::shared_ptr<MessageThread::Impl> impl;
    ~GoneNotice()
    {
        if (!impl)
            return;
        std::lock_guard<std::mutex> guard(impl->lock);
        impl->gone = true;
        impl->goneChanged.notify_all();
    }
};

class LoopThread final : public QThread {
public:
    explicit LoopThread(std::shared_ptr<MessageThread::Impl> impl) : m_impl(std::move(impl)) {}

protected:
    void run() override
    {
        MessageThread::Impl& impl = *m_impl;
        thread_local GoneNotice gone;
        gone.impl = m_impl;
        {
            std::lock_guard<std::mutex> guard(impl.lock);
            impl.launched = true;
        }
        t_currentId = impl.id;
        auto dispatcher = std::make_unique<Dispatcher>(impl);
        if (impl.init)
            impl.init();
        {
            std::lock_guard<std::mutex> guard(impl.lock);
            impl.dispatcher = dispatcher.get();
            impl.wakeLocked();
        }
        const int code = exec();
        {
            std::lock_guard<std::mutex> guard(impl.lock);
            if (!impl.ended) {   // the loop was left without WM_QUIT
                impl.ended = true;
                impl.exitCode = code;
            }
            impl.dispatcher = nullptr;
        }
        if (impl.exit)
            impl.exit();
        dispatcher.reset();
        t_currentId = 0;
    }

private:
    std::shared_ptr<MessageThread::Impl> m_impl;
};

}   // namespace

MessageThread::MessageThread(QString name) : m_impl(std::make_shared<Impl>())
{
    Registry& registry = Registry::instance();
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        DWORD id = registry.lastId;
        // Zero is skipped because it means "not a message thread". After 0xFFFFFFFF the counter
        // wraps to 0 and goes on to 1, or to the next id not in use.
        do {
            ++id;
        } while (id == 0 || registry.threads.count(id));
        registry.lastId = id;
        registry.threads.emplace(id, m_impl);
        m_id = id;
    }
    m_impl->id = m_id;
    // The thread object shares ownership of the Impl, which points back with a raw pointer; the
    // delete in the destructor ends this cycle.
    m_impl->thread = new LoopThread(m_impl);
    if (!name.isEmpty())
        m_impl->thread->setObjectName(name);
}

MessageThread::~MessageThread()
{
    {
        Registry& registry = Registry::instance();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.threads.erase(m_id);
    }
    QThread* thread = m_impl->thread;
    if (thread->isRunning()) {
        quit();
        thread->wait();
    }
    if (QThread::currentThread() != thread)
        m_impl->awaitGone();
    delete thread;
}

bool MessageThread::start(Handler handler, std::function<void()> init, std::function<void()> exit)
{
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        // Never cleared again, so an object can be started once only, even after its loop has
        // ended.
        if (m_impl->started)
            return false;
        m_impl->started = true;
        m_impl->handler = std::move(handler);
        m_impl->init = std::move(init);
        m_impl->exit = std::move(exit);
    }
    m_impl->thread->start();
    return true;
}

bool MessageThread::post(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_impl->post(ThreadMessage{message, wParam, lParam});
}

bool MessageThread::wait(std::uint32_t timeoutMs)
{
    const bool ended = timeoutMs == 0xFFFFFFFFu ? m_impl->thread->wait()
                                                : m_impl->thread->wait(QDeadlineTimer(static_cast<qint64>(timeoutMs)));
    if (ended)
        m_impl->awaitGone();
    return ended;
}

bool MessageThread::isRunning() const
{
    return m_impl->thread->isRunning();
}

bool MessageThread::isCurrentThread() const
{
    return QThread::currentThread() == m_impl->thread;
}

QThread* MessageThread::qthread() const
{
    return m_impl->thread;
}

int MessageThread::exitCode() const
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->exitCode;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<MessageThread::Impl> impl;
    {
        Registry& registry = Registry::instance();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.threads.find(threadId);
        if (it == registry.threads.end())
            return FALSE;
        // Only the reference is taken under the registry lock. The post happens after it is
        // released, so the registry and queue locks are not held together here.
        impl = it->second.lock();
    }
    if (!impl)
        return FALSE;
    return impl->post(ThreadMessage{message, wParam, lParam}) ? TRUE : FALSE;
}

DWORD GetCurrentMessageThreadId()
{
    return t_currentId;
}

}   // namespace vl
