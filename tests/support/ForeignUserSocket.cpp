/*
 * Forks a root test process so that a child under another user id serves a Unix socket, and opens
 * the way to that socket for other users. The constructor waits for a one-byte report through a
 * pipe, so when it returns, either the child listens or error() says why not. The destructor kills
 * the child and reaps it. The mode changes are a separate object's work: it has to be made once
 * the socket exists, since a path that stat() does not find is passed over.
 */
#include "ForeignUserSocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

namespace {

constexpr uid_t kNobody = kNobodyUid;

// What the child reports through its pipe.
enum : char { kListening = 'L',
              kNoSocket = 's',
              kNoBind = 'b',
              kNoUser = 'u',
              kNoListen = 'l' };

}   // namespace

ForeignUserSocket::ForeignUserSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must leave room for a final null byte, which the zeroed addr supplies: with a
    // sun_path of 108 bytes, 107 fit and 108 do not.
    if (p.isEmpty() || std::size_t(p.size()) >= sizeof addr.sun_path) {
        m_error = QStringLiteral("socket path too long");
        return;
    }
    std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
    ::unlink(p.constData());
    int report[2];
    if (::pipe(report) != 0) {
        m_error = QStringLiteral("no pipe");
        return;
    }
    m_child = ::fork();
    if (m_child == 0) {
        // Plain system calls only: this is a forked copy of a threaded process. Bound while still
        // root (the folder is root's); the peer credentials are those in force at listen().
        ::close(report[0]);
        ::alarm(120);
        auto tell = [&](char c) { [[maybe_unused]] ssize_t w = ::write(report[1], &c, 1); };
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) {
            tell(kNoSocket);
            ::_exit(1);
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            tell(kNoBind);
            ::_exit(1);
        }
        if (!BecomeNobody()) {
            tell(kNoUser);
            ::_exit(1);
        }
        if (::listen(fd, 8) != 0) {
            tell(kNoListen);
            ::_exit(1);
        }
        tell(kListening);
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    if (m_child < 0) {
        ::close(report[0]);
        m_error = QStringLiteral("no fork");
        return;
    }
    pollfd pfd{report[0], POLLIN, 0};
    // Stays 0 when the child dies without a report: its write end is then closed, read() gives 0
    // and the message shows '?'. A failure letter such as 'b' is shown as it came.
    char c = 0;
    if (::poll(&pfd, 1, 20000) == 1 && ::read(report[0], &c, 1) == 1 && c == kListening)
        m_listening = true;
    else
        m_error = QStringLiteral("child did not listen as nobody (%1)").arg(c ? QChar::fromLatin1(c) : QChar(u'?'));
    ::close(report[0]);
}

ForeignUserSocket::~ForeignUserSocket()
{
    if (m_child <= 0)
        return;
    ::kill(m_child, SIGKILL);
    int status = 0;
    while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
    }
}

bool BecomeNobody()
{
    // The user id goes last, because after setuid() the process has no right left to change its
    // groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobodyUid) == 0 && ::setuid(kNobodyUid) == 0;
}

OpenPassage::OpenPassage(const QString& socket)
{
    change(socket, 0777);
    for (QDir d = QFileInfo(socket).absoluteDir(); !d.isRoot(); d.cdUp()) {
        struct stat st {};
        const QByteArray p = QFile::encodeName(d.absolutePath());
        // Adds just the search bit for others: 0700 becomes 0701, while a folder at 0755 has it
        // already and is not touched.
        if (::stat(p.constData(), &st) == 0 && (st.st_mode & 0001) == 0)
            change(d.absolutePath(), (st.st_mode & 07777) | 0001);
    }
}

OpenPassage::~OpenPassage()
{
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        ::chmod(it->first.constData(), it->second);
}

void OpenPassage::change(const QString& path, mode_t mode)
{
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    if (::stat(p.constData(), &st) != 0)
        return;
    // Saved before the chmod, so the destructor can put the earlier mode back.
    m_saved.emplace_back(p, st.st_mode & 07777);
    ::chmod(p.constData(), mode);
}

}   // namespace velmora::test
