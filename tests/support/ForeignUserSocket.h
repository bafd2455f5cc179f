#pragma once
#include <QString>
#include <sys/types.h>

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

} // namespace velmora::test
