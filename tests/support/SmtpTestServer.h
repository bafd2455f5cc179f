#pragma once
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velmora::test {

// A real SMTP server (aiosmtpd) on a free loopback port, for one test. Each message it accepts
// is parsed by Python's email package; messages() gives what it saw. Options are those of
// smtp_server.py ("--user", "u", "--password", "p", "--no-auth", "--reject-rcpt", "x" ...).
class SmtpTestServer {
public:
    explicit SmtpTestServer(const QStringList& options = {});
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    // Starts the server and waits until it takes connections; else the reason in error().
    bool start();
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // host:port; the host is 127.0.0.1 unless "--host" was among the options.
    QString address() const { return QStringLiteral("%1:%2").arg(m_host).arg(m_port); }
    // How many log-ons the server was asked for, and how many messages it was offered (MAIL
    // commands, whatever became of them).
    int authAttempts() const;
    int mailAttempts() const;
    // How the server ends each DATA from now on (see smtp_server.py): "tempfail", "refuse",
    // "drop", "stall", or "" to accept.
    void setMode(const QString& mode);

    // The accepted messages in the order they came.
    QList<QJsonObject> messages() const;
    QString folder() const { return m_dir.path(); }

private:
    QStringList m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 0;
    QString m_error;
};

// An IPv4 address of this machine that is not a loopback address; empty when there is none.
QString NonLoopbackAddress();

// A loopback port with nothing listening on it.
quint16 ClosedLoopbackPort();

// A self-signed certificate for "localhost" and 127.0.0.1 made by the openssl program; false
// when it is missing.
bool MakeTestCertificate(const QString& folder, QString* cert, QString* key);

}   // namespace velmora::test
