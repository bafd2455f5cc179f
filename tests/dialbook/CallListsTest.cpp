#include "CallListFixture.h"
#include "../data/OldDatabase.h"
#include "dialbook/DialRequest.h"
#include "platform/ipc/Ipc.h"

#include <QHeaderView>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <mutex>

using namespace dialbook;

namespace {

const QDate kDay(2026, 3, 14);
QDateTime at(int h, int m, int s, int dayOffset = 0) { return QDateTime(kDay.addDays(dayOffset), QTime(h, m, s)); }
const QDateTime kFrom = at(0, 0, 0);
const QDateTime kTo = at(0, 0, 0, 1);

// The main program's window, "Velmora Desk.", on a thread of its own, so that a dial request
// crosses the endpoint's socket as it does between two programs. It keeps what it receives.
class MainProgramWindow {
public:
    MainProgramWindow()
    {
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                m_window = std::make_unique<vl::ipc::IpcWindow>(QStringLiteral("Velmora Desk."));
                m_window->onCopyData = [this](ULONG_PTR kind, const QByteArray& data) {
                    std::lock_guard<std::mutex> g(m_lock);
                    m_received.push_back({kind, data});
                    return LRESULT(1);
                };
                m_opened = m_window->open();
            },
            Qt::BlockingQueuedConnection);
    }
    ~MainProgramWindow()
    {
        QMetaObject::invokeMethod(
            &m_anchor, [this] { m_window.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool opened() const { return m_opened; }
    std::vector<std::pair<ULONG_PTR, QByteArray>> received()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_received;
    }

private:
    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<vl::ipc::IpcWindow> m_window;
    bool m_opened = false;
    std::mutex m_lock;
    std::vector<std::pair<ULONG_PTR, QByteArray>> m_received;
};

QByteArray field(const QByteArray& record, int offset, int size) { return record.mid(offset, size); }

QByteArray padded(const QByteArray& text, int size) { return text + QByteArray(size - text.size(), '\0'); }

}   // namespace

