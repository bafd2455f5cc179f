#include "core/ProgramHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifndef VELMORA_DATA_FROM_BIN
#error "VELMORA_DATA_FROM_BIN, the data folder relative to the programs' folder, comes from the build"
#endif

namespace velmora {
namespace {

bool isHomeWithSkin(const QString& folder)
{
    return QFileInfo::exists(folder + QStringLiteral("/Skin/Skin.ini"));
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool copyFolder(const QString& from, const QString& to, QString* error)
{
    if (!QDir().mkpath(to)) {
        setError(error, QStringLiteral("cannot create %1").arg(to));
        return false;
    }
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(entry.absoluteFilePath(), target)) {
            setError(error, QStringLiteral("cannot copy %1 to %2").arg(entry.absoluteFilePath(), target));
            return false;
        }
        // The installed copy is read-only; the user's own may be recorded over.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    return true;
}

}   // namespace

QString ProgramFolder(const QString& executableFolder)
{
    const QString home = qEnvironmentVariable("VELMORA_HOME");
    if (home.isEmpty() && !InstalledDataFolder(executableFolder).isEmpty())
        return UserHomeFolder();
    QString folder = home.isEmpty() ? executableFolder : home;
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    return folder;
}

QString CutBuildFolder(const QString& path)
{
    // Only whole folder names count: /opt/ReleaseNotes stays as it is.
    QStringList parts = path.split('/');
    for (const char* name : {"Debug", "Release"}) {
        const int at = parts.indexOf(QString::fromLatin1(name));
        if (at > 0)
            parts = parts.mid(0, at);
    }
    QString cut = parts.join('/');
    while (cut.size() > 1 && cut.endsWith('/'))
        cut.chop(1);
    return cut;
}

bool PrepareProgramFolder(const QString& executableFolder, const QString& home, QString* error)
{
    if (!qEnvironmentVariableIsEmpty("VELMORA_HOME"))
        return true;
    const QString data = InstalledDataFolder(executableFolder);
    return data.isEmpty() || PrepareUserHome(home, data, error);
}

LockedString& CurrentHome()
{
    static LockedString home;
    return home;
}

QString IniPath() { return CurrentHome().get() + QStringLiteral("/Velmora.ini"); }

QString InstalledDataFolder(const QString& executableFolder)
{
    if (executableFolder.isEmpty() || isHomeWithSkin(executableFolder))
        return {};
    const QString data =
        QDir::cleanPath(QDir(executableFolder).absoluteFilePath(QStringLiteral(VELMORA_DATA_FROM_BIN)));
    return isHomeWithSkin(data) ? data : QString();
}

QString UserHomeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmora-desk");
}

bool PrepareUserHome(const QString& home, const QString& dataFolder, QString* error)
{
    for (const char* folder : {"", "/Database", "/Log"}) {
        const QString path = home + QLatin1String(folder);
        if (!QDir().mkpath(path)) {
            setError(error, QStringLiteral("cannot create %1").arg(path));
            return false;
        }
    }

    // Everything else of the data folder is read through links, so an upgrade reaches every home.
    static const QStringList kOwnCopies = {QStringLiteral("GreetingWave")};
    static const QStringList kNotForHomes = {QStringLiteral("Database"), QStringLiteral("Log")};
    const QDir data(dataFolder);
    for (const QFileInfo& entry : data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        const bool wanted = entry.isDir() ? !kNotForHomes.contains(name) : name.endsWith(QStringLiteral(".lang"));
        if (!wanted)
            continue;
        const QString target = home + QLatin1Char('/') + name;
        if (kOwnCopies.contains(name)) {
            if (!copyFolder(entry.absoluteFilePath(), target, error))
                return false;
            continue;
        }
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink())
            continue;
        if (!QFile::link(entry.absoluteFilePath(), target)) {
            setError(error, QStringLiteral("cannot link %1 to %2").arg(target, entry.absoluteFilePath()));
            return false;
        }
    }

    // The script makes a missing database and upgrades one of an older release (and otherwise
    // changes nothing), so every start runs it: an update of the program reaches every home.
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("bash"), {dataFolder + QStringLiteral("/install-db.sh"), home});
    // An upgrade copies every call of the history: minutes for an office's years of data.
    const bool finished = install.waitForFinished(600000);
    if (!finished || install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0) {
        if (!finished)
            install.kill();
        setError(error, QStringLiteral("the database could not be installed: %1").arg(QString::fromLocal8Bit(install.readAll()).trimmed().left(512)));
        return false;
    }
    return true;
}

QString ProgramFile(const QString& home, const QString& name, const QString& programFolder)
{
    auto runnable = [](const QString& path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    };
    const QString inHome = QDir(home).filePath(name);
    if (runnable(inHome))
        return inHome;
    for (const QString& candidate : {name, name.toLower()}) {
        const QString path = QDir(programFolder).filePath(candidate);
        if (runnable(path))
            return path;
    }
    return inHome;
}

QString ProgramFile(const QString& home, const QString& name)
{
    return ProgramFile(home, name, QCoreApplication::applicationDirPath());
}

}   // namespace velmora
