#include "audio/LiveAudioSocket.h"

#include "audio/Wave.h"
#include "core/ProgramHome.h"
#include "platform/msg/Clock.h"
#include "platform/msg/MessageThread.h"
#include "platform/profile/Profile.h"

#include <QMetaObject>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>
#include <cstring>

CLiveAudioSocket* g_pLiveAudioSocket = nullptr;

namespace {
constexpr std::uintptr_t kStatusTimer = 1;
}

CLiveAudioSocket::CLiveAudioSocket(QObject* parent)
    : QObject(parent), m_timer(std::make_unique<vl::TimerHost>([this](std::uintptr_t) { LiveAudioTimerProc(); }))
{
    m_listener = ListenerAddressSetting();
}

CLiveAudioSocket::~CLiveAudioSocket()
{
    if (g_pLiveAudioSocket == this)
        g_pLiveAudioSocket = nullptr;
    m_timer->KillAll();
}

QHostAddress CLiveAudioSocket::ListenerAddressSetting()
{
    QString value;
    vl::GetPrivateProfileString(QStringLiteral("Install"), QStringLiteral("Live Audio Listener"), QString(), &value, 256,
                                velmora::IniPath());
    QHostAddress address;
    if (value.trimmed().isEmpty() || !address.setAddress(value.trimmed()))
        return QHostAddress(QHostAddress::LocalHost);
    return address;
}

BOOL CLiveAudioSocket::Open(quint16 port)
{
    m_socket = std::make_unique<QUdpSocket>();
    const QHostAddress bindTo = m_listener.isLoopback() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
    if (!m_socket->bind(bindTo, port)) {
        m_socket.reset();
        return FALSE;
    }
    connect(m_socket.get(), &QUdpSocket::readyRead, this, [this] { OnReceive(0); });
    return TRUE;
}

quint16 CLiveAudioSocket::LocalPort() const { return m_socket ? m_socket->localPort() : 0; }

bool CLiveAudioSocket::OnOwnThread() const { return QThread::currentThread() == thread(); }

void CLiveAudioSocket::OnReceive(int)
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // What does not fit one packet is cut off.
        const QNetworkDatagram d = m_socket->receiveDatagram(LiveAudioPacket::kHeaderSize + LiveAudioPacket::kMaxPayload);
        if (!d.isValid())
            break;
        HandleDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

void CLiveAudioSocket::HandleDatagram(const QByteArray& datagram, const QHostAddress& from, quint16 port)
{
    // Only the allowed listener is answered; anyone else leaves the peer as it was.
    if (!from.isEqual(m_listener, QHostAddress::ConvertV4MappedToIPv4) || datagram.isEmpty())
        return;
    m_peer = from;
    m_peerPort = port;
    m_bPeer = true;
    switch (BYTE(datagram[0])) {
    case LIVE_HELLO:
        SendPacket(LIVE_HELLO, 0, nullptr, 0);
        if (!m_strStatus.isEmpty())
            ScheduleStatus();
        break;
    case LIVE_STATUS:
        if (!m_strStatus.isEmpty())
            ScheduleStatus();
        break;
    case LIVE_FORMAT:
        if (m_bBound && m_pRecorder) {
            // The format of the bytes streamed: the codec's when the recording is compressed
            // (A-law and mu-law too), else the 18-byte PCM block.
            std::vector<std::uint8_t> format;
            if (m_pRecorder->m_Writer.m_bEncoding && m_pRecorder->m_pwfxCodec) {
                format = m_pRecorder->m_pwfxCodec->toBytes();
            } else {
                vl::acm::WaveFormat pcm = m_pRecorder->m_pwfxSource;
                pcm.extra.clear();
                format = pcm.toBytes();
            }
            SendPacket(LIVE_FORMAT, 0, format.data(), int(format.size()));
        }
        break;
    case LIVE_AUDIO:
        m_bStreaming = true;
        break;
    case LIVE_STOP:
        m_bStreaming = false;
        SendPacket(LIVE_STOP, 0, nullptr, 0);
        break;
    default:
        break;
    }
}

void CLiveAudioSocket::SendPacket(BYTE type, DWORD sequence, const BYTE* payload, int length)
{
    if (!m_bPeer || !m_socket)
        return;
    length = std::clamp(length, 0, LiveAudioPacket::kMaxPayload);
    QByteArray bytes(LiveAudioPacket::kHeaderSize + length, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    p[0] = type;
    vl::acm::WaveFormat::put32(p + 1, sequence);
    vl::acm::WaveFormat::put16(p + 5, WORD(length));
    vl::acm::WaveFormat::put32(p + 7, GetTickCount());
    if (length > 0)
        std::memcpy(p + LiveAudioPacket::kHeaderSize, payload, std::size_t(length));
    m_socket->writeDatagram(bytes, m_peer, m_peerPort);   // send errors are ignored
}

void CLiveAudioSocket::SendStatus(int state)
{
    if (!OnOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, state] { SendStatus(state); }, Qt::QueuedConnection);
        return;
    }
    switch (state) {
    case 0: m_strStatus = QStringLiteral("4"); break;
    case 1: m_strStatus = QStringLiteral("3"); break;
    case 2: m_strStatus = QStringLiteral("9"); break;
    default: break;
    }
    if (m_bPeer && !m_strStatus.isEmpty()) {
        const BYTE text = BYTE(m_strStatus.at(0).toLatin1());
        SendPacket(LIVE_STATUS, 0, &text, 1);
    }
}

void CLiveAudioSocket::ScheduleStatus()
{
    g_pLiveAudioSocket = this;
    m_timer->KillTimer(kStatusTimer);
    const std::uint32_t delay = GetTickCount() % 3000;
    m_timer->SetTimer(kStatusTimer, delay ? delay : 1);
}

void CLiveAudioSocket::LiveAudioTimerProc()
{
    m_timer->KillTimer(kStatusTimer);
    const QString text = m_strStatus;
    SendStatus(text == QLatin1String("3") ? 1 : text == QLatin1String("9") ? 2
                   : text == QLatin1String("4")                            ? 0
                                                                           : -1);
}

void CLiveAudioSocket::BindRecorder(CWave* wave)
{
    if (!OnOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, wave] { BindRecorder(wave); }, Qt::QueuedConnection);
        return;
    }
    m_pRecorder = wave;
    m_bBound = true;
    m_dwSequence = 0;
}

void CLiveAudioSocket::SendAudio(CWave* wave, const BYTE* data, DWORD count)
{
    if (!OnOwnThread()) {
        QByteArray copy(reinterpret_cast<const char*>(data), qsizetype(count));
        QMetaObject::invokeMethod(
            this, [this, wave, copy] { SendAudio(wave, reinterpret_cast<const BYTE*>(copy.constData()), DWORD(copy.size())); },
            Qt::QueuedConnection);
        return;
    }
    m_dwLastBlock = count;
    if (m_bStreaming) {
        SendPacket(LIVE_AUDIO, m_dwSequence, data, int(std::min<DWORD>(count, LiveAudioPacket::kMaxPayload)));
        ++m_dwSequence;
    }
}

void CLiveAudioSocket::EndStream()
{
    if (!OnOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this] { EndStream(); }, Qt::QueuedConnection);
        return;
    }
    if (m_bStreaming)
        SendPacket(LIVE_STOP, 0, nullptr, 0);
    m_dwSequence = 0;
    m_bStreaming = false;
    m_bBound = false;
    m_pRecorder = nullptr;
}
