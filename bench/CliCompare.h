#pragma once
// The same work done by the sqlite3 command-line shell, timed in the same run, so that every
// figure stands beside what the engine itself needs.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <benchmark/benchmark.h>

namespace bench {

// Runs `sqlite3 <db>` with `script` on its standard input; its wall time in seconds (-1 when it
// failed). Its standard output goes to `out` when given.
inline double SqliteCliSeconds(const QString& db, const QByteArray& script, QByteArray* out = nullptr)
{
    QProcess cli;
    QElapsedTimer t;
    t.start();
    cli.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), db});
    if (!cli.waitForStarted())
        return -1;
    cli.write(script);
    cli.closeWriteChannel();
    QByteArray output;
    while (cli.state() != QProcess::NotRunning) {
        cli.waitForReadyRead(100);
        output += cli.readAllStandardOutput();
    }
    output += cli.readAllStandardOutput();
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    if (cli.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", cli.readAllStandardError().constData());
        return -1;
    }
    if (out)
        *out = output;
    return seconds;
}

// The project's figure and the shell's, in milliseconds per unit, and their ratio.
inline void ReportBeside(benchmark::State& state, double oursSeconds, double cliSeconds)
{
    state.counters["ours_ms"] = oursSeconds * 1e3;
    state.counters["sqlite3_ms"] = cliSeconds * 1e3;
    state.counters["ratio"] = cliSeconds > 0 ? oursSeconds / cliSeconds : -1;
}

} // namespace bench
