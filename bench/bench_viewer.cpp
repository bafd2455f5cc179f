// The call-history viewer on 1,000,000 incoming calls in one period, through the real program
// (its frame, lists and ODBC stack), each figure beside the same work done by the sqlite3 CLI in
// the same run: the first screen after a search, the totals, the CSV export, and the process's
// peak memory. The calls are spread over two years (about 1,400 a day), the period holds them all.
#include "dialbook/CallListModel.h"
#include "dialbook/CallLists.h"
#include "dialbook/DialbookApp.h"
#include "dialbook/DialbookIds.h"
#include "dialbook/LogBars.h"
#include "dialbook/MainFrame.h"
#include "dialbook/DialbookMessage.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

// Calls are numbered 0 to 999,999 and start 63 s apart. The last starts 62,999,937 s after kFrom,
// at 03:58:57 on 31 December 2026, and runs 400 s, so it ends before kTo. A larger count or a
// wider step would push calls out of the period.
constexpr int kCalls = 1000000;
const QDateTime kFrom(QDate(2025, 1, 1), QTime(0, 0));
const QDateTime kTo(QDate(2027, 1, 1), QTime(0, 0));

// The directory is deleted together with this object, so it has to outlive the viewer whose
// database lies in it. main resets the viewer explicitly, and this one goes later, at static
// destruction.
std::unique_ptr<QTemporaryDir> g_root;
QString g_db;
std::unique_ptr<CDialbookApp> g_viewer;

// Fixed-width fields from year down to millisecond make text order the same as time order, which
// the comparisons in kWhere depend on.
QString sqlText(const QDateTime& t) { return t.toString("yyyy-MM-dd HH:mm:ss.zzz"); }