// WHEN incoming calls of a period are listed THEN they come newest first with the call result, the
// customer's name for a known caller and the caller's own name otherwise, dates and times in the
// list's formats, the duration, the hidden customer id; calls that start before or end after the
// period stay out; the totals bar counts them and adds their durations. WHEN a period has no calls
// THEN the list is empty with count 0 and total 0:00:00, and the next period lists again.
TEST_F(CallListTest, IncomingCallsOfAPeriodWithTotals)
{
    const LONG kim = addCustomer("김철수", "02-555-0101");
    addIncoming(at(9, 26, 53), 75, kim, "025550101", "KIM CS", 0);
    addIncoming(at(10, 0, 0), 3610, 0, "0315550199", "홍길동", 3);
    addIncoming(at(8, 0, 0), 5, 0, "0009", "unknown flag", 7);
    addIncoming(at(23, 59, 50), 20, 0, "0001", "ends tomorrow", 1);
    addIncoming(at(23, 59, 59, -1), 1, 0, "0002", "yesterday", 1);

    CCallListView* view = showCalls(1, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view, frame->m_pReceiveView);
    QStringList headers;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        headers << header(view, c);
    EXPECT_EQ(headers, QStringList({"통화여부   ", "발신자", "전화번호", "통화일자", "시작시간", "종료시간", "통화시간", ""}));
    EXPECT_TRUE(view->isColumnHidden(7));
    EXPECT_EQ(view->columnWidth(1), 150);

    ASSERT_EQ(view->GetItemCount(), 3);
    EXPECT_EQ(rowTexts(view, 0), QStringList({"ARS응답", "홍길동", "0315550199", "2026-03-14", "10 : 00 : 00", "11 : 00 : 10", "1:00:10", "0"}));
    EXPECT_EQ(rowTexts(view, 1), QStringList({"통화", "김철수", "025550101", "2026-03-14", "09 : 26 : 53", "09 : 28 : 08", "0:01:15", QString::number(kim)}));
    EXPECT_EQ(rowTexts(view, 2), QStringList({"", "unknown flag", "0009", "2026-03-14", "08 : 00 : 00", "08 : 00 : 05", "0:00:05", "0"}));
    EXPECT_FALSE(cell(view, 0, 0, Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(cell(view, 2, 0, Qt::DecorationRole).isValid()) << "no image outside the five results";
    EXPECT_EQ(cell(view, 1, 3, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(countText(), "3");
    EXPECT_EQ(totalText(), "    1:01:30");

    search(at(0, 0, 0, 10), at(0, 0, 0, 11));
    EXPECT_EQ(view->GetItemCount(), 0);
    EXPECT_EQ(countText(), "0");
    EXPECT_EQ(totalText(), "    0:00:00");
    EXPECT_FALSE(frame->GetMenuAction(ID_LOG_DELETE)->isEnabled());

    search(kFrom, kTo);
    EXPECT_EQ(view->GetItemCount(), 3);
    EXPECT_EQ(countText(), "3");
    EXPECT_TRUE(boxes.empty());
}

// WHEN outgoing calls are listed THEN each row shows "통화", the customer's name, the dialled
// number and why it was dialled, and carries its key; WHEN the list is sorted and one row is
// deleted with the Delete key THEN exactly that call leaves the database and the totals.
TEST_F(CallListTest, OutgoingCallsKeepTheirKeyThroughSortingAndDeletion)
{
    const LONG lee = addCustomer("이영희", "010-1234-5678");
    const LONG first = addOutgoing(at(9, 0, 0), 30, lee, "010-1234-5678");
    const LONG second = addOutgoing(at(11, 0, 0), 61, 0, "0325551234", "ARS");
    const LONG third = addOutgoing(at(13, 30, 0), 7200, 0, "02-777-0000");

    CCallListView* view = showCalls(0, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view, frame->m_pSendView);
    EXPECT_EQ(header(view, 1), "고객이름");
    EXPECT_EQ(header(view, 7), "통화종류");
    EXPECT_TRUE(view->isColumnHidden(8));
    ASSERT_EQ(view->GetItemCount(), 3);
    EXPECT_EQ(rowTexts(view, 2), QStringList({"통화", "이영희", "010-1234-5678", "2026-03-14", "09 : 00 : 00", "09 : 00 : 30", "0:00:30", "USER", QString::number(lee)}));
    EXPECT_EQ(rowTexts(view, 1)[7], "ARS");
    EXPECT_EQ(view->GetItemData(0), third);
    EXPECT_EQ(countText(), "3");
    EXPECT_EQ(totalText(), "    2:01:31");

    // By number, descending: 0325551234, 02-777-0000, 010-1234-5678.
    view->SortColumn(2, FALSE);
    ASSERT_EQ(view->GetItemText(0, 2), "0325551234");
    EXPECT_EQ(view->GetItemData(0), second);
    selectRows(view, {0});
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "정말 삭제하시겠습니까?");
    EXPECT_EQ(boxes[0].caption, "전화 발/수신 내역");
    EXPECT_EQ(boxes[0].style & 0x0F, MB_OKCANCEL);

    const auto left = rows("SELECT DialbookgingID FROM Dialbook ORDER BY DialbookgingID");
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0][0].toInt(), first);
    EXPECT_EQ(left[1][0].toInt(), third);
    EXPECT_EQ(view->GetItemCount(), 2);
    EXPECT_EQ(countText(), "2");
    EXPECT_EQ(totalText(), "    2:00:30");
}

// WHEN two incoming rows are selected and deletion is confirmed THEN both calls leave the
// database (one statement each, by start and number; another call of the same number stays),
// the count falls by 2 and the total by both durations. Cancel deletes nothing; no selection
// only says so.
TEST_F(CallListTest, DeletingSelectedIncomingCalls)
{
    addIncoming(at(9, 0, 0), 10, 0, "0101", "A");
    addIncoming(at(10, 0, 0), 3700, 0, "0102", "B");
    addIncoming(at(11, 0, 0), 20, 0, "0101", "A");
    addIncoming(at(12, 0, 0), 40, 0, "0103", "C");
    CCallListView* view = showCalls(1, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetItemCount(), 4);
    EXPECT_EQ(totalText(), "    1:02:50");

    view->clearSelection();
    frame->OnCommand(ID_LOG_DELETE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "선택된 데이타가 없습니다.");
    EXPECT_EQ(view->GetItemCount(), 4);

    // Rows 1 (11:00, 0101) and 2 (10:00, 0102), newest first.
    selectRows(view, {1, 2});
    answer = IDCANCEL;
    frame->OnCommand(ID_LOG_DELETE);
    EXPECT_EQ(rows("SELECT count(*) FROM CallerLog").value(0).value(0).toInt(), 4);
    EXPECT_EQ(view->GetItemCount(), 4);

    answer = IDOK;
    frame->OnCommand(ID_LOG_DELETE);
    const auto left = rows("SELECT CallerID, Duration FROM CallerLog ORDER BY StartDateTime");
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0], QVariantList({"0101", 10}));
    EXPECT_EQ(left[1], QVariantList({"0103", 40}));
    ASSERT_EQ(view->GetItemCount(), 2);
    EXPECT_EQ(view->GetItemText(0, 4), "12 : 00 : 00");
    EXPECT_EQ(view->GetItemText(1, 4), "09 : 00 : 00");
    EXPECT_EQ(countText(), "2");
    EXPECT_EQ(totalText(), "    0:00:50");
    EXPECT_EQ(boxes.size(), 3u);
}

