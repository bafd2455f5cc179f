// Velmora Desk: the main program.
#include "app/ProgramMainWnd.h"
#include "app/ProgramServices.h"
#include "controls/DebugConsoleWnd.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "core/WindowSystem.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

int showBox(const QString& text, UINT style)
{
    QMessageBox box;
    box.setWindowTitle("Velmora Desk");
    box.setText(text);
    switch (style & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    default: box.setIcon(QMessageBox::Information); break;
    }
    switch (style & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
    }
}

} // namespace

int main(int argc, char** argv)
{
    ChooseWindowSystem();
    QApplication app(argc, argv);
    app.setApplicationName("Velmora Desk");
    app.setOrganizationName("DRAV");
    // The program lives in the notification area: closing its last window does not end it.
    app.setQuitOnLastWindowClosed(false);

    SetMessageBoxHandler(UiThreadMessageBoxHandler(&showBox));
    InstallProgramLinks();
    InstallDebugConsoleWindow();
    InstallConsoleHotkey(&app, [] { theApp.OnConsoleHotkey(); });

    QStringList arguments = app.arguments();
    arguments.removeFirst();
    ProgramServices services;
    const BOOL started = theApp.InitInstance(arguments, services);
    if (theApp.EndedEarly())
        return 0;
    if (!started) {
        theApp.ExitInstance();
        return 1;
    }

    // A session's end or a plain kill request closes the program in order.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
            notifier->setEnabled(false);
            theApp.CloseForExit();
            // exit, not quit: quit asks the windows first, and the main window only hides on close.
            QCoreApplication::exit(0);
        });
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    }

    const int rc = app.exec();
    theApp.ExitInstance();
    return rc;
}
