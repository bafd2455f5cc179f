#pragma once
#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace velmora::test {

// A Unix socket at `path` served by a forked child that runs as the user nobody: the peer of
// another user that a client must refuse. Only root can do this (check getuid() == 0 first).
// Connections are left in the listen queue, never answered; the child ends with the object.
class ForeignUserSocket {
public:
    explicit ForeignUserSocket(const QString& path);
    ~ForeignUserSocket();
    ForeignUserSocket(const ForeignUserSocket&) = delete;
    ForeignUserSocket& operator=(const ForeignUserSocket&) = delete;

    // Whether the child listens as nobody; else why not, in error().
    bool listening() const { return m_listening; }
    QString error() const { return m_error; }

private:
    pid_t m_child = -1;
    bool m_listening = false;
    QString m_error;
};

// The user nobody, as whom tests run a stranger.
constexpr uid_t kNobodyUid = 65534;

// Drops this (forked, root) process to the user nobody; false when it cannot.
bool BecomeNobody();

// Gives everyone passage to a socket (search on its folders, write on the socket) for as long as
// it lives, so that only the endpoint's own peer check stands in a stranger's way.
class OpenPassage {
public:
    explicit OpenPassage(const QString& socket);
    ~OpenPassage();
    OpenPassage(const OpenPassage&) = delete;
    OpenPassage& operator=(const OpenPassage&) = delete;

private:
    void change(const QString& path, mode_t mode);
    std::vector<std::pair<QByteArray, mode_t>> m_saved;
};

}   // namespace velmora::test
