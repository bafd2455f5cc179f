#pragma once
#include "platform/WinTypes.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;

namespace vl {

class Clock;

struct ThreadMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// A thread with a 32-bit id and a message queue, like a framework worker thread.
// The queue exists from construction: messages posted before start() are kept and handled
// in order once the loop runs; none is ever dropped. The thread runs a Qt event loop, so
// QObjects moved to it (its hidden "windows", sockets, timer hosts) work there too.
// WM_QUIT ends the loop after the messages posted before it; its wParam is the exit code.
// Messages are handled one at a time: a handler that runs a local event loop gets the next
// thread message only after it returns (Qt events are still served meanwhile).
class MessageThread {
public:
    using Handler = std::function<void(const ThreadMessage&)>;

    explicit MessageThread(QString name = {});
    ~MessageThread();   // quits and joins when still running
    MessageThread(const MessageThread&) = delete;
    MessageThread& operator=(const MessageThread&) = delete;

    DWORD threadId() const { return m_id; }

    // Runs `init` on the new thread first (create the thread's objects there), then delivers
    // every queued message to `handler` on that thread; `exit` runs on the thread after WM_QUIT.
    bool start(Handler handler, std::function<void()> init = {}, std::function<void()> exit = {});

    bool post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);   // false once the loop ended
    void quit() { post(WM_QUIT); }
    bool wait(std::uint32_t timeoutMs);   // joins; false on time-out
    bool isRunning() const;
    bool isCurrentThread() const;
    QThread* qthread() const;   // for moveToThread; valid after start()
    int exitCode() const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
    DWORD m_id;
};

// Posts to the message thread with that id; FALSE when no such thread exists (any longer).
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

// Id of the calling thread when it is a MessageThread, else 0.
DWORD GetCurrentMessageThreadId();

// Timers keyed by id, owned by one thread (the thread the host lives in). SetTimer and KillTimer
// may be called from any thread; ticks arrive on the owner's thread through onTimer. After
// KillTimer returns, no tick of that id is delivered any more: called from another thread while
// that id's tick is being handled, KillTimer waits for the handler to return (so never kill
// from a thread the tick handler may be waiting for). Ticks follow the clock that was current
// when the host was made, which must outlive it (a ManualClock makes a 600-second timer fire as
// soon as the clock is advanced past it; ticks then come in due-time order).
// A timer that is already due and not yet delivered is not queued twice. Periods below 10 ms
// are raised to 10 ms, as the framework does.
class TimerHost : public QObject {
    Q_OBJECT
public:
    explicit TimerHost(std::function<void(std::uintptr_t id)> onTimer, QObject* parent = nullptr);
    ~TimerHost() override;

    // Sets or replaces the timer `id` with a period of `ms`; returns the id (0 on failure).
    std::uintptr_t SetTimer(std::uintptr_t id, std::uint32_t ms);
    BOOL KillTimer(std::uintptr_t id);
    void KillAll();
    bool isActive(std::uintptr_t id) const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}   // namespace vl
