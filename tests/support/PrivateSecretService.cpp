/*
 * Brings up a private D-Bus session bus and then a keyring on it, in that order because the
 * keyring needs a bus to join. start() waits at three points: for the bus's socket file, for the
 * keyring process and for the service's name on the bus. The temporary folder holds the socket and
 * the keyring's home and runtime folders. m_address links the steps: the bus listens on it, the
 * keyring and the query program get it in their environment, and this process takes it over last.
 */
#include "PrivateSecretService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace velmora::test {

namespace {

constexpr int kStartMs = 30000;

// A program that ends when the test process does.
QProcess* childOfThisProcess()
{
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec. The kernel sends the death signal when the thread
    // that started the program ends, so start() belongs on a thread that lasts as long as the
    // programs are needed.
    p->setChildProcessModifier([] {
        ::setsid();   // the keyring signals its process group when it ends
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    return p;
}

}   // namespace

// The programs stay until the process ends: a QProcess would end them when deleted.
PrivateSecretService::~PrivateSecretService() = default;

bool PrivateSecretService::start()
{
    const QString busProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyringProgram = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (busProgram.isEmpty() || keyringProgram.isEmpty() || !m_dir.isValid()) {
        m_error = QStringLiteral("dbus-daemon or gnome-keyring-daemon is missing");
        return false;
    }
    const QString socket = m_dir.filePath(QStringLiteral("bus"));
    m_address = QStringLiteral("unix:path=") + socket;
    m_bus = childOfThisProcess();
    m_bus->setProgram(busProgram);
    m_bus->setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                         QStringLiteral("--address=") + m_address});
    m_bus->start();
    const QDeadlineTimer deadline(kStartMs);
    // The socket file shows that the bus has bound its address; a keyring started earlier could
    // find no bus there.
    while (!QFile::exists(socket)) {
        if (deadline.hasExpired() || m_bus->state() == QProcess::NotRunning) {
            m_error = QStringLiteral("the session bus did not start");
            return false;
        }
        QThread::msleep(20);
    }

    // The keyring's files and its control socket in the test's folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = m_dir.filePath(QStringLiteral("home"));
    const QString runtime = m_dir.filePath(QStringLiteral("run"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // These changes go into the keyring's copy of the environment, not this process's. HOME and
    // the XDG folders keep the user's own keyring files out of the test.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("DISPLAY"));
    m_keyring = childOfThisProcess();
    m_keyring->setProcessEnvironment(env);
    m_keyring->setProgram(keyringProgram);
    m_keyring->setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    m_keyring->start();
    if (!m_keyring->waitForStarted(kStartMs)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    m_keyring->write("velmora-test-keyring");   // the login keyring's password
    m_keyring->waitForBytesWritten(kStartMs);
    // With --unlock the keyring reads the password up to the end of its input, so the channel has
    // to be closed before it can go on.
    m_keyring->closeWriteChannel();
    if (!waitForService()) {
        m_error = QStringLiteral("the Secret Service did not appear on the bus");
        return false;
    }
    // Set last, so that a failed start() leaves this process's bus address as it was.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return true;
}

// Asks the bus whether the service's name has an owner, through a separate gdbus process, so that
// this process need not connect to the bus for it. Without gdbus the answer is false at once.
bool PrivateSecretService::waitForService()
{
    const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    if (gdbus.isEmpty())
        return false;
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired() && m_keyring->state() == QProcess::Running) {
        QProcess ask;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        ask.setProcessEnvironment(env);
        ask.start(gdbus, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("org.freedesktop.secrets")});
        // gdbus prints (true,) or (false,). An ask that fails or takes over 5 seconds counts as
        // "not yet" and is repeated after the pause.
        if (ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("true"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

}   // namespace velmora::test
