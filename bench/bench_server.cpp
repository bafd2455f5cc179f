// An office's shared database on a PostgreSQL server beside the desk's own SQLite file, through
// the real ODBC stack: LookupNameByNumber over 100,000 customers (found and not found) and
// WriteCallHistory until its row is in. The server is one of its own (scripts/pg-test-server.sh), reached over
// loopback TCP as a desk reaches the office's server; the second argument of each benchmark is
// the engine (0 SQLite, 1 PostgreSQL).
#include "core/GlobalEnv.h"
#include "data/CallHistory.h"
#include "data/CustomerSet.h"
#include "data/DeferredWrites.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QTemporaryDir* g_work = nullptr;
QString g_serverHost, g_serverPort, g_passFile;   // empty when the server did not start

QString phoneOf(int i) { return QStringLiteral("02-%1-%2").arg(100 + i / 10000).arg(i % 10000, 4, 10, QLatin1Char('0')); }

bool run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool startServer()
{
    const QString state = g_work->filePath("server.state");
    if (!run("bash", {QStringLiteral(VELMORA_SOURCE_DIR "/scripts/pg-test-server.sh"), "start", state}))
        return false;
    QFile f(state);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString l = QString::fromLocal8Bit(line), value = l.section('=', 1);
        if (l.startsWith("PGTEST_PORT="))
            g_serverPort = value;
        else if (l.startsWith("PGTEST_PASSFILE="))
            g_passFile = value;
    }
    g_serverHost = QStringLiteral("127.0.0.1");
    return !g_serverPort.isEmpty();
}

void stopServer()
{
    if (!g_serverPort.isEmpty())
        run("bash", {QStringLiteral(VELMORA_SOURCE_DIR "/scripts/pg-test-server.sh"), "stop", g_work->filePath("server.state")});
}

bool fill(int customers)
{
    vl::db::Database db;
    if (!db.Open({"VelmoraID", "Admin", "KZWP"}) || !db.BeginTrans())
        return false;
    for (int i = 0; i < customers; ++i) {
        if (!db.Execute(QStringLiteral("INSERT INTO Customer (Name, JuminID, Phone, Mobile, HomePhone) VALUES (?, ?, ?, ?, ?)"),
                        {QStringLiteral("고객 %1").arg(i), QString(13, QLatin1Char(' ')), phoneOf(i),
                         QStringLiteral("(010)%1").arg(i, 8, 10, QLatin1Char('0')), QString()})) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(db.LastError()));
            return false;
        }
    }
    return db.CommitTrans();
}

// The engine of this process: each engine runs in a process of its own, since the driver manager
// keeps what it read of the data sources; its database of 100,000 customers is made once.
int g_engine = 0;
constexpr int kCustomers = 100000;

bool useDatabase(int engine)
{
    static int ready = -1;   // -1 not tried, 0 failed, 1 made
    if (engine != g_engine)
        return false;
    if (ready < 0) {
        ready = 0;
        const QString home = g_work->filePath(QStringLiteral("engine%1").arg(engine));
        QStringList args{QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-db.sh")};
        if (engine == 1) {
            if (!startServer())
                return false;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("PGPASSFILE", g_passFile);
            if (!run("psql", {"-X", "-q", "-w", "-h", g_serverHost, "-p", g_serverPort, "-U", "Admin", "-d", "postgres", "-c", QStringLiteral("CREATE DATABASE velmora_bench TEMPLATE velmora_template")},
                     env))
                return false;
            args << "--host" << g_serverHost << "--port" << g_serverPort << "--database"
                 << "velmora_bench"
                 << "--user"
                 << "Admin";
        }
        args << home;
        qputenv("ODBCINI", (home + "/odbc.ini").toLocal8Bit());
        g_env.m_strAppPath = home;
        if (!run("bash", args) || !fill(kCustomers))
            return false;
        ready = 1;
    }
    return ready == 1;
}

void BM_LookupNameByNumber(benchmark::State& state)
{
    const int customers = kCustomers;
    if (!useDatabase(int(state.range(0)))) {
        state.SkipWithError("not this process's engine");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        const int n = i++ * 7919 % customers;
        CCustomerSet set;   // the ring path looks up with a set of its own
        const QString name = set.LookupNameByNumber(QStringLiteral("(02)%1 %2").arg(100 + n / 10000).arg(n % 10000, 4, 10, QLatin1Char('0')));
        if (name.isEmpty()) {
            state.SkipWithError("not found");
            return;
        }
        benchmark::DoNotOptimize(name);
    }
}
BENCHMARK(BM_LookupNameByNumber)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LookupNameByNumberMiss(benchmark::State& state)
{
    if (!useDatabase(int(state.range(0)))) {
        state.SkipWithError("not this process's engine");
        return;
    }
    for (auto _ : state) {
        CCustomerSet set;
        benchmark::DoNotOptimize(set.LookupNameByNumber(QStringLiteral("070-0000-0000")));
    }
}
BENCHMARK(BM_LookupNameByNumberMiss)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One call's history row, handed over as the call-recording window does and timed until it is in.
void BM_WriteCallHistory(benchmark::State& state)
{
    if (!useDatabase(int(state.range(0)))) {
        state.SkipWithError("not this process's engine");
        return;
    }
    const QDateTime start(QDate(2026, 12, 17), QTime(14, 5, 9));
    int call = 0;
    for (auto _ : state) {
        // Customer n's call, every other one incoming.
        const int n = call++ % kCustomers;
        g_env.m_call.tmStart = start.addSecs(60 * n);
        g_env.m_call.tmEnd = start.addSecs(61 * n);
        g_env.m_call.strNumber = phoneOf(n);
        g_env.m_call.lCustomerID = 2 + n;
        WriteCallHistory(call % 2 == 0);
        if (!FlushDeferredWrites(30000)) {
            state.SkipWithError("row kept");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteCallHistory)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    // Without an engine of its own, the program runs itself once per engine.
    const QByteArray engine = qgetenv("VELMORA_BENCH_ENGINE");
    if (engine.isEmpty()) {
        int status = 0;
        for (const char* e : {"0", "1"}) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("VELMORA_BENCH_ENGINE", e);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            QStringList args;
            for (int i = 1; i < argc; ++i)
                args << QString::fromLocal8Bit(argv[i]);
            if (args.filter(QStringLiteral("--benchmark_filter")).isEmpty())
                args << QStringLiteral("--benchmark_filter=engine:%1$").arg(e);
            child.start(QString::fromLocal8Bit(argv[0]), args);
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                status = 1;
        }
        return status;
    }
    g_engine = engine.toInt();
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    g_work = &work;
    qputenv("ODBCSYSINI", work.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopDeferredWrites(2000);
    stopServer();
    return 0;
}
