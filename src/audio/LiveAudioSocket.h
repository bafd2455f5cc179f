#pragma once
// The live-audio service: one UDP socket that lets one allowed listener follow the call
// recording as it is made. It answers hello, status and format requests, streams every block
// appended to the recording while the listener asks for it, and announces the recording state.
//
// The socket lives on the thread that created it (the UI thread); BindRecorder, SendAudio and
// EndStream may be called from the record thread and are handed over to it.
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <memory>

class CWave;
class QUdpSocket;
namespace vl {
class TimerHost;
}

constexpr quint16 LIVE_AUDIO_PORT = 55558;

enum LiveAudioType : BYTE {
    LIVE_HELLO = 1,
    LIVE_STATUS = 2,
    LIVE_FORMAT = 3,
    LIVE_AUDIO = 4,
    LIVE_STOP = 5,
};

#pragma pack(push, 1)
struct LiveAudioPacket {
    static constexpr int kHeaderSize = 11;
    static constexpr int kMaxPayload = 2048;
    BYTE type;
    DWORD sequence;
    WORD length;
    DWORD tick;
    BYTE payload[kMaxPayload];
};
#pragma pack(pop)
static_assert(sizeof(LiveAudioPacket) == LiveAudioPacket::kHeaderSize + LiveAudioPacket::kMaxPayload);

class CLiveAudioSocket : public QObject {
    Q_OBJECT
public:
    explicit CLiveAudioSocket(QObject* parent = nullptr);
    ~CLiveAudioSocket() override;

    // The allowed listener: Velmora.ini [Install] "Live Audio Listener", else the loopback address.
    static QHostAddress ListenerAddressSetting();
    void SetListenerAddress(const QHostAddress& address) { m_listener = address; }
    QHostAddress ListenerAddress() const { return m_listener; }

    // Binds the port: on the loopback interface when the listener is local, else on all.
    BOOL Open(quint16 port);
    quint16 LocalPort() const;

    void SendPacket(BYTE type, DWORD sequence, const BYTE* payload, int length);
    // 0 idle ("4"), 1 recording ("3"), 2 exiting ("9"); others keep the text.
    void SendStatus(int state);
    void BindRecorder(CWave* wave);
    void SendAudio(CWave* wave, const BYTE* data, DWORD count);
    void EndStream();

    QString Status() const { return m_strStatus; }
    bool HasPeer() const { return m_bPeer; }
    bool IsStreaming() const { return m_bStreaming; }
    DWORD Sequence() const { return m_dwSequence; }

    // A datagram arrived (the socket's readyRead).
    void OnReceive(int error = 0);
    // One datagram as OnReceive hands it on (at most a packet's size): the socket's whole input.
    void HandleDatagram(const QByteArray& datagram, const QHostAddress& from, quint16 port);
    void LiveAudioTimerProc();

private:
    bool OnOwnThread() const;
    void ScheduleStatus();

    std::unique_ptr<QUdpSocket> m_socket;
    std::unique_ptr<vl::TimerHost> m_timer;
    QHostAddress m_listener{QHostAddress::LocalHost};
    QHostAddress m_peer;
    quint16 m_peerPort = 0;
    bool m_bPeer = false;
    QString m_strStatus;
    CWave* m_pRecorder = nullptr;
    bool m_bBound = false;
    bool m_bStreaming = false;
    DWORD m_dwSequence = 0;
    DWORD m_dwLastBlock = 0;
};

// The socket the status timer reports for.
extern CLiveAudioSocket* g_pLiveAudioSocket;
