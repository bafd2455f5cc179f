// The other program of the dial-request tests: sends one dial request to the window
// "Velmora Desk." and exits with 0 when it was taken, 1 when no such window exists, 2 when the
// send failed.
//   dial_request_sender viewer <number> <name>    the viewer's own request
#include "dialbook/DialRequest.h"
#include "platform/ipc/Ipc.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || args[1] != QLatin1String("viewer")) {
        std::fprintf(stderr, "usage: dial_request_sender viewer <number> <name>\n");
        return 3;
    }
    const HWND target = vl::ipc::FindWindow(QStringLiteral("Velmora Desk."));
    if (target == 0)
        return 1;
    bool ok = false;
    vl::ipc::SendCopyData(target, 0, dialbook::MakeDialRequest(args[2], args[3]), 20000, &ok);
    return ok ? 0 : 2;
}
