#pragma once
// Serves a PhoneModel on a Unix socket with the wire of platform/usbload/PhoneWire.h. Lives on
// the thread that runs its event loop; the model may be driven from any thread meanwhile.
#include "phonesim/PhoneModel.h"
#include "platform/usbload/PhoneWire.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>

class QLocalServer;
class QLocalSocket;

namespace phonesim {

class PhoneServer : public QObject {
    Q_OBJECT
public:
    explicit PhoneServer(PhoneModel& model, QObject* parent = nullptr);
    ~PhoneServer() override;

    bool listen(const QString& path, QString* error = nullptr);
    QString path() const { return m_path; }
    bool hasClient() const;

private:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected();
    void queueRecord(const Bytes& record);   // any thread
    void writeRecord(const Bytes& record);   // server thread
    void writeDueReplies();                  // server thread
    void dropClient();

    PhoneModel& m_model;
    QLocalServer* m_server;
    QPointer<QLocalSocket> m_client;
    bool m_welcomed = false;
    vl::phonewire::FrameReader m_reader;
    QString m_path;
    // Answers to the command frame being handled, and those held back by the reply delay.
    bool m_replying = false;
    std::deque<std::pair<std::chrono::steady_clock::time_point, Bytes>> m_heldReplies;
    QTimer* m_replyTimer;
};

}   // namespace phonesim
