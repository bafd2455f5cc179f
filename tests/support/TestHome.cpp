#include "TestHome.h"
#include "platform/profile/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velmora::test {

namespace {
const char* const kVars[5] = {"VELMORA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME", "ODBCINI"};
}

TestHome::TestHome()
{
    // Checked before the environment is touched: when a constructor throws, its destructor does
    // not run and would restore nothing.
    if (!m_root.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    for (int i = 0; i < 5; ++i) {
        // qgetenv returns an empty array for an unset variable and for an empty one, so this flag
        // tells the destructor whether to set or to unset it.
        m_had[i] = qEnvironmentVariableIsSet(kVars[i]);
        m_saved[i] = qgetenv(kVars[i]);
    }
    QDir root(m_root.path());
    for (const char* sub : {"home", "config", "runtime", "user"})
        root.mkpath(sub);
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("VELMORA_HOME", home().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtimeDir().toUtf8());
    qputenv("HOME", (m_root.path() + "/user").toUtf8());
    // unixODBC reads the account's own odbc.ini (not $HOME's) unless told otherwise.
    qputenv("ODBCINI", (m_root.path() + "/user/odbc.ini").toUtf8());
}

TestHome::~TestHome()
{
    // Nothing may still be writing into the home that goes now.
    vl::FlushPrivateProfileWrites();
    for (int i = 0; i < 5; ++i) {
        if (m_had[i])
            qputenv(kVars[i], m_saved[i]);
        else
            qunsetenv(kVars[i]);
    }
}

QString TestHome::home() const { return m_root.path() + "/home"; }
QString TestHome::configHome() const { return m_root.path() + "/config"; }
QString TestHome::runtimeDir() const { return m_root.path() + "/runtime"; }

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("cannot write " + path).toStdString());
    f.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool makePipe(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

void releasePipe(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    for (int i = 0; i < 4000; ++i) {
        struct stat st {};
        if (::stat(name.constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
            return;
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}   // namespace velmora::test
