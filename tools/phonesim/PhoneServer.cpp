/*
 * Links one host, over a local socket, to a PhoneModel: command frames go in, report records come
 * out. The model hands each record to queueRecord on whatever thread produced it, and the socket
 * is written only on the server's own thread. No record goes out before a Hello has been answered
 * with Welcome, and a record that answers a command may first wait in m_heldReplies until the
 * timer releases it.
 */
#include "phonesim/PhoneServer.h"

#include "phonesim/LocalServing.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>

namespace phonesim {

PhoneServer::PhoneServer(PhoneModel& model, QObject* parent)
    : QObject(parent), m_model(model), m_server(new QLocalServer(this)), m_replyTimer(new QTimer(this))
{
    m_replyTimer->setSingleShot(true);
    connect(m_replyTimer, &QTimer::timeout, this, &PhoneServer::writeDueReplies);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &PhoneServer::onNewConnection);
    // The sink captures this, so the destructor has to take it back before the object goes.
    m_model.setReportSink([this](const Bytes& record) { queueRecord(record); });
}

PhoneServer::~PhoneServer()
{
    m_model.setReportSink({});
    m_server->close();
}

bool PhoneServer::listen(const QString& path, QString* error)
{
    if (!ListenOn(m_server, path, error))
        return false;
    m_path = path;
    return true;
}

bool PhoneServer::hasClient() const { return m_client && m_welcomed; }

void PhoneServer::onNewConnection()
{
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        if (!PeerIsOurUser(s->socketDescriptor())) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // One host at a time; a new one replaces the old (a host that reopens the telephone).
        dropClient();
        m_client = s;
        m_welcomed = false;
        m_reader = vl::phonewire::FrameReader();
        connect(s, &QLocalSocket::readyRead, this, &PhoneServer::onReadyRead);
        connect(s, &QLocalSocket::disconnected, this, &PhoneServer::onDisconnected);
        // Bytes that came before readyRead was connected raise no new signal, so they are read
        // here.
        onReadyRead();
    }
}

// m_client is cleared and the signals cut before the socket closes, so that closing cannot lead
// back in here. deleteLater is needed because the call may come from one of the socket's own
// signals.
void PhoneServer::dropClient()
{
    if (m_client) {
        QLocalSocket* old = m_client;
        m_client = nullptr;
        old->disconnect(this);
        old->disconnectFromServer();
        old->deleteLater();
    }
    m_welcomed = false;
}

void PhoneServer::onDisconnected()
{
    // A late signal from a replaced socket must not drop the new host.
    if (sender() == m_client.data())
        dropClient();
}

void PhoneServer::onReadyRead()
{
    if (!m_client)
        return;
    const QByteArray bytes = m_client->readAll();
    m_reader.feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    vl::phonewire::Frame f;
    // Handling a frame can drop the client, hence the test on each round.
    while (m_client && m_reader.next(f)) {
        if (f.kind == vl::phonewire::Hello) {
            const bool attached = m_model.attached();
            const std::uint8_t welcome[2] = {vl::phonewire::kProtocolVersion, static_cast<std::uint8_t>(attached ? 1 : 0)};
            std::vector<std::uint8_t> out;
            vl::phonewire::Encode(vl::phonewire::Welcome, 0, welcome, 2, out);
            m_client->write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()));
            m_client->flush();
            // An unplugged telephone still answers, with 0 in the second byte, and then hangs up.
            if (!attached) {
                dropClient();
                return;
            }
            m_welcomed = true;
            m_model.onConnected();
        } else if (f.kind == vl::phonewire::Command && m_welcomed) {
            // Up only during this call, so that queueRecord can tell answers from the telephone's
            // own events.
            m_replying = true;
            m_model.onCommandFrame(f.payload.data(), f.payload.size());
            m_replying = false;
        }
        // Sound-side frames come with the audio streams; nothing to do with them yet.
    }
}

void PhoneServer::queueRecord(const Bytes& record)
{
    // m_replying belongs to the server's thread: the script thread must not read it.
    const bool reply = QThread::currentThread() == thread() && m_replying;
    const unsigned delay = reply ? m_model.replyDelay() : 0;
    if (delay > 0) {
        // Held back in order; the telephone's own events meanwhile go out at once.
        m_heldReplies.emplace_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(delay), record);
        if (!m_replyTimer->isActive())
            m_replyTimer->start(int(delay));
        return;
    }
    // Queued even on the server's thread: the sink runs under the model's lock, and the write
    // should wait until that is released. The lambda keeps its own copy of the record.
    QMetaObject::invokeMethod(
        this, [this, record] { writeRecord(record); }, Qt::QueuedConnection);
}

void PhoneServer::writeDueReplies()
{
    const auto now = std::chrono::steady_clock::now();
    while (!m_heldReplies.empty() && m_heldReplies.front().first <= now) {
        const Bytes record = std::move(m_heldReplies.front().second);
        m_heldReplies.pop_front();
        writeRecord(record);
    }
    // The single-shot timer is set again for the next reply. With a delay of 400, replies queued
    // at 0 and 100 ms leave at 400 and 500. A remainder under 1 ms is cut to 0, so at least 1 ms
    // is asked for.
    if (!m_heldReplies.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_heldReplies.front().first - now).count();
        m_replyTimer->start(int(std::max<long long>(left, 1)));
    }
}

void PhoneServer::writeRecord(const Bytes& record)
{
    if (!m_client || !m_welcomed)
        return;
    std::vector<std::uint8_t> out;
    vl::phonewire::Encode(vl::phonewire::Report, 0, record.data(), record.size(), out);
    m_client->write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()));
    m_client->flush();
    if (!record.empty() && record[0] == EvRemoved)
        dropClient();   // unplugged: the connection goes with the telephone
}

}   // namespace phonesim
