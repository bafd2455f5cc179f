// Velmora Desk: the main program.
#include "app/MessageBoxes.h"
#include "app/ProgramMainWnd.h"
#include "app/ProgramServices.h"
#include "controls/DebugConsoleWnd.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "core/WindowSystem.h"
#include "data/DeferredWrites.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
bool g_endRequested = false;   // UI thread
constexpr int kLastWriteMs = 3000;

// The end of the program: rows the database refused so far get a last try, and what it still
// refuses is logged.
int EndProgram(int rc)
{
    theApp.ExitInstance();
    StopDeferredWrites(kLastWriteMs);
    return rc;
}

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

}   // namespace

int main(int argc, char** argv)
{
    ChooseWindowSystem();
    QApplication app(argc, argv);
    app.setApplicationName("Velmora Desk");
    app.setOrganizationName("DRAV");
    // The program lives in the notification area: closing its last window does not end it.
    app.setQuitOnLastWindowClosed(false);

    // Start-up's boxes do not hold start-up up; once it has run, a box waits for its answer.
    bool startingUp = true;
    SetMessageBoxHandler(UiThreadMessageBoxHandler([&startingUp](const QString& text, UINT style) {
        return startingUp ? ShowStartupMessageBox(text, style) : ShowProgramMessageBox(text, style);
    }));
    InstallProgramLinks();
    InstallDebugConsoleWindow();
    InstallConsoleHotkey(&app, [] { theApp.OnConsoleHotkey(); });

    // A session's end or a plain kill request closes the program in order, also while start-up or
    // a message box waits: every waiting loop ends, and a start-up in progress runs to its end and
    // then goes straight to the exit.
    bool running = false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &running] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
            notifier->setEnabled(false);
            g_endRequested = true;
            if (running)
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

    QStringList arguments = app.arguments();
    arguments.removeFirst();
    ProgramServices services;
    const BOOL started = theApp.InitInstance(arguments, services);
    startingUp = false;
    if (theApp.EndedEarly())
        return 0;
    if (!started) {
        // Why it could not start stays readable until the user closes it (or the program is ended).
        if (!g_endRequested)
            WaitForStartupMessageBoxes();
        return EndProgram(1);
    }
    if (g_endRequested)
        return EndProgram(0);
    running = true;

    return EndProgram(app.exec());
}
