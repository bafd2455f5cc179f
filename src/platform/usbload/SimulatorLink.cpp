// The link to the simulated telephone: a Unix stream socket, the frames of PhoneWire.h.
#include "platform/usbload/LinkBackend.h"
#include "platform/usbload/PhoneWire.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vl::usbload {
namespace {

// One budget for the whole handshake, not for each read: awaitWelcome turns it into a single
// deadline.
constexpr int kWelcomeTimeoutMs = 2000;
constexpr BYTE kEventDeviceRemoved = 153;

// State shared by the link object and its reader thread, so that a deinit from inside the
// callback can let the thread run out on its own.
struct Connection {
    int fd = -1;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    // Set when the telephone announces its own removal, so that the hang-up that follows is not
    // reported as a second one.
    std::atomic<bool> removedReported{false};
    std::mutex writeLock;
    phonewire::FrameReader reader;
    PIPER_CALLBACK callback = nullptr;

    ~Connection()
    {
        if (fd >= 0)
            ::close(fd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // Sends the whole frame or reports failure. The lock is held over all the partial sends, so
    // frames from two threads cannot mix on the stream.
    bool writeAll(const std::vector<std::uint8_t>& bytes)
    {
        std::lock_guard<std::mutex> g(writeLock);
        if (fd < 0)
            return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE. A
            // short send moves done on: if 6 of 10 bytes go out, the next round sends 4 from
            // offset 6.
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Runs on the reader thread with no lock held, so the callback may itself send or deinit.
    void deliver(const phonewire::Frame& frame)
    {
        if (frame.kind != phonewire::Report)
            return;   // the sound side and later kinds are not ours
        if (!phonewire::IsValidReportRecord(frame.payload.data(), frame.payload.size())) {
            Log(QStringLiteral("malformed report record dropped (%1 bytes)").arg(frame.payload.size()));
            return;
        }
        if (stopping)
            return;
        tagCbParams params;
        // The callback gets the full fixed-size record, so a shorter payload must not leave stack
        // leftovers behind it. The copy below takes its length from the payload, which is why the
        // validity check has to come first.
        std::memset(&params, 0, sizeof params);
        std::memcpy(&params, frame.payload.data(), frame.payload.size());
        if (params.byEvent == kEventDeviceRemoved)
            removedReported = true;
        callback(&params);
    }

    void run()
    {
        MarkReportThread(true);
        phonewire::Frame frame;
        // The read that brought the Welcome may have brought reports too. They already sit in the
        // reader, and poll would not wake for them, so they are delivered before the first wait.
        while (reader.next(frame) && !stopping)
            deliver(frame);
        std::uint8_t buf[4096];
        while (!stopping) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            const int rc = ::poll(fds, 2, -1);
            if (rc < 0 && errno == EINTR)
                continue;
            // The wake descriptor is looked at before the socket, so waiting data is not delivered
            // once deinit has asked for the end.
            if (rc < 0 || (fds[1].revents & POLLIN))
                break;
            if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                // The telephone went away. Tell the program as an unplugged telephone would, so it
                // goes back to opening it again.
                if (!stopping && !removedReported) {
                    Log(QStringLiteral("telephone connection lost"));
                    tagCbParams params;
                    std::memset(&params, 0, sizeof params);
                    params.byEvent = kEventDeviceRemoved;
                    removedReported = true;
                    callback(&params);
                }
                break;
            }
            // One recv may carry several frames or end in the middle of one. Stopping is checked
            // between frames because a callback may have called deinit.
            reader.feed(buf, static_cast<std::size_t>(n));
            while (!stopping && reader.next(frame))
                deliver(frame);
        }
        MarkReportThread(false);
    }
};

class SimulatorLink final : public LinkBackend {
public:
    explicit SimulatorLink(QString path) : m_path(std::move(path)) {}
    ~SimulatorLink() override { deinit(); }

