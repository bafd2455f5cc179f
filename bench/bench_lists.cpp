// The windows that list an office's data, through the real ODBC stack and the real widgets
// (offscreen), each beside the same rows read by the sqlite3 shell in the same run: the address
// book over 100,000 customers, the information search's lists over 100,000 rows,
// the first recording's call-information page with 100,000 rows in CallInfo and Customer, and
// the start-up clean-up of 50,000 old recordings with their files.
#include "CliCompare.h"
#include "addrbook/AddrBookLink.h"
#include "addrbook/AddrListModel.h"
#include "addrbook/AddressBookDlg.h"
#include "addrbook/AddressEditDlg.h"
#include "addrbook/RecipientsDlg.h"
#include "mainwnd/BackMainWnd.h"
#include "mainwnd/CallInfoPage.h"
#include "mainwnd/DialWnd.h"
#include "platform/msg/Clock.h"
#include "search/MainFrame.h"
#include "search/RecordView.h"
#include "search/StampMailView.h"
#include "search/CondPanels.h"
#include "search/SearchCondBar.h"
#include "search/SearchCriteria.h"
#include "core/GlobalEnv.h"
#include "core/VelmoraApp.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QLineEdit>
#include <QComboBox>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <functional>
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

// The longest time the UI thread stayed away from its event loop since Start: a timer of no
// interval ticks on every turn of the loop, and the gap between two ticks is what ran between.
class UiBlockWatch {
public:
    UiBlockWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        m_longest = 0;
        m_last.start();
        m_timer.start();
    }
    // Milliseconds of the longest gap, up to now.
    double Stop()
    {
        Tick();
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    void Tick()
    {
        m_longest = std::max(m_longest, m_last.nsecsElapsed());
        m_last.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_last;
    qint64 m_longest = 0;
};

// Turns the event loop until `done`.
void PumpUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Each run: `open`, the event loop turned until `ready`, then `close` (not timed). The mean
// seconds until ready; the longest UI-thread block of all runs goes to the counters.
double TimeOpenings(benchmark::State& state, const std::function<void()>& open, const std::function<bool()>& ready,
                    const std::function<void()>& close)
{
    QElapsedTimer t;
    UiBlockWatch watch;
    qint64 total = 0;
    double block = 0;
    for (auto _ : state) {
        watch.Start();
        t.start();
        open();
        PumpUntil(ready);
        total += t.nsecsElapsed();
        block = std::max(block, watch.Stop());
        state.PauseTiming();
        close();
        state.ResumeTiming();
    }
    state.counters["ui_block_ms"] = block;
    return double(total) / 1e9 / double(state.iterations());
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
    int listed = 0;
    const double seconds = TimeOpenings(
        state, [&] { book.Open(); }, [&] { return !book.IsFilling(); },
        [&] {
            listed = book.m_pList->RowCount();
            book.DestroyWindow();
        });
    if (listed != n + 20) {
        state.SkipWithError(qPrintable(QStringLiteral("listed %1").arg(listed)));
        return;
    }
    const double cli = bench::SqliteCliSeconds(
        databaseFile(), "SELECT CustomerID, Name, Email, HomePhone, Phone, Mobile, JuminID, Fax, Address, GreetingFile, "
                        "CallReject, Notes FROM Customer ORDER BY Name;\n"
                        "SELECT GID, Name FROM QryAddrList WHERE GID IS NOT NULL;\n");
    bench::ReportBeside(state, seconds, cli);
}
BENCHMARK(BM_AddressBookOpen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The record editor opened on its membership page, over an office's customers of whom 1,000 are
// in groups, until both boxes are filled.
void BM_MembershipPageOpen(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!useDatabase(QStringLiteral("book%1").arg(n), customers(n, 20))) {
        state.SkipWithError("database");
        return;
    }
    NoHost host;
    CAddressBookDlg book(&host);
    book.Open();
    PumpUntil([&] { return !book.IsFilling(); });
    std::unique_ptr<CAddressEditDlg> editor;
    int listed = 0;
    const double seconds = TimeOpenings(
        state,
        [&] {
            editor = std::make_unique<CAddressEditDlg>(&book, 4);
            editor->m_bNewEntry = TRUE;
            editor->OnInitDialog();
            editor->ShowPage(2);
        },
        [&] { return !editor->m_pMemberPage->IsFilling(); },
        [&] {
            listed = editor->m_pMemberPage->m_pUngrouped->count();
            editor.reset();
        });
    book.DestroyWindow();
    if (listed != n + 1 - 20 * 50) {
        state.SkipWithError(qPrintable(QStringLiteral("listed %1").arg(listed)));
        return;
    }
    const double cli = bench::SqliteCliSeconds(databaseFile(), "SELECT CustomerID, Name FROM Customer WHERE CustomerID NOT IN (SELECT CustomerID FROM GroupInfo);\n"
                                                               "SELECT CustomerID, Name FROM Customer WHERE CustomerID IN (SELECT CustomerID FROM GroupInfo WHERE GroupID = 1);\n");
    bench::ReportBeside(state, seconds, cli);
}
BENCHMARK(BM_MembershipPageOpen)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The recipient picker for e-mail until its source list is filled.
void BM_RecipientPickerOpen(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!useDatabase(QStringLiteral("book%1").arg(n), customers(n, 20))) {
        state.SkipWithError("database");
        return;
    }
    std::unique_ptr<CRecipientsDlg> dlg;
    int listed = 0;
    const double seconds = TimeOpenings(
        state,
        [&] {
            dlg = std::make_unique<CRecipientsDlg>(nullptr);
            dlg->OnInitDialog();
        },
        [&] { return !dlg->IsFilling(); },
        [&] {
            listed = dlg->m_pSourceList->RowCount();
            dlg.reset();
        });
    if (listed < n) {
        state.SkipWithError(qPrintable(QStringLiteral("listed %1").arg(listed)));
        return;
    }
    const double cli = bench::SqliteCliSeconds(databaseFile(), "SELECT CustomerID, Name, Email, HomePhone, Phone, Mobile, GName FROM QryAddrList;\n"
                                                               "SELECT Name FROM \"Group\";\n");
    bench::ReportBeside(state, seconds, cli);
}
BENCHMARK(BM_RecipientPickerOpen)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The dial window (command 500) until its customer names are listed.
void BM_DialWindowOpen(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!useDatabase(QStringLiteral("book%1").arg(n), customers(n, 20))) {
        state.SkipWithError("database");
        return;
    }
    CDialWnd wnd;
    int listed = 0;
    const double seconds = TimeOpenings(
        state, [&] { wnd.Create(); }, [&] { return wnd.m_dlg.NamesListed(); },
        [&] {
            listed = wnd.m_dlg.NameCombo()->count();
            wnd.DestroyWindow();
        });
    if (listed != n + 1) {
        state.SkipWithError(qPrintable(QStringLiteral("listed %1").arg(listed)));
        return;
    }
    const double cli = bench::SqliteCliSeconds(databaseFile(), "SELECT Name FROM Customer ORDER BY Name;\n");
    bench::ReportBeside(state, seconds, cli);
}
BENCHMARK(BM_DialWindowOpen)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The columns the recordings list reads, in its order.
const char* const kRecordingSelect =
    "SELECT CallInfoID, CustomerID, StartDate, StartTime, EndDate, EndTime, Duration, WaveFile, WaveFileSize, "
    "Contents, Priority, fCompressed, fHaveSentToServer, CName, Phone, Fax, Mobile, Address, HomePhone, Email, GName, "
    "JuminID, CallTypeName FROM QryAllInfo WHERE %1 ORDER BY StartDate DESC, StartTime DESC, CallInfoID DESC";

