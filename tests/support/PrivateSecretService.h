#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A desktop Secret Service of the test's own: a private D-Bus session bus with gnome-keyring's
// secrets component on it, its login keyring unlocked; from start() on, this process's session
// bus is that bus (the test main points it at nowhere otherwise). Both programs end with the test
// process, not before: GLib ends a process whose session bus goes away. So one per process: a
// test that starts one runs in its own (RunsInItsOwnProcess).
class PrivateSecretService {
public:
    PrivateSecretService() = default;
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    // False, with the reason in error(), when the programs are missing or do not come up.
    bool start();
    QString error() const { return m_error; }
    QString busAddress() const { return m_address; }

private:
    bool waitForService();

    QTemporaryDir m_dir;
    QProcess* m_bus = nullptr;   // kept to the end of the process (see above)
    QProcess* m_keyring = nullptr;
    QString m_address;
    QString m_error;
};

// The address the test main gives the session bus: one where nothing listens.
inline const char* UnreachableSessionBus() { return "unix:path=/nonexistent/velmora-test-session-bus"; }

}   // namespace velmora::test