    int init(PIPER_CALLBACK callback) override
    {
        // Ends any earlier connection first: assigning to a std::thread that is still joinable
        // would terminate the program.
        deinit();
        auto c = std::make_shared<Connection>();
        c->callback = callback;
        const QByteArray path = m_path.toLocal8Bit();
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path must leave room for the closing zero, which addr{} has already put there. With
        // the usual 108-byte sun_path, 107 bytes fit and 108 are refused.
        if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof addr.sun_path)
            return -3;
        std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        c->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (c->fd < 0)
            return -4;
        if (::connect(c->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return -5;   // no telephone
        // Checked before the Hello, so nothing is sent to a process of another user.
        if (!SimulatorPeerAllowed(c->fd, m_path))
            return -6;
        const std::uint8_t hello[1] = {phonewire::kProtocolVersion};
        std::vector<std::uint8_t> out;
        phonewire::Encode(phonewire::Hello, 0, hello, 1, out);
        if (!c->writeAll(out))
            return -7;
        if (!awaitWelcome(*c))
            return -8;   // refused, not attached, or silent
        c->wakeFd = ::eventfd(0, EFD_CLOEXEC);
        if (c->wakeFd < 0)
            return -9;
        {
            // Published before the first report, so that the callback can send at once.
            std::lock_guard<std::mutex> g(m_connLock);
            m_conn = c;
        }
        m_thread = std::thread([c] { c->run(); });
        return 0;
    }

    void deinit() override
    {
        // Taking the connection out under the lock makes a second call find nothing, and makes new
        // sends answer 0.
        std::shared_ptr<Connection> c;
        {
            std::lock_guard<std::mutex> g(m_connLock);
            c = std::move(m_conn);
        }
        if (!c)
            return;
        c->stopping = true;
        const std::uint64_t one = 1;
        if (c->wakeFd >= 0)
            (void)!::write(c->wakeFd, &one, sizeof one);
        if (m_thread.joinable()) {
            if (m_thread.get_id() == std::this_thread::get_id())
                m_thread.detach();   // called from the callback: the loop ends when it returns
            else
                m_thread.join();
        }
        // Waits for a frame being written, then makes later writes fail. Closing is left to the
        // last owner, as a detached reader may still be using the descriptor.
        std::lock_guard<std::mutex> g(c->writeLock);
        ::shutdown(c->fd, SHUT_RDWR);
    }

    int send(const BYTE* frame, UINT size) override
    {
        // The local copy keeps the connection, and so its descriptor, alive through the write even
        // if deinit runs meanwhile.
        std::shared_ptr<Connection> c;
        {
            std::lock_guard<std::mutex> g(m_connLock);
            c = m_conn;
        }
        if (!c || c->stopping)
            return 0;
        std::vector<std::uint8_t> out;
        if (!phonewire::Encode(phonewire::Command, 0, frame, size, out))
            return 0;
        return c->writeAll(out) ? 1 : 0;
    }

private:
    static bool awaitWelcome(Connection& c)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWelcomeTimeoutMs);
        std::uint8_t buf[512];
        phonewire::Frame frame;
        for (;;) {
            // Frames that arrive ahead of the Welcome are dropped. The first Welcome decides: its
            // second payload byte must be 1, so a one-byte payload or another value there means
            // refusal.
            while (c.reader.next(frame)) {
                if (frame.kind != phonewire::Welcome)
                    continue;
                return frame.payload.size() >= 2 && frame.payload[1] == 1;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            // Also keeps a negative value out of poll, which would take it as a wait without end.
            if (left <= 0)
                return false;
            pollfd p{c.fd, POLLIN, 0};
            const int rc = ::poll(&p, 1, static_cast<int>(left));
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc <= 0)
                return false;
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            c.reader.feed(buf, static_cast<std::size_t>(n));
        }
    }

    QString m_path;
    std::mutex m_connLock;
    std::shared_ptr<Connection> m_conn;
    std::thread m_thread;   // started and joined by init/deinit, which the caller serialises
};

}   // namespace

// Fails closed: an error from getsockopt or an answer of another length leads to the refusal as
// well.
bool SimulatorPeerAllowed(int fd, const QString& socketPath)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == ::getuid())
        return true;
    Log(QStringLiteral("telephone socket %1 belongs to another user; refused").arg(socketPath));
    return false;
}

std::unique_ptr<LinkBackend> MakeSimulatorLink(const QString& socketPath)
{
    return std::make_unique<SimulatorLink>(socketPath);
}

}   // namespace vl::usbload