// The sqlite3 CLI on the same database; its wall time in ms (-1 on failure).
double cli(const QStringList& args, const QString& sql, const QString& output = {})
{
    QProcess p;
    // The rows go straight to a file or to the null device, so this process does not buffer them
    // and they do not count in its peak memory.
    if (!output.isEmpty())
        p.setStandardOutputFile(output);
    else
        p.setStandardOutputFile(QProcess::nullDevice());
    // The clock starts before the process does, so the figure includes starting sqlite3 and
    // opening the database.
    QElapsedTimer t;
    t.start();
    p.start("sqlite3", QStringList(args) << g_db << sql);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

bool setUp()
{
    // Once the viewer is up, later benchmarks share it and the filled database. Whichever
    // benchmark runs first pays for the set-up, outside its timed loop.
    if (g_viewer)
        return true;
    g_root = std::make_unique<QTemporaryDir>();
    const QString root = g_root->path();
    for (const char* dir : {"/home", "/config", "/runtime", "/odbc"})
        QDir().mkpath(root + dir);
    // XDG_RUNTIME_DIR is expected to be accessible to its owner alone.
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // These have to be set before the install script and the viewer start: the script inherits
    // this environment, and the ODBC driver manager finds its data sources through the last two.
    qputenv("VELMORA_HOME", (root + "/home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit());
    qputenv("ODBCINI", (root + "/odbc/odbc.ini").toLocal8Bit());
    qputenv("ODBCSYSINI", (root + "/odbc").toLocal8Bit());
    QProcess install;
    install.start("bash", {QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-db.sh"), root + "/home"});
    if (!install.waitForFinished(60000) || install.exitCode() != 0)
        return false;
    g_db = root + "/home/Database/Velmora.db";
    // Filled by the CLI (the triggers keep the day summary as the program's writes would), in the
    // stored form of the program's writes; a third of the callers are customers.
    QElapsedTimer t;
    t.start();
    // Call 6 starts at 00:06:18, lasts 7 s and belongs to customer 8; call 7 starts at 00:07:21,
    // lasts 8 s and has CustomerID 0, since 7 is not divisible by 3. generate_series includes both
    // ends, hence kCalls - 1 as the upper one.
    const QString fill = QStringLiteral(
                             "BEGIN;"
                             "INSERT INTO Customer (Name, JuminID, Phone, Mobile, HomePhone) SELECT '고객 ' || value, '', '02-555-' || value, '', '' "
                             "FROM generate_series(1, 10000);"
                             "INSERT INTO CallerLog (StartDateTime, EndDateTime, Duration, CustomerID, CallerID, CallerName, CallKind, CallMoney, CallFlag) "
                             "SELECT strftime('%Y-%m-%d %H:%M:%S.000', '2025-01-01', '+' || (value * 63) || ' seconds'), "
                             "strftime('%Y-%m-%d %H:%M:%S.000', '2025-01-01', '+' || (value * 63 + 1 + value % 600) || ' seconds'), "
                             "1 + value % 600, CASE WHEN value % 3 = 0 THEN 2 + value % 10000 ELSE 0 END, '010' || (10000000 + value), "
                             "'이름 ' || (value % 5000), '0', 0, value % 5 FROM generate_series(0, %1);"
                             "COMMIT;")
                             .arg(kCalls - 1);
    if (cli({}, fill) < 0)
        return false;
    std::fprintf(stderr, "filled %d calls in %.1f s\n", kCalls, t.elapsed() / 1000.0);

    // Nobody can press a button on the offscreen platform, so messages are printed and answered
    // with IDOK. Installed before InitInstance so that it also covers messages during start-up.
    dialbook::SetCaptionedMessageHandler([](const QString& text, const QString&, UINT) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return IDOK;
    });
    g_viewer = std::make_unique<CDialbookApp>();
    if (!g_viewer->InitInstance({}) || !g_viewer->m_pMainWnd)
        return false;
    return true;
}

// Valid only after setUp() has returned true.
dialbook::CMainFrame* frame() { return g_viewer->m_pMainWnd; }

// Switches to the incoming calls if another view is active and waits for the load, so that it does
// not run into a measurement that follows. With the view already active it neither clicks nor
// waits.
CCallListView* incoming()
{
    dialbook::CMainFrame* f = frame();
    if (f->GetActiveView() != f->m_pReceiveView) {
        f->m_wndSearchBar->m_ctlIncoming->click();
        f->GetActiveView()->WaitUntilLoaded();
    }
    return f->m_pReceiveView;
}

// The search command on the period, as the user gives it; returns when the first page is there.
double searchFirstScreen()
{
    dialbook::CMainFrame* f = frame();
    CCallListView* view = incoming();
    CLogSearchBar* bar = f->m_wndSearchBar;
    bar->m_ctlFromDate->setDate(kFrom.date());
    bar->m_ctlFromTime->setTime(kFrom.time());
    bar->m_ctlToDate->setDate(kTo.date());
    bar->m_ctlToTime->setTime(kTo.time());
    QEventLoop loop;
    // Connected before the command is given. The signal has to arrive while loop.exec() runs,
    // because a quit before that has no effect and the loop would then wait on.
    QObject::connect(&view->GetModel(), &dialbook::CCallListModel::firstPageLoaded, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    f->OnCommand(dialbook::ID_LOG_SEARCH);
    loop.exec();
    // The rows the screen shows, read as the view paints them.
    for (int row = 0; row < 40; ++row)
        benchmark::DoNotOptimize(view->GetItemText(row, 1));
    return double(t.nsecsElapsed()) / 1e6;
}

// Both ends of a call must lie in the period: one that starts before kTo but ends after it is left
// out. Uses kFrom and kTo, which are initialized first because they stand higher in the same file.
const QString kWhere = QStringLiteral(" WHERE l.StartDateTime >= '%1' AND l.EndDateTime <= '%2'").arg(sqlText(kFrom), sqlText(kTo));
// The LEFT JOIN keeps calls without a customer. Call 6 shows the name from the Customer table,
// call 7 the CallerName stored with the call.
const QString kRows = QStringLiteral(
    "SELECT CASE WHEN l.CustomerID <> 0 THEN c.Name ELSE l.CallerName END, l.CallerID, date(l.StartDateTime), "
    "time(l.StartDateTime), time(l.EndDateTime), l.Duration, l.CallFlag FROM CallerLog l "
    "LEFT JOIN Customer c ON c.CustomerID = l.CustomerID");

// A ratio above 1 means the viewer was slower: 30 ms against 20 ms gives 1.5. When the CLI failed,
// theirs is -1 and the ratio is reported as 0.
void report(benchmark::State& state, double ours, double theirs)
{
    state.counters["viewer_ms"] = ours;
    state.counters["sqlite3_ms"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

// Each iteration overwrites the figures, so the counters show the last of the three. The
// benchmark's own time column also contains the CLI run, so the comparison is to be read from the
// counters.
void BM_FirstScreen(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("set-up");
        return;
    }
    double ours = 0, theirs = 0, keys = 0;
    for (auto _ : state) {
        ours = searchFirstScreen();
        QElapsedTimer t;
        t.start();
        // The first page is already there; this waits for the rest of the load, and all_keys_ms is
        // the sum of both parts.
        incoming()->WaitUntilLoaded();
        keys = ours + double(t.nsecsElapsed()) / 1e6;
        theirs = cli({}, kRows + kWhere + " ORDER BY l.StartDateTime DESC LIMIT 200");
    }
    report(state, ours, theirs);
    state.counters["all_keys_ms"] = keys;
    state.counters["rows"] = incoming()->GetItemCount();
}
BENCHMARK(BM_FirstScreen)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Totals(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("set-up");
        return;
    }
    // Totals are computed over a connection of their own, without the viewer's window. It is
    // opened after setUp(), which creates the database and points ODBC to it.
    vl::db::Database db;
    if (!db.Open({"VelmoraID", "Admin", "KZWP"})) {
        state.SkipWithError("database");
        return;
    }
    dialbook::CallQuery query;
    query.incoming = true;
    query.from = kFrom;
    query.to = kTo;
    double ours = 0, theirs = 0;
    long count = 0;
    for (auto _ : state) {
        qint64 seconds = 0;
        QElapsedTimer t;
        t.start();
        if (!dialbook::calls::Totals(db, query, &count, &seconds)) {
            state.SkipWithError(qPrintable(db.LastError()));
            return;
        }
        ours = double(t.nsecsElapsed()) / 1e6;
        theirs = cli({}, "SELECT count(*), sum(Duration) FROM CallerLog l" + kWhere);
    }
    report(state, ours, theirs);
    state.counters["calls"] = double(count);
}
BENCHMARK(BM_Totals)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("set-up");
        return;
    }
    // Searches by itself, so the benchmark also works when a filter leaves out the ones before it.
    // The wait below keeps loading time out of the export figure.
    searchFirstScreen();
    CCallListView* view = incoming();
    view->WaitUntilLoaded();
    const QString ours = g_root->path() + "/viewer.csv", theirs = g_root->path() + "/sqlite3.csv";
    double oursMs = 0, theirsMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        view->Export(ours);
        oursMs = double(t.nsecsElapsed()) / 1e6;
        theirsMs = cli({"-csv"}, kRows + kWhere + " ORDER BY l.StartDateTime DESC", theirs);
    }
    report(state, oursMs, theirsMs);
    // File sizes in units of 1,000,000 bytes, to show whether the two exports wrote a comparable
    // amount.
    state.counters["viewer_MB"] = double(QFileInfo(ours).size()) / 1e6;
    state.counters["sqlite3_MB"] = double(QFileInfo(theirs).size()) / 1e6;
}
BENCHMARK(BM_ExportCsv)->Iterations(1)->Unit(benchmark::kMillisecond);

// Last: the most the process held at any time during the benchmarks above.
void BM_PeakMemory(benchmark::State& state)
{
    // Linux gives ru_maxrss in kilobytes, so 204,800 becomes 200. RUSAGE_SELF leaves out child
    // processes, and with them the sqlite3 runs.
    for (auto _ : state) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    }
}
BENCHMARK(BM_PeakMemory)->Iterations(1);

}   // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which chooses its platform plug-in when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The viewer's widgets must be destroyed while the QApplication still exists; left to static
    // destruction, they would outlive it.
    g_viewer.reset();
    benchmark::Shutdown();
    return 0;
}
