// velmora-phonesim: the simulated telephone on a Unix socket.
//
//   velmora-phonesim [--socket PATH] [--model VLMR0804] [--script FILE] [-c COMMAND]... [--interactive]
//                    [--log FILE]
//
// Commands from -c run first, then the script file, then (with --interactive) standard input,
// one command per line (see Script.h); the end of standard input ends the program. Every frame
// received and every report sent is logged with its time on standard output and in --log.
#include "phonesim/PhoneServer.h"
#include "phonesim/Script.h"
#include "phonesim/SoundServer.h"
#include "platform/usbload/UsbLoad.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// Runs the simulated telephone on two threads that share one phone model. The main thread sets
// everything up, opens the phone socket and the sound socket, and then serves both from the Qt
// event loop. A second thread feeds command lines to a script runner, so a command that waits
// holds up only that thread. Both sides report through one locked print function, and the command
// thread ends the program by posting a quit to the event loop.
std::mutex g_outLock;
// Set at most once, before the command thread starts, and null when no log file was asked for.
FILE* g_logFile = nullptr;

void Print(const std::string& line)
{
    // Held across both writes, so lines from the two threads never mix and stand in the same order
    // on standard output and in the log. Each write is flushed at once, so a reader on a pipe sees
    // the line without delay.
    std::lock_guard<std::mutex> g(g_outLock);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    if (g_logFile) {
        std::fprintf(g_logFile, "%s\n", line.c_str());
        std::fflush(g_logFile);
    }
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("velmora-phonesim");
    QCommandLineParser parser;
    parser.setApplicationDescription("The simulated Velmora telephone.");
    parser.addHelpOption();
    QCommandLineOption socketOpt("socket", "Socket path (default VELMORA_PHONE or $XDG_RUNTIME_DIR/velmora-phone.sock).", "path");
    QCommandLineOption modelOpt("model", "Model: VLMR0503, VLMR0802, VLMR0804, VLMR0301.", "model", "VLMR0804");
    QCommandLineOption scriptOpt("script", "Script file to run.", "file");
    QCommandLineOption commandOpt(QStringList{"c", "command"}, "A command to run (repeatable).", "command");
    QCommandLineOption interactiveOpt("interactive", "Read commands from standard input.");
    QCommandLineOption logOpt("log", "Also write the log to this file.", "file");
    parser.addOptions({socketOpt, modelOpt, scriptOpt, commandOpt, interactiveOpt, logOpt});
    // Sound side.
    QCommandLineOption farEndOpt("far-end", "The far end's voice: an 8 kHz 16-bit mono WAV file.", "file");
    QCommandLineOption farToneOpt("far-tone", "The far end's voice: tones in Hz, e.g. 350,440.", "hz");
    QCommandLineOption playedOpt("played", "Keep what the program plays on the line in this WAV file.", "file");
    parser.addOptions({farEndOpt, farToneOpt, playedOpt});
    parser.process(app);

    if (parser.isSet(logOpt)) {
        // Append mode keeps the lines of earlier runs.
        g_logFile = std::fopen(parser.value(logOpt).toLocal8Bit().constData(), "a");
        if (!g_logFile) {
            std::fprintf(stderr, "cannot open log file\n");
            return 2;
        }
    }

    // Kept to the very end: the command thread may still be inside a command when the program ends.
    phonesim::PhoneModel& model = *new phonesim::PhoneModel;
    if (!model.setModel(parser.value(modelOpt).toStdString())) {
        std::fprintf(stderr, "unknown model %s\n", qPrintable(parser.value(modelOpt)));
        return 2;
    }
    // The script runner below gets the same function, so frames and command output form one
    // sequence.
    model.setLogSink(Print);

    // Collected in full before any socket opens, so an unreadable script ends the program early.
    // The order is fixed whatever the order of the options: "--script f -c A -c B" gives A, B,
    // then the lines of f.
    std::vector<std::string> lines;
    for (const QString& c : parser.values(commandOpt))
        lines.push_back(c.toStdString());
    if (parser.isSet(scriptOpt)) {
        QFile f(parser.value(scriptOpt));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read script %s\n", qPrintable(parser.value(scriptOpt)));
            return 2;
        }
        QTextStream in(&f);
        while (!in.atEnd())
            lines.push_back(in.readLine().toStdString());
    }

    phonesim::PhoneServer server(model);
    const QString path = parser.isSet(socketOpt) ? parser.value(socketOpt) : vl::usbload::SimulatorSocketPath();
    QString error;
    if (!server.listen(path, &error)) {
        std::fprintf(stderr, "cannot listen on %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    // Sound side: the line's audio on <socket>.audio.
    phonesim::SoundServer sound;
    // The far end and the recording are set up before the sound socket listens, so the first
    // stream already finds them in place.
    if (parser.isSet(farEndOpt) && !sound.setFarEndFile(parser.value(farEndOpt), &error)) {
        std::fprintf(stderr, "cannot use far-end file: %s\n", qPrintable(error));
        return 2;
    }
    if (parser.isSet(farToneOpt)) {
        std::vector<double> tones;
        // "350,440" gives 350.0 and 440.0; empty parts are skipped, so "350,,440" gives the same
        // two tones.
        for (const QString& t : parser.value(farToneOpt).split(',', Qt::SkipEmptyParts))
            tones.push_back(t.toDouble());
        sound.setFarEndTones(tones);
    }
    if (parser.isSet(playedOpt) && !sound.setPlayedFile(parser.value(playedOpt))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(playedOpt)));
        return 2;
    }
    // The name is built from the phone socket's path: /tmp/p.sock gives /tmp/p.sock.audio.
    if (!sound.listen(path + QStringLiteral(".audio"), &error)) {
        std::fprintf(stderr, "cannot listen on %s.audio: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    // Printed only once both sockets are listening, so a caller can wait for this line before it
    // connects.
    Print("ready " + path.toStdString() + " model " + model.version());

    const bool interactive = parser.isSet(interactiveOpt);
    // The lines are captured by copy because the thread is detached and must not lean on main's
    // local variables. The model is captured by reference, which works because it is never
    // deleted.
    std::thread driver([&model, lines, interactive] {
        phonesim::ScriptRunner runner(
            model, [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }, Print);
        // Queued, so the quit runs on the main thread. If the commands finish before the event
        // loop has started, the request waits for the loop instead of being lost.
        auto quit = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
        std::string error;
        for (const std::string& line : lines) {
            const auto r = runner.execute(line, &error);
            // An error is reported and the next line still runs; only a quit ends the list early.
            if (r == phonesim::ScriptRunner::Result::Error)
                Print("error " + error);
            if (r == phonesim::ScriptRunner::Result::Quit)
                return quit();
        }
        // Without interactive mode this thread ends here, and the event loop goes on serving both
        // sockets.
        if (!interactive)
            return;
        const bool tty = ::isatty(STDIN_FILENO);
        std::string line;
        for (;;) {
            // The prompt appears only on a terminal, so piped input gives output without it. It
            // takes the print lock because it writes to standard output directly.
            if (tty) {
                std::lock_guard<std::mutex> g(g_outLock);
                std::fputs("phonesim> ", stdout);
                std::fflush(stdout);
            }
            if (!std::getline(std::cin, line))
                break;
            // "done" tells a driving program that the command has finished. Blank lines get none,
            // and a quit leaves the loop without one.
            const auto r = runner.execute(line, &error);
            if (r == phonesim::ScriptRunner::Result::Error)
                Print("error " + error);
            else if (r == phonesim::ScriptRunner::Result::Quit)
                break;
            else if (!line.empty())
                Print("done " + line);
        }
        quit();
    });
    // A std::thread that is still joinable when destroyed ends the process, and joining could
    // block for as long as the thread waits on standard input.
    driver.detach();
    const int rc = app.exec();
    if (g_logFile)
        std::fclose(g_logFile);
    return rc;
}
