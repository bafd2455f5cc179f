/*
 * Joins one host at a time to the phone model over a local socket. Bytes read are cut into frames;
 * a Hello is answered with a Welcome, and Command frames reach the model only after that. Reports
 * travel the other way through the model's sink, which queues each record to this object's thread
 * for framing and writing.
 */
#include "phonesim/PhoneServer.h"

#include "phonesim/LocalServing.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

namespace phonesim {

PhoneServer::PhoneServer(PhoneModel& model, QObject* parent) : QObject(parent), m_model(model), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &PhoneServer::onNewConnection);
    m_model.setReportSink([this](const Bytes& record) { queueRecord(record); });
}

PhoneServer::~PhoneServer()
{
    // The sink captures this, so it is taken away before the members it uses go.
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
        // A fresh reader, so half a frame left by the former host is not joined to the new one's
        // bytes.
        m_reader = vl::phonewire::FrameReader();
        connect(s, &QLocalSocket::readyRead, this, &PhoneServer::onReadyRead);
        connect(s, &QLocalSocket::disconnected, this, &PhoneServer::onDisconnected);
        // Bytes may have arrived before readyRead was connected, and no signal would come for
        // them.
        onReadyRead();
    }
}

void PhoneServer::dropClient()
{
    if (m_client) {
        QLocalSocket* old = m_client;
        // Cleared and disconnected before closing, so the old socket's disconnected signal cannot
        // lead back here.
        m_client = nullptr;
        old->disconnect(this);
        old->disconnectFromServer();
        old->deleteLater();
    }
    m_welcomed = false;
}

void PhoneServer::onDisconnected()
{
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
    while (m_client && m_reader.next(f)) {
        if (f.kind == vl::phonewire::Hello) {
            const bool attached = m_model.attached();
            const std::uint8_t welcome[2] = {vl::phonewire::kProtocolVersion, static_cast<std::uint8_t>(attached ? 1 : 0)};
            std::vector<std::uint8_t> out;
            vl::phonewire::Encode(vl::phonewire::Welcome, 0, welcome, 2, out);
            m_client->write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()));
            m_client->flush();
            // An unplugged telephone still sends its Welcome, with 0 as second byte, and then
            // closes.
            if (!attached) {
                dropClient();
                return;
            }
            m_welcomed = true;
            m_model.onConnected();
        } else if (f.kind == vl::phonewire::Command && m_welcomed) {
            m_model.onCommandFrame(f.payload.data(), f.payload.size());
        }
        // Sound-side frames come with the audio streams; nothing to do with them yet.
    }
}

void PhoneServer::queueRecord(const Bytes& record)
{
    // Queued even from the server thread, so a report caused by a command is written after the
    // frame loop returns. The record is captured by copy because the caller's reference may be
    // gone by then.
    QMetaObject::invokeMethod(this, [this, record] { writeRecord(record); }, Qt::QueuedConnection);
}

void PhoneServer::writeRecord(const Bytes& record)
{
    // Tested when the record is written, not when queued; without a welcomed host it is discarded.
    if (!m_client || !m_welcomed)
        return;
    std::vector<std::uint8_t> out;
    vl::phonewire::Encode(vl::phonewire::Report, 0, record.data(), record.size(), out);
    m_client->write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()));
    m_client->flush();
    if (!record.empty() && record[0] == EvRemoved)
        dropClient();   // unplugged: the connection goes with the telephone
}

} // namespace phonesim
