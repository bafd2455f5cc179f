#pragma once
// What the simulator's socket servers share: listening on a path and checking who connected.
#include <QString>
#include <QtGlobal>

class QLocalServer;

namespace phonesim {

// Listens on `path`, taking the place of a socket left there by an earlier run.
bool ListenOn(QLocalServer* server, const QString& path, QString* error);

// Whether the peer of a connected local socket runs as this user.
bool PeerIsOurUser(qintptr fd);

}   // namespace phonesim
