#include "platform/ipc/Ipc.h"
#include "platform/ipc/IpcDetail.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace vl::ipc {

using namespace detail;

namespace {

// Posts need no answer, but the connection and the write must still finish in bounded time.
constexpr int kPostTimeoutMs = 5000;
// Checking whether an endpoint is alive only needs the connection to be accepted by the kernel.
constexpr int kProbeTimeoutMs = 2000;
constexpr qint64 kMaxTitleFile = 64 * 1024;
const QByteArray kTitleMagic = QByteArrayLiteral("velmora-ipc 1\n");

// The open windows of this process, so that calls between our own windows need no socket
// where a socket would deadlock (a copy-data to a window of the calling thread).
struct Registry {
    std::mutex mutex;
    std::unordered_map<HWND, IpcWindow*> windows;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::atomic<quint32> g_counter{0};

// pid in the high half, a per-process counter in the low half: no two open endpoints on the
// machine share a handle, and the decimal form fits a command line.
HWND newHandle()
{
    quint32 n = ++g_counter;
    if (n == 0)
        n = ++g_counter;
    return (HWND(quint32(::getpid())) << 32) | n;
}

qint64 nowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int remainingMs(const QDeadlineTimer& deadline)
{
    const qint64 left = deadline.remainingTime();   // -1 = forever
    return int(std::min<qint64>(left, std::numeric_limits<int>::max()));
}

// The window in this process with that handle, when it lives in the calling thread.
IpcWindow* localWindowInThisThread(HWND window)
{
    std::lock_guard lock(registry().mutex);
    auto it = registry().windows.find(window);
    if (it == registry().windows.end() || it->second->thread() != QThread::currentThread())
        return nullptr;
    return it->second;
}

bool isLocal(HWND window)
{
    std::lock_guard lock(registry().mutex);
    return registry().windows.count(window) != 0;
}

enum class Reach { Ok,
                   Gone,
                   Refused };

// Connects to a window's endpoint. Gone: nobody listens there (the owner ended or was killed).
// Refused: someone listens but is not of our user, or did not answer in time.
Reach reach(const QString& folder, HWND window, QLocalSocket& socket, const QDeadlineTimer& deadline,
            PeerCredentials* peer = nullptr)
{
    socket.connectToServer(socketPath(folder, window));
    if (socket.state() != QLocalSocket::ConnectedState && !socket.waitForConnected(remainingMs(deadline))) {
        const auto error = socket.error();
        socket.abort();
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError)
            return Reach::Gone;
        return Reach::Refused;
    }
    PeerCredentials cred;
    if (!peerCredentials(socket.socketDescriptor(), &cred) || cred.uid != ::getuid()) {
        socket.abort();
        return Reach::Refused;
    }
    if (peer)
        *peer = cred;
    return Reach::Ok;
}

// Connects to an endpoint of another process (or another thread of ours) and checks its owner.
Reach reachWindow(HWND window, QLocalSocket& socket, const QDeadlineTimer& deadline, PeerCredentials* peer = nullptr)
{
    if (window == 0)
        return Reach::Gone;
    const QString folder = endpointFolder();
    if (folder.isEmpty())
        return Reach::Refused;
    return reach(folder, window, socket, deadline, peer);
}

bool writeAll(QLocalSocket& socket, const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    if (socket.write(bytes) != bytes.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return false;
    }
    return true;
}

struct TitleEntry {
    HWND window = 0;
    qint64 openedNs = 0;
};

bool readTitleFile(const QString& path, qint64* openedNs, QString* title)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxTitleFile)
        return false;
    const QByteArray content = f.readAll();
    if (!content.startsWith(kTitleMagic))
        return false;
    const qsizetype start = kTitleMagic.size();
    const qsizetype eol = content.indexOf('\n', start);
    if (eol < 0)
        return false;
    bool ok = false;
    *openedNs = content.mid(start, eol - start).toLongLong(&ok);
    if (!ok)
        return false;
    *title = QString::fromUtf8(content.mid(eol + 1));
    return true;
}

void removeEndpointFiles(const QString& folder, HWND window)
{
    QFile::remove(titlePath(folder, window));
    QFile::remove(socketPath(folder, window));
}

}   // namespace

struct IpcWindow::Impl {
    IpcWindow* q = nullptr;
    QString title;
    HWND handle = 0;
    QString folder;
    QLocalServer* server = nullptr;
    // Connections in the order they were accepted, each with the bytes not yet framed.
    std::vector<QLocalSocket*> peers;
    std::map<QLocalSocket*, QByteArray> buffers;

    bool isPeer(QLocalSocket* s) const { return buffers.count(s) != 0; }