// A search condition for the shell: each '?' replaced by its value as a quoted text.
QString inlined(const search::SearchCondition& c)
{
    QString out;
    int next = 0;
    for (const QChar ch : c.text) {
        if (ch == QLatin1Char('?') && next < c.params.size())
            out += QLatin1Char('\'') + c.params[next++].toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        else
            out += ch;
    }
    return out;
}

// A search of the information-search window, `n` rows listed, timed until its first screen (40
// rows) and until every row is listed; beside it the shell reading the same rows and, for the
// first screen, the first 40 of them. `start` begins the search on an open window and returns the
// list it fills, after `prepare` (not timed); `withOpening` times the window's opening too, whose
// own search is then the one.
void TimeSearchList(benchmark::State& state, int n, const std::function<CSearchView*(search::CMainFrame&)>& start,
                    const std::function<QString(search::CMainFrame&)>& cliSql, bool withOpening = false,
                    const std::function<void(search::CMainFrame&)>& prepare = {})
{
    vl::ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(23, 59, 59)));
    vl::ScopedClock scoped(clock);
    QElapsedTimer t;
    UiBlockWatch watch;
    qint64 total = 0, first = 0;
    double block = 0;
    QString sql;
    for (auto _ : state) {
        if (!withOpening)
            state.PauseTiming();
        watch.Start();
        t.start();
        search::CMainFrame* frame = search::OpenSearchFrame();
        if (!frame) {
            state.SkipWithError("no window");
            return;
        }
        // The window's own first search (today's recordings) comes first.
        PumpUntil([&] { return frame->m_pRecordView && frame->m_pRecordView->m_bInitialised && (withOpening || !frame->m_pRecordView->IsFilling()); });
        if (!withOpening) {
            if (prepare)
                prepare(*frame);
            state.ResumeTiming();
            watch.Start();
            t.start();
        }
        CSearchView* view = start(*frame);
        PumpUntil([&] { return view && view->RowCount() >= 40; });
        first += t.nsecsElapsed();
        PumpUntil([&] { return !view->IsFilling(); });
        total += t.nsecsElapsed();
        block = std::max(block, watch.Stop());
        state.PauseTiming();
        const int listed = view->RowCount();
        sql = cliSql(*frame);
        delete frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();   // the window's place written to the settings file
        state.ResumeTiming();
        if (listed != n) {
            state.SkipWithError(qPrintable(QStringLiteral("listed %1").arg(listed)));
            return;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["first_screen_ms"] = double(first) / 1e6 / iterations;
    state.counters["first_screen_sqlite3_ms"] = bench::SqliteCliSeconds(databaseFile(), (sql + QStringLiteral(" LIMIT 40;\n")).toUtf8()) * 1e3;
    state.counters["ui_block_ms"] = block;
    const double cli = bench::SqliteCliSeconds(databaseFile(), (sql + QStringLiteral(";\n")).toUtf8());
    bench::ReportBeside(state, double(total) / 1e9 / iterations, cli);
}

// `n` queued messages of 2026-01-05, every tenth a reply, and `n` voice messages of that day.
QByteArray messages(int n)
{
    return QStringLiteral(
               "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < %1) "
               "INSERT INTO VStampMail (fReplyID, fto, fmailcc, ftitle, ftext, fattatchfile, fsendtime, fsendflag, "
               "fsendkind, frecordtime, CustomerID, fCompressed, fresult, fIsReply) "
               "SELECT CASE WHEN i % 10 = 9 THEN i - 1 ELSE 0 END, 'r' || i || '@example.com', '', '제목 ' || i, '본문', "
               "'/home/u/Queue/' || i || '.wav', '2026-01-05 ' || printf('%02d:%02d:%02d.000', (i / 3600) % 24, (i / 60) % 60, i % 60), "
               "1, i % 2, '2026-01-05 08:00:00.000', 1, 1, i % 3, CASE WHEN i % 10 = 9 THEN 1 ELSE 0 END FROM k;\n"
               "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < %1) "
               "INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, fCompressed, "
               "NotifiedTel, NotifiedEmail, DialNumber) "
               "SELECT 1, '20260105', printf('%02d%02d%02d', (i / 3600) % 24, (i / 60) % 60, i % 60), 30 + i % 90, "
               "'v' || i || '.wav', 1000, 1, 3, 3, '010' || i FROM k;\n")
        .arg(n)
        .toUtf8();
}

// The information search's category `range(1)` (1 the message queue, 2 voice mail) chosen on a
// day of `n` rows.
void BM_MessageListOpen(benchmark::State& state)
{
    const int n = int(state.range(0)), category = int(state.range(1));
    if (!useDatabase(QStringLiteral("messages%1").arg(n), messages(n))) {
        state.SkipWithError("database");
        return;
    }
    TimeSearchList(
        state, n,
        [&](search::CMainFrame& frame) -> CSearchView* {
            frame.m_pSearchBar->m_cbCategory->setCurrentIndex(category);
            CSearchView* view = nullptr;
            PumpUntil([&] { return (view = category == 1 ? frame.m_pQueueView : frame.m_pVoiceMailView) != nullptr; });
            return view;
        },
        [&](search::CMainFrame&) {
            return QString::fromLatin1(category == 1 ? "SELECT * FROM VStampMail WHERE fsendtime >= '2026-01-05' AND fsendtime < '2026-01-06' "
                                                       "ORDER BY fReplyID DESC, ID"
                                                     : "SELECT * FROM VmsInfo WHERE StartDate >= '20260105' AND StartDate <= '20260105' "
                                                       "ORDER BY CallInfoID DESC");
        });
}
BENCHMARK(BM_MessageListOpen)->Args({100000, 1})->Args({100000, 2})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// `n` recordings of 2026-01-05 (newest first in key order), spread over the customers.
QByteArray recordings(int n, int customers, const QString& date = QStringLiteral("20260105"), const QString& folder = {})
{
    return QStringLiteral(
               "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < %1) "
               "INSERT INTO CallInfo (CustomerID, Contents, WaveFile, StartDate, StartTime, EndDate, EndTime, Priority, "
               "Duration, fCompressed, fHaveSentToServer, WaveFileSize, CallTypeName) "
               "SELECT 2 + (i * 31) % %2, '메모 ' || i, '%4' || printf('%08d', i) || '.wav', '%3', "
               "printf('%02d%02d%02d', (i / 3600) % 24, (i / 60) % 60, i % 60), '%3', '235959', 3, 60 + i % 600, 1, 0, "
               "48000 + i, '수신' FROM k;\n")
        .arg(n)
        .arg(customers)
        .arg(date, folder.isEmpty() ? QStringLiteral("/home/u/Wave/2026_01_05/") : folder)
        .toUtf8();
}

// The information search opened on a day of `n` recordings, with its own search.
void BM_SearchFirstScreen(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!useDatabase(QStringLiteral("search%1").arg(n), customers(10000, 20) + recordings(n, 10000))) {
        state.SkipWithError("database");
        return;
    }
    TimeSearchList(
        state, n, [](search::CMainFrame& frame) -> CSearchView* { return frame.m_pRecordView; },
        [](search::CMainFrame&) { return QString::fromLatin1(kRecordingSelect).arg("StartDate >= '20260105' AND EndDate <= '20260105'"); },
        true);
}
BENCHMARK(BM_SearchFirstScreen)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A criterion on typed text, which the search binds, matching `n` rows: the recordings' customer
// name (range(1) 0) and the message queue's e-mail address (1).
void BM_SearchTypedText(benchmark::State& state)
{
    const int n = int(state.range(0)), category = int(state.range(1));
    const bool ok = category == 0 ? useDatabase(QStringLiteral("search%1").arg(n), customers(10000, 20) + recordings(n, 10000))
                                  : useDatabase(QStringLiteral("messages%1").arg(n), messages(n));
    if (!ok) {
        state.SkipWithError("database");
        return;
    }
    TimeSearchList(
        state, n,
        [&](search::CMainFrame& frame) -> CSearchView* {
            CSearchCondBar& bar = *frame.m_pSearchBar;
            CSearchView* view = category == 0 ? frame.m_pRecordView : frame.m_pQueueView;
            if (category == 0) {
                bar.m_cbRecord->setCurrentIndex(1);
                bar.m_pCustomerPanel->m_pCombo->setEditText(QStringLiteral("고객"));
            } else {
                bar.m_cbQueue->setCurrentIndex(1);
                bar.m_pEmailPanel->m_pEdit->setText(QStringLiteral("@example"));
            }
            view->Search();
            return view;
        },
        [&](search::CMainFrame& frame) {
            CSearchCondBar& bar = *frame.m_pSearchBar;
            return category == 0 ? QString::fromLatin1(kRecordingSelect).arg(inlined(search::RecordCondition(search::ReadRecordCriteria(bar, 1))))
                                 : QStringLiteral("SELECT * FROM VStampMail WHERE %1 ORDER BY fReplyID DESC, ID").arg(inlined(search::QueueCondition(search::ReadQueueCriteria(bar, 1))));
        },
        false,
        [&](search::CMainFrame& frame) {
            // The queue's own first search over first.
            frame.m_pSearchBar->m_cbCategory->setCurrentIndex(category);
            PumpUntil([&] { return category == 0 || (frame.m_pQueueView && !static_cast<CStampMailView*>(frame.m_pQueueView)->m_strSql.isEmpty() && !frame.m_pQueueView->IsFilling()); });
        });
}
BENCHMARK(BM_SearchTypedText)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The call-recording window of the program's first recording with 100,000 rows in CallInfo and
// Customer: created, then the stop's customer and recording rows stored.
void BM_CallInfoPageFirstRecording(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!useDatabase(QStringLiteral("page%1").arg(n), customers(n) + recordings(n, n))) {
        state.SkipWithError("database");
        return;
    }
    theApp.m_nRecSec = 5;
    theApp.m_fUseBkCompression = 0;
    QElapsedTimer t;
    qint64 total = 0;
    for (auto _ : state) {
        CBackMainWnd owner;
        owner.m_dtRecordStart = QDateTime(QDate(2026, 1, 6), QTime(9, 0));
        owner.m_dtRecordEnd = owner.m_dtRecordStart.addSecs(42);
        t.start();
        CCallInfoPage page;
        page.Create(&owner);
        page.m_strPhone = QStringLiteral("02-104-2");
        page.m_strName = QStringLiteral("고객");
        page.m_nRecordSeconds = 42;
        page.SaveCustomer(TRUE);
        page.StoreCallInfo(TRUE);
        QCoreApplication::processEvents();
        total += t.nsecsElapsed();
        state.PauseTiming();
        page.DestroyWindow();
        state.ResumeTiming();
    }
    // The shell: the customer of the number, the last recording, the new row, its customer.
    const double cli = bench::SqliteCliSeconds(
        databaseFile(), "SELECT * FROM Customer WHERE Phone = '02-104-2';\n"
                        "SELECT * FROM CallInfo WHERE CallInfoID = (SELECT MAX(CallInfoID) FROM CallInfo);\n"
                        "INSERT INTO CallInfo (CustomerID, WaveFile, StartDate, StartTime, EndDate, EndTime, Duration, "
                        "Priority, CallTypeName) VALUES (2, '/x.wav', '20260106', '090000', '20260106', '090042', 42, 3, '발신');\n"
                        "SELECT * FROM Customer WHERE CustomerID = 2;\n");
    bench::ReportBeside(state, double(total) / 1e9 / double(state.iterations()), cli);
}
BENCHMARK(BM_CallInfoPageFirstRecording)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The start-up clean-up of `n` old recordings with their files; beside it the shell's one DELETE
// and the files removed by one `rm`.
void BM_CleanUpOldRecordings(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir wave;
    const QString folder = wave.path() + QStringLiteral("/2025_01_01/");
    QDir().mkpath(folder);
    double ours = 0, cli = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh database and files for each run and for the shell's run.
        g_databases.erase(QStringLiteral("cleanup"));
        if (!useDatabase(QStringLiteral("cleanup"), customers(100) + recordings(n, 100, QStringLiteral("20250101"), folder) + recordings(1000, 100))) {
            state.SkipWithError("database");
            return;
        }
        auto makeFiles = [&] {
            for (int i = 0; i < n; ++i) {
                QFile f(folder + QStringLiteral("%1.wav").arg(i, 8, 10, QLatin1Char('0')));
                f.open(QIODevice::WriteOnly);
                f.write("RIFF");
            }
        };
        makeFiles();
        theApp.m_strWavePath = wave.path();
        theApp.m_strVoiceMailPath = wave.path() + QStringLiteral("/VoiceMail");
        theApp.m_nAutoDeleteMonth = 2;
        vl::ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
        vl::ScopedClock scoped(clock);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        theApp.AutoRemoveOldData();
        ours += double(t.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        if (QDir(folder).entryList(QDir::Files).size() != 0) {
            state.SkipWithError("files left");
            return;
        }
        vl::db::CloseIdleConnections();
        g_databases.erase(QStringLiteral("cleanup"));
        useDatabase(QStringLiteral("cleanup"), customers(100) + recordings(n, 100, QStringLiteral("20250101"), folder) + recordings(1000, 100));
        vl::db::CloseIdleConnections();
        makeFiles();
        QElapsedTimer c;
        c.start();
        const double del = bench::SqliteCliSeconds(databaseFile(), "DELETE FROM CallInfo WHERE StartDate < '20251106';\n");
        QProcess rm;
        rm.start(QStringLiteral("find"), {folder, QStringLiteral("-name"), QStringLiteral("*.wav"), QStringLiteral("-delete")});
        rm.waitForFinished(-1);
        cli += del < 0 ? -1e9 : double(c.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    bench::ReportBeside(state, ours / double(state.iterations()), cli / double(state.iterations()));
}
BENCHMARK(BM_CleanUpOldRecordings)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}   // namespace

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
