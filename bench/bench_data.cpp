// The database on the ring path and in the lists, through the real ODBC stack:
// LookupNameByNumber over 10,000 and 100,000 customers, call-history rows per second, and a
// snapshot of QryAllInfo over 100,000 recordings.
#include "core/GlobalEnv.h"
#include "data/CallHistory.h"
#include "data/CallInfoSet.h"
#include "data/DeferredWrites.h"
#include "data/CustomerSet.h"
#include "platform/db/Database.h"
#include "CliCompare.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// One installed database per size, filled once.
struct Installed {
    // Null until useDatabase sets the slot up. The directory and the database in it are deleted
    // with this object, so the map keeps them until the program ends.
    std::unique_ptr<QTemporaryDir> dir;
};
std::map<int, Installed> g_databases;

// Customer 12345 gets 02-101-2345: the middle part goes up by one every 10,000 customers, so
// numbers stay unique.
QString phoneOf(int i) { return QStringLiteral("02-%1-%2").arg(100 + i / 10000).arg(i % 10000, 4, 10, QLatin1Char('0')); }

// Everything goes in as one transaction, which spares a commit per row. A failed statement returns
// before the commit.
bool fill(vl::db::Database& db, int customers, int recordings)
{
    if (!db.BeginTrans())
        return false;
    for (int i = 0; i < customers; ++i) {
        if (!db.Execute(QStringLiteral("INSERT INTO Customer (Name, JuminID, Phone, Mobile, HomePhone) VALUES (?, ?, ?, ?, ?)"),
                        {QStringLiteral("고객 %1").arg(i), QString(13, QLatin1Char(' ')), phoneOf(i),
                         QStringLiteral("(010)%1").arg(i, 8, 10, QLatin1Char('0')), QString()}))
            return false;
    }
    for (int i = 0; i < recordings; ++i) {
        // Only the customer's key is put into the text by arg; the question marks are bound. Keys
        // run from 2: with 10,000 customers, recording 9,999 belongs to 10,001 and recording
        // 10,000 to 2 again. The maximum avoids a division by zero when there are no customers.
        if (!db.Execute(QStringLiteral("INSERT INTO CallInfo (CustomerID, Contents, WaveFile, StartDate, StartTime, "
                                       "EndDate, EndTime, Duration) VALUES (%1, ?, ?, '20261217', '140509', "
                                       "'20261217', '140600', 51)")
                            .arg(2 + i % std::max(customers, 1)),
                        {QStringLiteral("메모 %1").arg(i), QStringLiteral("/home/u/Wave/2026_12_17/%1.wav").arg(i, 8, 10, QLatin1Char('0'))}))
            return false;
    }
    return db.CommitTrans();
}

// Points VelmoraID at a database with `customers` customers (and as many recordings when asked).
bool useDatabase(int customers, int recordings = 0)
{
    // 10,000 customers give key 100000 without recordings and 100001 with them. The number of
    // recordings is not part of the key, so callers with the same customer count must ask for the
    // same number.
    const int key = customers * 10 + (recordings ? 1 : 0);
    auto& slot = g_databases[key];
    if (!slot.dir) {
        slot.dir = std::make_unique<QTemporaryDir>();
        const QString home = slot.dir->path();
        vl::db::CloseIdleConnections();
        // Set before the script starts, because a child process inherits the environment as it is
        // then.
        qputenv("ODBCINI", (home + "/odbc.ini").toLocal8Bit());
        QProcess install;
        install.start("bash", {QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-db.sh"), home});
        if (!install.waitForFinished(60000) || install.exitCode() != 0)
            return false;
        vl::db::CloseIdleConnections();
        qputenv("ODBCINI", (home + "/odbc.ini").toLocal8Bit());
        vl::db::Database db;
        if (!db.Open({"VelmoraID", "Admin", "KZWP"}) || !fill(db, customers, recordings)) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(db.LastError()));
            return false;
        }
    }
    // The driver manager reads the data sources of an open connection's time: release them
    // (the writer's thread ends with its connection).
    StopDeferredWrites(2000);
    vl::db::CloseIdleConnections();
    // Needed for a database made earlier too, since another benchmark may have pointed the
    // variable elsewhere in between.
    qputenv("ODBCINI", (slot.dir->path() + "/odbc.ini").toLocal8Bit());
    // databaseFile() builds on this path, so the shell reads the same file as the ODBC connection.
    g_env.m_strAppPath = slot.dir->path();
    return true;
}

QString databaseFile() { return g_env.m_strAppPath.get() + QStringLiteral("/Database/Velmora.db"); }

