// ipc_test_peer <title> <log file> [stall]
// Opens a window with that title, prints "ready <handle>" and then answers copy-data with
// peerReplyFor() and writes every posted message to the log; WM_QUIT ends it with wParam as
// the exit code. With "stall" it never serves its window, like a program that hangs.
#include "PeerReply.h"
#include "platform/ipc/Ipc.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 64;
    QFile log(args.at(2));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return 65;

    vl::ipc::IpcWindow window(args.at(1));
    window.onCopyData = [&](ULONG_PTR dwData, const QByteArray& data) {
        log.write("copy " + QByteArray::number(quint64(dwData)) + ' ' + QByteArray::number(data.size()) + '\n');
        log.flush();
        return peerReplyFor(data);
    };
    window.onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        log.write("msg " + QByteArray::number(message) + ' ' + QByteArray::number(quint64(wParam)) + ' ' + QByteArray::number(qint64(lParam)) + '\n');
        log.flush();
        if (message == WM_QUIT)
            app.exit(int(wParam));
    };
    QString error;
    if (!window.open(&error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 66;
    }
    std::printf("ready %llu\n", static_cast<unsigned long long>(window.handle()));
    std::fflush(stdout);

    if (args.size() > 3 && args.at(3) == QLatin1String("stall")) {
        for (;;)
            ::pause();
    }
    return app.exec();
}