    void accept()
    {
        while (server && server->hasPendingConnections()) {
            QLocalSocket* s = server->nextPendingConnection();
            PeerCredentials cred;
            if (!peerCredentials(s->socketDescriptor(), &cred) || cred.uid != ::getuid()) {
                s->abort();
                s->deleteLater();
                continue;
            }
            // A sender finishes writing a post before it connects again, so whatever the older
            // connections hold is taken first: one sender's posts arrive in the order it made them.
            const std::vector<QPointer<QLocalSocket>> older(peers.begin(), peers.end());
            QPointer<IpcWindow> self(q);
            for (const auto& o : older) {
                if (o && isPeer(o)) {
                    o->waitForReadyRead(0);
                    if (!self)
                        return;
                    if (o && isPeer(o))
                        readFrom(o);
                    if (!self)
                        return;
                }
            }
            if (!server) {   // a handler closed the window
                s->abort();
                s->deleteLater();
                return;
            }
            peers.push_back(s);
            buffers.emplace(s, QByteArray());
            QObject::connect(s, &QLocalSocket::readyRead, q, [this, s] { readFrom(s); });
            QObject::connect(s, &QLocalSocket::disconnected, q, [this, s] {
                QPointer<IpcWindow> self(q);
                readFrom(s);   // what arrived before the close still counts
                if (self && isPeer(s))
                    drop(s, false);
            });
        }
    }

    void readFrom(QLocalSocket* s)
    {
        QPointer<IpcWindow> self(q);
        QPointer<QLocalSocket> alive(s);
        for (;;) {
            auto it = buffers.find(s);
            if (it == buffers.end())
                return;
            it->second.append(s->readAll());
            Frame frame;
            const Parse parsed = takeFrame(it->second, frame);
            if (parsed == Parse::Incomplete)
                return;
            if (parsed == Parse::Malformed || frame.kind == Kind::Reply) {
                drop(s, true);
                return;
            }
            if (frame.kind == Kind::Post) {
                const auto handler = q->onMessage;
                if (handler)
                    handler(frame.message, frame.wParam, frame.lParam);
            } else {
                const auto handler = q->onCopyData;
                const LRESULT result = handler ? handler(frame.dwData, frame.data) : 0;
                if (!self)
                    return;
                if (alive && isPeer(s) && s->state() == QLocalSocket::ConnectedState) {
                    s->write(encodeReply(result));
                    s->flush();
                }
            }
            if (!self || !alive)
                return;
        }
    }

    void drop(QLocalSocket* s, bool abort)
    {
        buffers.erase(s);
        peers.erase(std::remove(peers.begin(), peers.end(), s), peers.end());
        QObject::disconnect(s, nullptr, q, nullptr);
        if (abort)
            s->abort();
        s->deleteLater();
    }
};

IpcWindow::IpcWindow(const QString& title, QObject* parent)
    : QObject(parent), m_impl(std::make_unique<Impl>())
{
    m_impl->q = this;
    m_impl->title = title;
}

IpcWindow::~IpcWindow()
{
    close();
}

bool IpcWindow::open(QString* error)
{
    if (isOpen())
        return true;
    QString why;
    const QString folder = endpointFolder(&why);
    if (folder.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    const HWND handle = newHandle();
    // Files under our handle can only be left by a process that had our pid and died.
    removeEndpointFiles(folder, handle);

    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath(folder, handle))) {
        if (error)
            *error = server->errorString();
        delete server;
        return false;
    }

    // The title goes beside the socket; written whole or not at all, so a reader never sees half.
    QSaveFile titleFile(titlePath(folder, handle));
    QByteArray content = kTitleMagic;
    content += QByteArray::number(nowNs()) + '\n' + m_impl->title.toUtf8();
    if (!titleFile.open(QIODevice::WriteOnly) || titleFile.write(content) != content.size() || !titleFile.commit()) {
        if (error)
            *error = titleFile.errorString();
        server->close();
        delete server;
        QFile::remove(socketPath(folder, handle));
        return false;
    }

    m_impl->server = server;
    m_impl->folder = folder;
    m_impl->handle = handle;
    connect(server, &QLocalServer::newConnection, this, [this] { m_impl->accept(); });
    {
        std::lock_guard lock(registry().mutex);
        registry().windows[handle] = this;
    }
    return true;
}

void IpcWindow::close()
{
    if (!isOpen())
        return;
    {
        std::lock_guard lock(registry().mutex);
        registry().windows.erase(m_impl->handle);
    }
    // Title first: from here on nobody finds us, then nobody can connect.
    QFile::remove(titlePath(m_impl->folder, m_impl->handle));
    const std::vector<QLocalSocket*> peers = m_impl->peers;
    for (QLocalSocket* s : peers)
        m_impl->drop(s, true);
    m_impl->server->close();
    QFile::remove(socketPath(m_impl->folder, m_impl->handle));
    disconnect(m_impl->server, nullptr, this, nullptr);
    // Later: close() may run inside a handler called from one of the server's connections.
    m_impl->server->deleteLater();
    m_impl->server = nullptr;
    m_impl->handle = 0;
}