void BM_LookupNameByNumber(benchmark::State& state)
{
    const int customers = int(state.range(0));
    if (!useDatabase(customers)) {
        state.SkipWithError("database");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        CCustomerSet set;   // the ring path looks up with a set of its own
        // 7919 shares no factor with the customer counts, so the lookups jump about and meet every
        // customer once before one repeats. For i = 3 and 10,000 customers the number is (02)100
        // 3757, while the stored one is 02-100-3757: the lookup has to match across different
        // punctuation.
        const QString name = set.LookupNameByNumber(QStringLiteral("(02)%1 %2").arg(100 + (i * 7919 % customers) / 10000).arg((i * 7919 % customers) % 10000, 4, 10, QLatin1Char('0')));
        if (name.isEmpty()) {
            state.SkipWithError("not found");
            return;
        }
        benchmark::DoNotOptimize(name);
        ++i;
    }
}
BENCHMARK(BM_LookupNameByNumber)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// No stored number starts with 070, so this measures a search that finds nothing.
void BM_LookupNameByNumberMiss(benchmark::State& state)
{
    if (!useDatabase(int(state.range(0)))) {
        state.SkipWithError("database");
        return;
    }
    for (auto _ : state) {
        CCustomerSet set;
        benchmark::DoNotOptimize(set.LookupNameByNumber(QStringLiteral("070-0000-0000")));
    }
}
BENCHMARK(BM_LookupNameByNumberMiss)->Arg(100000)->Unit(benchmark::kMillisecond);

// One call-history row a call, written as the call-recording window does (handed to the
// writer's thread, timed until the last row is in); beside it the shell inserting the same rows
// one statement (one transaction) each.
void BM_WriteCallHistory(benchmark::State& state)
{
    if (!useDatabase(10000)) {
        state.SkipWithError("database");
        return;
    }
    const QDateTime start(QDate(2026, 12, 17), QTime(14, 5, 9));
    bool incoming = false;
    // A timer of its own, because the rows are still being written when the loop ends; the
    // library's time stops there and would cover little more than handing them over.
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        g_env.m_call.lCustomerID = 2;
        g_env.m_call.strNumber = QStringLiteral("02-100-0000");
        g_env.m_call.strName = QStringLiteral("고객 0");
        g_env.m_call.tmStart = start;
        g_env.m_call.tmEnd = start.addSecs(42);
        WriteCallHistory(incoming);
        incoming = !incoming;
    }
    // Waits up to two minutes for the writer. Without this the figure would leave out rows still
    // queued, so a failed flush reports none.
    if (!FlushDeferredWrites(120000)) {
        state.SkipWithError("rows kept");
        return;
    }
    const double ours = double(t.nsecsElapsed()) / 1e9 / double(state.iterations());
    constexpr int kCliRows = 500;
    QByteArray script;
    for (int i = 0; i < kCliRows; ++i)
        script += (i % 2 ? "INSERT INTO CallerLog (StartDateTime, EndDateTime, Duration, CustomerID, CallerID, CallerName, "
                           "CallKind, CallMoney, CallFlag) VALUES ('2026-12-17 14:05:09.000', '2026-12-17 14:05:51.000', "
                           "42, 2, '02-100-0000', '고객 0', '0', 0, 1);\n"
                         : "INSERT INTO Dialbook (CustomerID, DialedNo, StartDateTime, EndDateTime, Duration, CallMoney, "
                           "CallUser) VALUES (2, '02-100-0000', '2026-12-17 14:05:09.000', '2026-12-17 14:05:51.000', "
                           "42, 0, 'USER');\n");
    // A failed shell run gives -1 / 500, which is still negative, so ReportBeside shows a ratio of
    // -1.
    const double cli = bench::SqliteCliSeconds(databaseFile(), script) / kCliRows;
    bench::ReportBeside(state, ours, cli);
    // Seconds per row turned round: 0.002 s a row is 500 rows per second.
    state.counters["rows_per_s"] = 1.0 / ours;
}
BENCHMARK(BM_WriteCallHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenQryAllInfoSnapshot(benchmark::State& state)
{
    const int rows = int(state.range(0));
    // The recordings give this its own database, apart from the one the lookups and the history
    // rows use.
    if (!useDatabase(10000, rows)) {
        state.SkipWithError("database");
        return;
    }
    for (auto _ : state) {
        CQryAllInfoSet set;
        // The count must equal the recordings filled in, so a view that drops or doubles rows ends
        // the benchmark instead of giving a misleading time.
        if (!set.Open() || set.GetRecordCount() != rows) {
            state.SkipWithError(qPrintable(set.GetLastError()));
            return;
        }
    }
    // Lets the library report rows per second: three iterations of 100,000 rows count as 300,000
    // items.
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_OpenQryAllInfoSnapshot)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir sys;
    // Points the driver manager's system-wide settings at an empty directory, so the machine's own
    // data sources play no part. It has to come before the first connection and before the install
    // script, which inherits it, and the directory must outlive the benchmarks.
    qputenv("ODBCSYSINI", sys.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
