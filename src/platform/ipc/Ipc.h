#pragma once
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <sys/types.h>

// Windows of other programs, found by title: each of our windows that other programs must reach
// opens a named endpoint (a QLocalServer in $XDG_RUNTIME_DIR/velmora-ipc, folder mode 0700).
// Peers are checked by their user id (SO_PEERCRED): a peer of another user is refused on both sides.
namespace vl::ipc {

// An endpoint for one window of ours. Incoming calls are delivered on the thread the object lives in;
// open() and close() are called on that thread too. A copy-data from that same thread calls
// onCopyData directly; posts always go through the thread's event queue.
class IpcWindow : public QObject {
    Q_OBJECT
public:
    explicit IpcWindow(const QString& title, QObject* parent = nullptr);
    ~IpcWindow() override;   // closes the endpoint

    bool open(QString* error = nullptr);   // starts listening; false when it cannot
    void close();
    bool isOpen() const;
    HWND handle() const;   // unique on this machine while open; 0 when closed
    QString title() const;

    // WM_COPYDATA: the receiver copies what it needs before returning; the result is the reply.
    std::function<LRESULT(ULONG_PTR dwData, const QByteArray& data)> onCopyData;
    // Posted window messages (WM_QUIT and the rest).
    std::function<void(UINT message, WPARAM wParam, LPARAM lParam)> onMessage;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// The open window with that exact title, 0 when none (stale endpoints are skipped and removed).
HWND FindWindow(const QString& title);
bool IsWindow(HWND window);

// Posts a message to the window; false when it does not exist or refused the connection.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sends WM_COPYDATA and waits for the reply at most timeoutMs (negative: no limit). Callable from
// any thread, also one without an event loop. `ok` false on time-out, refusal, a window that
// does not exist or data above 1 MiB; the result is then 0.
LRESULT SendCopyData(HWND window, ULONG_PTR dwData, const QByteArray& data, int timeoutMs, bool* ok = nullptr);

// Process id of the program that owns the window (0 when unknown) and its user id.
pid_t GetWindowProcessId(HWND window);
bool WindowBelongsToCurrentUser(HWND window);

}   // namespace vl::ipc