// WHEN the database refuses a deletion THEN its error is shown, the loop ends, no row is removed
// and the totals stay.
TEST_F(CallListTest, DeletionWithoutTheDatabaseShowsTheError)
{
    addOutgoing(at(9, 0, 0), 10, 0, "0101");
    CCallListView* view = showCalls(0, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetItemCount(), 1);
    selectRows(view, {0});
    exec("DROP VIEW QryDialbook");   // PostgreSQL drops no table that a view still reads
    exec("DROP TABLE Dialbook");
    frame->OnCommand(ID_LOG_DELETE);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(boxes[1].text.isEmpty());
    EXPECT_EQ(boxes[1].caption, "벨모라 데스크 발신내역");
    EXPECT_EQ(view->GetItemCount(), 1);
    EXPECT_EQ(countText(), "1");
}

// WHEN the database refuses one call of a selection THEN nothing is deleted (one transaction), the
// error is shown and the list and totals stay; once it takes them, all go. Either way the window
// went on handling its events while the calls were deleted.
TEST_F(CallListTest, DeletionIsOneTransactionBesideTheWindow)
{
    if (datatest::OnPostgres())
        GTEST_SKIP() << "the refusing trigger is written for SQLite";
    addIncoming(at(9, 0, 0), 10, 0, "0101", "A");
    addIncoming(at(10, 0, 0), 20, 0, "0102", "B");
    addIncoming(at(11, 0, 0), 30, 0, "0103", "C");
    CCallListView* view = showCalls(1, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetItemCount(), 3);
    exec("CREATE TRIGGER KeepB BEFORE DELETE ON CallerLog WHEN OLD.CallerID = '0102' BEGIN SELECT RAISE(ABORT, 'kept'); END");
    bool served = false;
    auto deleteAll = [&] {
        served = false;
        QTimer::singleShot(0, view, [&] { served = true; });
        selectRows(view, {0, 1, 2});
        frame->OnCommand(ID_LOG_DELETE);
    };

    deleteAll();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.contains("kept")) << boxes[1].text.toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM CallerLog").value(0).value(0).toInt(), 3);
    EXPECT_EQ(view->GetItemCount(), 3);
    EXPECT_EQ(countText(), "3");
    EXPECT_TRUE(served);

    exec("DROP TRIGGER KeepB");
    boxes.clear();
    deleteAll();
    EXPECT_EQ(boxes.size(), 1u) << "only the question";
    EXPECT_EQ(rows("SELECT count(*) FROM CallerLog").value(0).value(0).toInt(), 0);
    EXPECT_EQ(view->GetItemCount(), 0);
    EXPECT_EQ(countText(), "0");
    EXPECT_TRUE(served);
}

