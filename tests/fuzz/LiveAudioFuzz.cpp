// libFuzzer entry over the live-audio socket's input: datagrams from the allowed listener and from
// others, in any order, with the socket idle, recording or streaming.
#include "audio/LiveAudioSocket.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace {

CLiveAudioSocket* Socket()
{
    static int argc = 1;
    static char name[] = "fuzz_live_audio";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static CLiveAudioSocket* socket = [] {
        auto* s = new CLiveAudioSocket;
        s->Open(0);
        return s;
    }();
    return socket;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CLiveAudioSocket* socket = Socket();
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    socket->SendStatus(flags & 3);
    // Datagrams: a length byte, then that many bytes (the last runs to the end).
    const QHostAddress listener(QHostAddress::LocalHost);
    const QHostAddress stranger(QStringLiteral("127.0.0.2"));
    std::size_t at = 1;
    int count = 0;
    while (at < size && count++ < 32) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        const QByteArray datagram(reinterpret_cast<const char*>(data + at + 1), qsizetype(length));
        at += 1 + length;
        const bool fromListener = (flags & 4) == 0 || (count & 1);
        socket->HandleDatagram(datagram, fromListener ? listener : stranger, quint16(9 + (flags >> 4)));
        if (flags & 8) {
            const BYTE audio[4] = {1, 2, 3, 4};
            socket->SendAudio(nullptr, audio, sizeof audio);
        }
    }
    socket->LiveAudioTimerProc();
    socket->EndStream();
    QCoreApplication::processEvents();
    return 0;
}
