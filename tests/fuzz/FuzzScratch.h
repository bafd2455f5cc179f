#pragma once
// A scratch file of this fuzzing process: the readers under test take files, as the program does.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace velmora::fuzz {

// A folder of this process under the temporary folder (jobs run side by side), removed at exit.
inline QString ScratchFolder()
{
    struct Folder {
        QString path = QDir::tempPath() + QStringLiteral("/velmora-fuzz-%1").arg(::getpid());
        Folder() { QDir().mkpath(path); }
        ~Folder() { QDir(path).removeRecursively(); }
    };
    static const Folder folder;
    return folder.path;
}

// Writes the input as the file `name` of the scratch folder and gives its path.
inline QString WriteScratch(const QString& name, const std::uint8_t* data, std::size_t size)
{
    const QString path = ScratchFolder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

}   // namespace velmora::fuzz