// WHEN the totals are formatted THEN the count has its digits grouped in threes and the total
// its hours right-aligned in five places; a row's duration is read back from its text.
TEST(CallListTotals, CountAndDurationTexts)
{
    vl::strings::UnloadLanguagePack();
    vl::strings::SelectBuiltinTable(vl::strings::Table::Dialbook);
    const struct {
        long value;
        const char* count;
        const char* total;
        const char* duration;
    } cases[] = {
        {0, "0", "    0:00:00", "0:00:00"},
        {59, "59", "    0:00:59", "0:00:59"},
        {999, "999", "    0:16:39", "0:16:39"},
        {1234, "1,234", "    0:20:34", "0:20:34"},
        {86399, "86,399", "   23:59:59", "23:59:59"},
        {1234567, "1,234,567", "  342:56:07", "342:56:07"},
        {360000000, "360,000,000", "100000:00:00", "100000:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CCallListView::FormatCount(c.value), c.count);
        EXPECT_EQ(CCallListView::FormatTotal(c.value), c.total);
        EXPECT_EQ(CCallListView::FormatDuration(c.value), c.duration);
        EXPECT_EQ(CCallListView::ParseDuration(c.duration), c.value);
    }
}

// WHEN 1234 calls are listed THEN the totals bar shows the count 1,234.
TEST_F(CallListTest, ThousandsOfCallsAreCountedWithGrouping)
{
    {
        vl::db::Database db;
        ASSERT_TRUE(db.Open({"VelmoraID", "Admin", "KZWP"}));
        ASSERT_TRUE(db.BeginTrans());
        for (int i = 0; i < 1234; ++i) {
            const QDateTime start = at(0, 0, 0).addSecs(i * 60);
            ASSERT_TRUE(db.Execute("INSERT INTO Dialbook (CustomerID, DialedNo, StartDateTime, EndDateTime, Duration, "
                                   "CallKind, CallMoney, CallUser) VALUES (0, ?, ?, ?, 2, '0', 0, 'USER')",
                                   {QString::number(i), start, start.addSecs(2)}));
        }
        ASSERT_TRUE(db.CommitTrans());
    }
    CCallListView* view = showCalls(0, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetItemCount(), 1234);
    EXPECT_EQ(countText(), "1,234");
    EXPECT_EQ(totalText(), "    0:41:08");
}

// WHEN a list is exported THEN the file holds the list's header line and one line per row in
// the list's order: name, number with its commas as blanks, date, times and duration without
// blanks, and the call result or the call type. Korean text stays as it is; a name with a comma
// or quote is quoted so that it stays one field, and a name that a spreadsheet would take for a
// formula is kept as text.
TEST_F(CallListTest, ExportWritesTheListAsCommaSeparatedText)
{
    const struct {
        QString name, number;
        QString nameField, numberField;
    } cases[] = {
        {"김철수", "025550101", "김철수", "025550101"},
        {"Kim, Chul-su", "0101", "\"Kim, Chul-su\"", "0101"},
        {"He said \"hi\"", "0102", "\"He said \"\"hi\"\"\"", "0102"},
        {"홍길동", "9,02-555-0101", "홍길동", "9 02-555-0101"},
        {"=HYPERLINK(\"http://x\")", "0103", "\"'=HYPERLINK(\"\"http://x\"\")\"", "0103"},
        {"-2+3", "+82 2 555 0101", "'-2+3", "+82 2 555 0101"},
        {"", "0104", "", "0104"},
        // Longer than a row of the export's read buffer: read again whole.
        {QString(3000, 'n'), "0105", QString(3000, 'n'), "0105"},
    };
    const int n = int(std::size(cases));
    for (int i = 0; i < n; ++i) {
        // Newest first: the first case is the latest call.
        addIncoming(at(20 - i, 0, 0), 75, 0, cases[i].number, cases[i].name, i % 5);
        addOutgoing(at(20 - i, 0, 0), 75, addCustomer(cases[i].name), cases[i].number, "USER");
    }
    const QStringList results = {"통화", "통화못함", "통화중전화", "ARS응답", "착신거부"};

    for (int direction : {1, 0}) {
        SCOPED_TRACE(direction);
        CCallListView* view = showCalls(direction, kFrom, kTo);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetItemCount(), n);
        const QString path = home->path(QStringLiteral("export-%1.csv").arg(direction));
        view->Export(path);
        EXPECT_TRUE(boxes.empty());

        QStringList expected;
        expected << (direction == 1 ? "\xEF\xBB\xBF발신자,전화번호,통화일자,시작시간,종료시간,통화시간,통화여부"
                                    : "\xEF\xBB\xBF고객이름,전화번호,통화일자,시작시간,종료시간,통화시간,통화종류");
        for (int i = 0; i < n; ++i) {
            const QTime start(20 - i, 0, 0);
            expected << QStringList{cases[i].nameField, cases[i].numberField, "2026-03-14",
                                    start.toString("HH:mm:ss"), start.addSecs(75).toString("HH:mm:ss"), "0:01:15",
                                    direction == 1 ? results[i % 5] : QString("USER")}
                            .join(',');
        }
        EXPECT_EQ(QString::fromUtf8(velmora::test::readFile(path)), expected.join('\n') + '\n');
        viewer.reset();
    }
}

// WHEN the export file cannot be created THEN the error is shown under the list's title and no
// file appears.
TEST_F(CallListTest, ExportToAFolderThatDoesNotExistShowsTheError)
{
    addIncoming(at(9, 0, 0), 1, 0, "0101", "A");
    CCallListView* view = showCalls(1, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    const QString path = home->path("no such folder/calls.csv");
    view->Export(path);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "벨모라 데스크 수신내역");
    EXPECT_FALSE(QFile::exists(path));
}

