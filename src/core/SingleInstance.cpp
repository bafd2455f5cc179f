#include "core/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString SingleInstanceLockPath(const QString& programFolder)
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    const QByteArray key = QCryptographicHash::hash(QDir::cleanPath(programFolder).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    return dir + QString("/velmora-desk-%1-%2.lock").arg(getuid()).arg(QString::fromLatin1(key));
}

int AcquireSingleInstance(const QString& programFolder)
{
    const QByteArray path = QFile::encodeName(SingleInstanceLockPath(programFolder));
    // O_NOFOLLOW: the lock file may sit in a shared temporary folder.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -2;
    // LOCK_NB makes a second copy get -1 at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
