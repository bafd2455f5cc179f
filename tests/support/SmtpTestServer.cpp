/*
 * Runs a Python mail server as a child process and talks to it through its standard streams and a
 * temporary folder. start() has to succeed before port() and address() are of use: it launches the
 * script, reads the port from its first output line and tries a connection. After that the folder
 * is the link: the counters and messages are read from files in it, and the mode is written to
 * one. The free functions at the end give tests an outside address, an unused port and a
 * certificate.
 */
#include "SmtpTestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace velmora::test {

namespace {

// Generous: many test processes may start Python at once.
constexpr int kStartMs = 90000;

// The system's Python, which has the distribution's aiosmtpd, before any other on PATH.
QString Python()
{
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

}   // namespace

SmtpTestServer::SmtpTestServer(const QStringList& options) : m_options(options)
{
    const qsizetype host = options.indexOf(QStringLiteral("--host"));
    if (host >= 0 && host + 1 < options.size())
        m_host = options[host + 1];
}

// Counts the lines of the file, one for each log-on; a file that is not there yet gives 0.
int SmtpTestServer::authAttempts() const
{
    QFile file(m_dir.filePath(QStringLiteral("auth-attempts")));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

int SmtpTestServer::mailAttempts() const
{
    QFile file(m_dir.filePath(QStringLiteral("attempts")));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

// Truncates first, so a shorter mode leaves nothing of the longer one before it, and "" leaves an
// empty file.
void SmtpTestServer::setMode(const QString& mode)
{
    QFile file(m_dir.filePath(QStringLiteral("mode")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(mode.toUtf8());
}

SmtpTestServer::~SmtpTestServer()
{
    // Waits up to 10 seconds for an orderly end before it kills. m_process is declared after m_dir
    // and so destroyed before it: the folder outlives the server.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();   // the server ends when its input closes
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
}

bool SmtpTestServer::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString script = QStringLiteral(VELMORA_SOURCE_DIR "/tests/support/smtp_server.py");
    m_process.setProgram(Python());
    // -u turns off Python's output buffering; without it the port line could stay in the buffer
    // while start() waits for it.
    m_process.setArguments(QStringList{QStringLiteral("-u"), script, QStringLiteral("--dir"), m_dir.path()} + m_options);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(kStartMs)) {
        m_error = QStringLiteral("python did not start: ") + m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(kStartMs);
    QByteArray out;
    // The line may come in pieces, so output is gathered until a newline is seen. Each wait lasts
    // at most a second, or less near the deadline: with 300 ms left it waits 300.
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("server did not report its port: ") + QString::fromUtf8(m_process.readAllStandardError());
            return false;
        }
        m_process.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 1000))));
        out += m_process.readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("unexpected server output: ") + QString::fromUtf8(line);
        return false;
    }
    // Skips the five characters of "PORT ": "PORT 40123" gives 40123. Text that is not a number
    // gives 0.
    m_port = quint16(line.mid(5).toUInt());
    // It listens before it reports; a connection proves it.
    QTcpSocket probe;
    // Shares the deadline with the wait above, but gets at least a second even if little time is
    // left.
    probe.connectToHost(m_host, m_port);
    if (!probe.waitForConnected(int(std::max<qint64>(1000, deadline.remainingTime())))) {
        m_error = QStringLiteral("server takes no connection: ") + probe.errorString();
        return false;
    }
    probe.abort();
    return true;
}

QList<QJsonObject> SmtpTestServer::messages() const
{
    QList<QJsonObject> list;
    // Files are numbered from 1 without gaps, and the first one missing ends the list: with 1, 2
    // and 4 present, two messages come back.
    for (int n = 1;; ++n) {
        QFile file(m_dir.filePath(QStringLiteral("msg-%1.json").arg(n)));
        if (!file.open(QIODevice::ReadOnly))
            break;
        list.append(QJsonDocument::fromJson(file.readAll()).object());
    }
    return list;
}

QString NonLoopbackAddress()
{
    // The first match wins. Link-local addresses (169.254.x.x) are passed over along with loopback
    // ones.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
            return a.toString();
    return {};
}

quint16 ClosedLoopbackPort()
{
    // Port 0 lets the system choose a free port; closing the server then leaves nobody listening
    // on it. Returns 0 when no port could be had.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

bool MakeTestCertificate(const QString& folder, QString* cert, QString* key)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return false;
    *cert = folder + QStringLiteral("/cert.pem");
    *key = folder + QStringLiteral("/key.pem");
    QProcess p;
    // -nodes leaves the key without a passphrase, so a server can load it unattended. The names go
    // into subjectAltName because TLS clients match the host against it, and the IP entry covers
    // connections to 127.0.0.1.
    p.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", *key, "-out", *cert});
    return p.waitForFinished(kStartMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}   // namespace velmora::test