// WHEN a dial request is made THEN it is 4100 zero-filled bytes: command 10001 little-endian, the
// number cut to 29 characters, the name cut to 48 bytes at a whole character, no resident number.
TEST(DialRequest, RecordLayout)
{
    const struct {
        QString number, name;
        QByteArray numberField, nameField;
    } cases[] = {
        {"9,02-555-0101", "홍길동", "9,02-555-0101", QString("홍길동").toUtf8()},
        {QString(29, '1'), QString(48, 'a'), QByteArray(29, '1'), QByteArray(48, 'a')},
        {QString(40, '2'), QString(60, 'b'), QByteArray(29, '2'), QByteArray(48, 'b')},
        // 20 Hangul syllables are 60 bytes: 16 of them fill 48.
        {"0101", QString(20, QChar(0xAC00)), "0101", QString(16, QChar(0xAC00)).toUtf8()},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        const QByteArray r = MakeDialRequest(c.number, c.name);
        ASSERT_EQ(r.size(), 4100);
        EXPECT_EQ(qFromLittleEndian<qint32>(r.constData()), 10001);
        EXPECT_EQ(field(r, 4, 30), padded(c.numberField, 30));
        EXPECT_EQ(field(r, 34, 50), padded(c.nameField, 50));
        EXPECT_EQ(field(r, 84, 4016), QByteArray(4016, '\0'));
    }
}

// WHEN a row is chosen for dialling by the command or a double click THEN the main program's
// window "Velmora Desk." receives one 4100-byte request of kind 0 with the row's number and name;
// without a selected row nothing is sent; without the main program nothing happens and nothing
// is shown.
TEST_F(CallListTest, DialRequestReachesTheMainProgramsWindow)
{
    const QString longNumber = "9,02-555-0101-2222-3333-4444-5555";   // 33 characters
    addIncoming(at(9, 0, 0), 1, 0, longNumber, "홍길동");
    addIncoming(at(10, 0, 0), 1, 0, "0325551234", "Lee");

    CCallListView* view = showCalls(1, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetItemCount(), 2);

    // No main program: dropped quietly.
    selectRows(view, {1});
    frame->OnCommand(ID_LOG_DIAL);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(messages.isEmpty());

    MainProgramWindow mainProgram;
    ASSERT_TRUE(mainProgram.opened());
    view->clearSelection();
    frame->OnCommand(ID_LOG_DIAL);
    EXPECT_TRUE(mainProgram.received().empty());

    selectRows(view, {1});
    frame->OnCommand(ID_LOG_DIAL);
    auto received = mainProgram.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, 0u);
    const QByteArray r = received[0].second;
    ASSERT_EQ(r.size(), 4100);
    EXPECT_EQ(qFromLittleEndian<qint32>(r.constData()), 10001);
    EXPECT_EQ(field(r, 4, 30), padded(longNumber.left(29).toUtf8(), 30));
    EXPECT_EQ(field(r, 34, 50), padded(QString("홍길동").toUtf8(), 50));
    EXPECT_EQ(field(r, 84, 4016), QByteArray(4016, '\0'));

    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const QRect row = view->visualRect(view->model()->index(0, 1));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    received = mainProgram.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(field(received[1].second, 4, 30), padded("0325551234", 30));
    EXPECT_EQ(field(received[1].second, 34, 50), padded("Lee", 50));
}

// WHEN the viewer finds a database of an older release THEN it says so, naming the installation
// script, and opens no frame; WHEN the script has upgraded it THEN the viewer lists the calls the
// old database held, with their totals.
TEST_F(CallListTest, OlderDatabaseIsNamedAndListedOnceUpgraded)
{
    if (datatest::OnPostgres())
        GTEST_SKIP() << "an older release's database is a desk's own SQLite file; the server's has no older release";
    ASSERT_NO_FATAL_FAILURE(datatest::MakeOldDatabase(home->home()));
    EXPECT_EQ(startViewer(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("install-db.sh " + home->home())) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("CallerLogID")) << messages[0].toStdString();
    viewer.reset();
    messages.clear();

    ASSERT_NO_FATAL_FAILURE(datatest::InstallDatabase(home->home()));
    const QDateTime from(QDate(2026, 1, 2), QTime(0, 0));
    CCallListView* view = showCalls(1, from, from.addDays(2));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetItemCount(), 4);
    EXPECT_EQ(rowTexts(view, 0), QStringList({"통화못함", "", "0109999", "2026-01-03", "12 : 30 : 00", "12 : 40 : 00", "0:10:00", "0"}));
    EXPECT_EQ(rowTexts(view, 3), QStringList({"통화", "김철수", "02-123-4567", "2026-01-02", "10 : 00 : 00", "10 : 01 : 00", "0:01:00", "2"}));
    EXPECT_EQ(countText(), "4");
    EXPECT_EQ(totalText(), "    0:13:00");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
