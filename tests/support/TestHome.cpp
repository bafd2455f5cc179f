#include "TestHome.h"
#include "platform/profile/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace velmora::test {

namespace {
const char* const kVars[5] = {"VELMORA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME", "ODBCINI"};
}

TestHome::TestHome()
{
    if (!m_root.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    for (int i = 0; i < 5; ++i) {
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
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}   // namespace velmora::test
