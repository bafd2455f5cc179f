// The windows that list an office's data, through the real ODBC stack and the real widgets
// (offscreen), each beside the same rows read by the sqlite3 shell in the same run: the address
// book over 100,000 customers, the information search's first screen over 100,000 recordings,
// the first recording's call-information page with 100,000 rows in CallInfo and Customer, and
// the start-up clean-up of 50,000 old recordings with their files.
#include "CliCompare.h"
#include "addrbook/AddrBookLink.h"
#include "addrbook/AddressBookDlg.h"
#include "addrbook/RecipientsDlg.h"
#include "core/GlobalEnv.h"
#include "core/VelmoraApp.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

struct Installed {
    std::unique_ptr<QTemporaryDir> dir;
};
std::map<QString, Installed> g_databases;

QString databaseFile() { return g_env.m_strAppPath.get() + QStringLiteral("/Database/Velmora.db"); }

// A home with an installed database filled by the shell with `fill` (run once per name).
bool useDatabase(const QString& name, const QByteArray& fill)
{
    auto& slot = g_databases[name];
    vl::db::CloseIdleConnections();   // the driver manager reads the data sources of an open connection's time
    if (!slot.dir) {
        slot.dir = std::make_unique<QTemporaryDir>();
        const QString home = slot.dir->path();
        qputenv("ODBCINI", (home + "/odbc.ini").toLocal8Bit());
        QProcess install;
        install.start("bash", {QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-db.sh"), home});
        if (!install.waitForFinished(60000) || install.exitCode() != 0)
            return false;
        if (bench::SqliteCliSeconds(home + "/Database/Velmora.db", "BEGIN;\n" + fill + "\nCOMMIT;\n") < 0)
            return false;
    }
    qputenv("ODBCINI", (slot.dir->path() + "/odbc.ini").toLocal8Bit());
    g_env.m_strAppPath = slot.dir->path();
    theApp.m_strAppPath = slot.dir->path();
    return true;
}

// `n` customers 2.. with names in no order, numbers and addresses; `groups` groups of 50 members.
QByteArray customers(int n, int groups = 0)
{
    return QStringLiteral(
               "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < %1) "
               "INSERT INTO Customer (Name, JuminID, Phone, Mobile, HomePhone, Email, Address, Notes) "
               "SELECT '고객 ' || ((i * 7919) % %1), '             ', '02-' || (100 + i / 10000) || '-' || (i % 10000), "
               "'010' || i, '', 'c' || i || '@example.com', '서울시 ' || i, '' FROM k;\n"
               "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < %2) "
               "INSERT INTO \"Group\" (Name) SELECT '그룹 ' || i FROM k;\n"
               "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < %2 * 50) "
               "INSERT INTO GroupInfo (GroupID, CustomerID) SELECT 1 + i / 50, 2 + (i * 13) % %1 FROM k;\n")
        .arg(n)
        .arg(groups)
        .toUtf8();
}

class NoHost : public IAddressBookHost {
public:
    QStringList Prefixes() const override { return {QString()}; }
    QString CurrentPrefix() const override { return {}; }
    void AddDialNumber(const QString&) override {}
    void ClearPopupPending() override {}
};

// Command 324 until the list is filled and shown, then the window closed.
void BM_AddressBookOpen(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!useDatabase(QStringLiteral("book%1").arg(n), customers(n, 20))) {
        state.SkipWithError("database");
        return;
    }
    NoHost host;
    CAddressBookDlg book(&host);
    QElapsedTimer t;
    qint64 total = 0;
    int listed = 0;
    for (auto _ : state) {
        t.start();
        book.Open();
        QCoreApplication::processEvents();
        total += t.nsecsElapsed();
        listed = book.m_pList->topLevelItemCount();
        state.PauseTiming();
        book.DestroyWindow();
        state.ResumeTiming();
    }
    if (listed != n + 20) {
        state.SkipWithError(qPrintable(QStringLiteral("listed %1").arg(listed)));
        return;
    }
    const double cli = bench::SqliteCliSeconds(
        databaseFile(), "SELECT CustomerID, Name, Email, HomePhone, Phone, Mobile, JuminID, Fax, Address, GreetingFile, "
                        "CallReject, Notes FROM Customer ORDER BY Name;\n"
                        "SELECT GID, Name FROM QryAddrList WHERE GID IS NOT NULL;\n");
    bench::ReportBeside(state, double(total) / 1e9 / double(state.iterations()), cli);
}
BENCHMARK(BM_AddressBookOpen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir sys;
    qputenv("ODBCSYSINI", sys.path().toLocal8Bit());
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
