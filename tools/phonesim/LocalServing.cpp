#include "phonesim/LocalServing.h"

#include <QLocalServer>

#include <sys/socket.h>
#include <unistd.h>

namespace phonesim {

bool ListenOn(QLocalServer* server, const QString& path, QString* error)
{
    // A socket file outlives a crashed process, and listening on an existing name fails.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        if (error)
            *error = server->errorString();
        return false;
    }
    return true;
}

bool PeerIsOurUser(qintptr fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    // A failed query counts as a stranger.
    return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

}   // namespace phonesim