bool IpcWindow::isOpen() const
{
    return m_impl->handle != 0;
}

HWND IpcWindow::handle() const
{
    return m_impl->handle;
}

QString IpcWindow::title() const
{
    return m_impl->title;
}

HWND FindWindow(const QString& title)
{
    const QString folder = endpointFolder();
    if (folder.isEmpty())
        return 0;
    const QString suffix = QStringLiteral(".title");
    std::vector<TitleEntry> candidates;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.title")}, QDir::Files);
    for (const QString& name : names) {
        bool ok = false;
        const HWND window = name.chopped(suffix.size()).toULongLong(&ok);
        if (!ok || window == 0)
            continue;
        qint64 openedNs = 0;
        QString entryTitle;
        if (readTitleFile(folder + QLatin1Char('/') + name, &openedNs, &entryTitle) && entryTitle == title)
            candidates.push_back({window, openedNs});
    }
    std::sort(candidates.begin(), candidates.end(), [](const TitleEntry& a, const TitleEntry& b) {
        return a.openedNs != b.openedNs ? a.openedNs > b.openedNs : a.window > b.window;
    });
    for (const TitleEntry& c : candidates) {
        if (isLocal(c.window))
            return c.window;
        QLocalSocket socket;
        switch (reach(folder, c.window, socket, QDeadlineTimer(kProbeTimeoutMs))) {
        case Reach::Ok:
            return c.window;
        case Reach::Gone:
            removeEndpointFiles(folder, c.window);
            break;
        case Reach::Refused:
            break;
        }
    }
    return 0;
}

bool IsWindow(HWND window)
{
    if (window == 0)
        return false;
    if (isLocal(window))
        return true;
    QLocalSocket socket;
    return reachWindow(window, socket, QDeadlineTimer(kProbeTimeoutMs)) == Reach::Ok;
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == 0)
        return false;
    {
        // Our own windows get the message through their thread's event queue, which keeps the
        // order of posts and never calls the handler inside this call.
        std::lock_guard lock(registry().mutex);
        auto it = registry().windows.find(window);
        if (it != registry().windows.end()) {
            IpcWindow* target = it->second;
            return QMetaObject::invokeMethod(
                target,
                [target, window, message, wParam, lParam] {
                    if (target->handle() != window)
                        return;
                    const auto handler = target->onMessage;
                    if (handler)
                        handler(message, wParam, lParam);
                },
                Qt::QueuedConnection);
        }
    }
    const QDeadlineTimer deadline(kPostTimeoutMs);
    QLocalSocket socket;
    if (reachWindow(window, socket, deadline) != Reach::Ok)
        return false;
    const bool written = writeAll(socket, encodePost(message, wParam, lParam), deadline);
    socket.disconnectFromServer();
    return written;
}

LRESULT SendCopyData(HWND window, ULONG_PTR dwData, const QByteArray& data, int timeoutMs, bool* ok)
{
    if (ok)
        *ok = false;
    if (window == 0 || data.size() > kMaxCopyData)
        return 0;

    // The same thread cannot serve its own socket while it waits on it: call the handler itself.
    if (IpcWindow* target = localWindowInThisThread(window)) {
        const auto handler = target->onCopyData;
        const LRESULT result = handler ? handler(dwData, data) : 0;
        if (ok)
            *ok = true;
        return result;
    }

    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    if (reachWindow(window, socket, deadline) != Reach::Ok)
        return 0;
    if (!writeAll(socket, encodeCopyData(dwData, data), deadline))
        return 0;
    QByteArray buffer;
    for (;;) {
        buffer.append(socket.readAll());
        Frame frame;
        const Parse parsed = takeFrame(buffer, frame);
        if (parsed == Parse::Ok) {
            if (frame.kind != Kind::Reply)
                return 0;
            if (ok)
                *ok = true;
            return frame.result;
        }
        if (parsed == Parse::Malformed)
            return 0;
        if (!socket.waitForReadyRead(remainingMs(deadline)))
            return 0;
    }
}

pid_t GetWindowProcessId(HWND window)
{
    if (window == 0)
        return 0;
    if (isLocal(window))
        return ::getpid();
    QLocalSocket socket;
    PeerCredentials peer;
    if (reachWindow(window, socket, QDeadlineTimer(kProbeTimeoutMs), &peer) != Reach::Ok)
        return 0;
    return peer.pid;
}

// Reaching a window accepts only a peer whose uid is ours, so a window that answers is the user's.
bool WindowBelongsToCurrentUser(HWND window) { return IsWindow(window); }

}   // namespace vl::ipc
