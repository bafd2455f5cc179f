/*
 * Checks how a recording gets its number and its readable file name, and how old recordings are
 * removed. The DataTest cases work on the shared theApp object and on the test's own database, so
 * each sets the theApp fields or database rows it depends on before calling the code. The counter
 * in SystemInfo supplies the number, MakeRecordFileName puts call and customer details in front of
 * it, and AutoRemoveOldData later deletes both the CallInfo row and its file. Clean-up dates come
 * from a manual clock, which keeps the cut-off fixed.
 */
#include "DataFixture.h"
#include "data/CallInfoSet.h"
#include "data/CustomerSet.h"
#include "data/RecordingNames.h"
#include "platform/msg/Clock.h"

#include <QFile>
#include <set>
#include <thread>

TEST_F(DataTest, ElementTableAndReadableNames)
{
    theApp.LoadElementTable();
    ASSERT_EQ(theApp.m_arrElements.size(), 5);
    // The lookup works both ways. A code without an entry, such as JM, gives an empty name, yet JM
    // still adds the customer's m_JuminID to a file name in the cases below.
    EXPECT_EQ(theApp.ElementNameToCode(QStringLiteral("고객명")), "UM");
    EXPECT_EQ(theApp.ElementCodeToName("ST"), QStringLiteral("녹음시작시간"));
    EXPECT_EQ(theApp.ElementCodeToName("JM"), "");
    // Blanks around a code and empty pieces are dropped, so four pieces leave three codes. The
    // codes are matched with case.
    theApp.SetSelectedElements("DT| ST ||UM");
    EXPECT_EQ(theApp.m_arrSelectedElements, (QStringList{"DT", "ST", "UM"}));
    EXPECT_TRUE(theApp.IsElementSelected("ST"));
    EXPECT_FALSE(theApp.IsElementSelected("st"));

    CCallInfoSet call;
    CCustomerSet customer;
    call.m_StartDate = "20261217";
    call.m_StartTime = "140509";
    call.m_Duration = 42;
    call.m_WaveFile = "/home/u/Wave/2026_12_17/00000123.wav";
    customer.m_Phone = "02-123-4567";
    customer.m_JuminID = "  7001011234567 ";
    theApp.m_strVoiceMailFile = "/home/u/VoiceMail/00000200.wav";

    // A null waveFile keeps the usual path, while an empty one really clears it. The name ends in
    // the last 12 characters of the path, 8 digits and ".wav": "long-prefix-00000777.wav" gives
    // 00000777.wav. "short.wav" has only 9 characters, so the number comes from
    // m_strVoiceMailFile. Unknown codes, [Noname] and blank details add no piece, and characters
    // that could form a path are replaced or dropped.
    const struct {
        const char* selected;
        QString name;
        const char* waveFile;
        QString expected;
    } cases[] = {
        {"", QStringLiteral("홍길동"), nullptr, "00000123.wav"},
        {"DT|UM|", QStringLiteral("홍길동"), nullptr, QStringLiteral("2026년12월17일_홍길동_00000123.wav")},
        {"DT|ST|DR|UM|", QStringLiteral("홍길동"), nullptr,
         QStringLiteral("2026년12월17일_14시05분09초_42초_홍길동_00000123.wav")},
        {"UN|JM|XX|", QStringLiteral("홍길동"), nullptr, "02-123-4567_7001011234567_00000123.wav"},
        {"UM|", "[Noname]", nullptr, "00000123.wav"},
        {"UM|", QStringLiteral("../../etc/pass\nwd"), nullptr, "._._etc_passwd_00000123.wav"},
        {"DR|", "", "/v/short.wav", QStringLiteral("42초_00000200.wav")},
        {"DR|", "", "/v/long-prefix-00000777.wav", QStringLiteral("42초_00000777.wav")},
        {"DT|", "", "", "00000200.wav"},
    };
    for (const auto& c : cases) {
        theApp.SetSelectedElements(c.selected);
        customer.m_Name = c.name;
        call.m_WaveFile = c.waveFile ? QString(c.waveFile) : QStringLiteral("/home/u/Wave/2026_12_17/00000123.wav");
        // Only the last case selects DT alone, so the bad date left in call reaches no other case.
        if (QString(c.selected) == "DT|")
            call.m_StartDate = "2026121";   // not 8 characters: no date
        EXPECT_EQ(theApp.MakeRecordFileName(call, customer), c.expected) << c.selected;
    }
    // theApp outlives this test, so the selection and the table are emptied here.
    theApp.SetSelectedElements("");
    theApp.FreeElementTable();
    EXPECT_TRUE(theApp.m_arrElements.isEmpty());
}

TEST(PathPieces, SplitAndNames)
{
    QStringList out;
    // The result is the number of pieces kept after trimming, here 2 out of 4. Text without the
    // separator gives -1 rather than 1.
    EXPECT_EQ(SplitString(" a |b||  ", '|', out), 2);
    EXPECT_EQ(out, (QStringList{"a", "b"}));
    EXPECT_EQ(SplitString("c", '|', out), -1);
    EXPECT_EQ(GetPathFileName("/a/b/c.tar.wav"), "c.tar.wav");
    EXPECT_EQ(GetPathTitle("/a/b/c.tar.wav"), "c.tar");
    EXPECT_EQ(GetPathExt("/a/b/c.tar.wav"), "wav");
    // A backslash separates folders too, so paths written in the Windows style still yield their
    // file name.
    EXPECT_EQ(GetPathFileName("C:\\Rec\\00000001.wav"), "00000001.wav");
    EXPECT_EQ(GetPathFileName("/a/b/"), "");
    // The dot belongs to the folder, so the file has no extension.
    EXPECT_EQ(GetPathExt("/a.b/c"), "");
}

TEST_F(DataTest, RecordingCounter)
{
    exec("UPDATE SystemInfo SET dwWaveSequence = 122");
    EXPECT_EQ(ReadWaveSequence(), std::optional<DWORD>(122));
    // Argument 3 shows the next number and 4 takes it. The stored value is the next free number:
    // taking 122 returns 00000122.wav and leaves 123.
    EXPECT_EQ(theApp.GetWaveFileName(3), "00000122.wav");   // a look takes nothing
    EXPECT_EQ(theApp.m_dwWaveSequence, 122u);
    EXPECT_EQ(theApp.GetWaveFileName(4), "00000122.wav");
    EXPECT_EQ(theApp.m_dwWaveSequence, 123u);
    EXPECT_EQ(theApp.GetWaveFileName(3), "00000123.wav");

    // Two threads taking numbers at once never get the same one.
    std::vector<QString> names[2];
    // Each thread fills its own list, so only the counter is contended.
    auto take = [&](int who) {
        for (int i = 0; i < 20; ++i)
            names[who].push_back(theApp.GetWaveFileName(4));
    };
    std::thread a(take, 0), b(take, 1);
    a.join();
    b.join();
    std::set<QString> all;
    for (auto& list : names)
        for (auto& n : list) {
            EXPECT_FALSE(n.isEmpty());
            all.insert(n);
        }
    // A number given out twice would collapse in the set and leave fewer than 40.
    EXPECT_EQ(all.size(), 40u);
    // Starting at 123, 40 numbers use up 123 to 162 and leave 163.
    EXPECT_EQ(rows("SELECT dwWaveSequence FROM SystemInfo")[0][0].toInt(), 163);

    // A discarded recording gives its number back only while its file is gone and it is the
    // last number taken.
    const QString folder = home->path("Wave");
    QDir().mkpath(folder);
    velmora::test::writeFile(folder + "/00000162.wav", "RIFF");
    EXPECT_FALSE(GiveBackWaveFileName(theApp, folder + "/00000162.wav"));
    QFile::remove(folder + "/00000162.wav");
    // No file 00000150.wav exists either, so it is the order alone that refuses this one.
    EXPECT_FALSE(GiveBackWaveFileName(theApp, folder + "/00000150.wav"));
    EXPECT_TRUE(GiveBackWaveFileName(theApp, folder + "/00000162.wav"));
    EXPECT_EQ(theApp.GetWaveFileName(4), "00000162.wav");

    // Without the SystemInfo row there is no counter: the name comes back empty, the read gives no
    // value, and the failure is logged.
    exec("DELETE FROM SystemInfo");
    EXPECT_EQ(theApp.GetWaveFileName(4), "");
    EXPECT_EQ(ReadWaveSequence(), std::nullopt);
    EXPECT_TRUE(todaysLog().contains("GetWaveFileName: ")) << todaysLog().toStdString();
}

namespace {
// The clean-up owns the progress object, so what it reports is written through pointers to
// variables of the test, which are still there afterwards.
struct Progress : IPurgeProgress {
    int* count;
    QString* date;
    QList<int>* positions;
    void Start(int n, const QString& d) override { *count = n, *date = d; }
    void SetPos(int p) override { positions->append(p); }
};
}   // namespace

// WHEN the start-up clean-up runs THEN it removes the old rows whose recording this desk holds,
// with their files; rows of other desks sharing the database (files elsewhere, or named in
// folders like ours but not here) stay, and so do rows that only point into our folders.
TEST_F(DataTest, OldRecordingsCleanUp)
{
    vl::ManualClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    vl::ScopedClock scoped(clock);
    theApp.m_strWavePath = home->path("Wave");
    theApp.m_strVoiceMailPath = home->path("VoiceMail");
    // A month counts as 30 days here. Two calendar months would give 20261017, and row 1, dated
    // that very day, would stay because only earlier dates are removed.
    theApp.m_nAutoDeleteMonth = 2;   // cut-off 60 days back: 20261018
    const QString day = home->path("Wave/2026_10_01/");
    const QString outside = home->path("Elsewhere/keep.wav");
    velmora::test::writeFile(day + "00000001.wav", "old");
    velmora::test::writeFile(day + "00000001.wav.bak", "old");
    velmora::test::writeFile(home->path("VoiceMail/00000002.wav"), "old");
    velmora::test::writeFile(outside, "keep");
    velmora::test::writeFile(day + "00000005.wav", "new");
    const QString otherDay = home->path("Wave/2026_06_01/");
    velmora::test::writeFile(otherDay + "00000007.wav.bak", "old");
    // Row 8's path looks as if it lies under Wave, but the link leads to Elsewhere.
    QFile::link(home->path("Elsewhere"), home->path("Wave/linked"));
    const struct {
        const char* date;
        QString file;
    } rowsIn[] = {
        {"20261017", day + "00000001.wav"},                   // 1: deleted with its .bak
        {"20261001", home->path("VoiceMail/00000002.wav")},   // 2: deleted
        {"20260901", day + "00000003.wav"},                   // 3: not here, another desk's
        {"20260801", outside},                                // 4: another desk's folder
        {"20260701", day + "../../Elsewhere/keep.wav"},       // 5: outside, logged
        {"20261018", day + "00000005.wav"},                   // 6: not old enough
        {"20260601", otherDay + "00000007.wav"},              // 7: only its .bak here: deleted
        {"20260501", home->path("Wave/linked/keep.wav")},     // 8: outside through a link, logged
    };
    // Inserted in order into an empty table, the rows get the keys 1 to 8 used in the notes above
    // and in the check of what is left.
    for (const auto& r : rowsIn)
        exec("INSERT INTO CallInfo (StartDate, WaveFile) VALUES (?, ?)", {r.date, r.file});

    int count = 0;
    QString date;
    QList<int> positions;
    SetPurgeProgressFactory([&] {
        auto p = std::make_unique<Progress>();
        p->count = &count, p->date = &date, p->positions = &positions;
        return p;
    });
    theApp.AutoRemoveOldData();
    // The factory holds references to this test's local variables, so it must be cleared before
    // they go.
    SetPurgeProgressFactory({});

    // Rows 1, 2 and 7 are counted; the .bak alone is enough for row 7.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(date, "20261018");
    EXPECT_EQ(positions, (QList<int>{3}));   // one step per batch of rows
    QList<int> left;
    for (const auto& r : rows("SELECT CallInfoID FROM CallInfo ORDER BY CallInfoID"))
        left << r[0].toInt();
    EXPECT_EQ(left, (QList<int>{3, 4, 5, 6, 8}));
    EXPECT_FALSE(QFile::exists(day + "00000001.wav"));
    EXPECT_FALSE(QFile::exists(day + "00000001.wav.bak"));
    EXPECT_FALSE(QFile::exists(home->path("VoiceMail/00000002.wav")));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(day + "00000005.wav"));
    EXPECT_FALSE(QFile::exists(otherDay + "00000007.wav.bak"));
    // Rows 5 and 8 are logged because their paths begin in our folders but end outside. Row 4
    // names another folder openly and is passed over silently.
    EXPECT_EQ(todaysLog().count("outside the recording folders"), 2);
}

// WHEN the database refuses to delete the old rows THEN the failure is logged, the rows and their
// files both stay, and nothing is reported as removed.
TEST_F(DataTest, OldRecordingsCleanUpKeepsFilesOfRowsNotDeleted)
{
    if (datatest::OnPostgres())
        GTEST_SKIP() << "the refusing trigger is written for SQLite";
    vl::ManualClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    vl::ScopedClock scoped(clock);
    theApp.m_strWavePath = home->path("Wave");
    theApp.m_strVoiceMailPath = home->path("VoiceMail");
    theApp.m_nAutoDeleteMonth = 2;
    const QString file = home->path("Wave/2026_10_01/00000001.wav");
    velmora::test::writeFile(file, "old");
    exec("INSERT INTO CallInfo (StartDate, WaveFile) VALUES ('20261001', ?)", {file});
    // The trigger aborts each DELETE on CallInfo, which makes the database refuse while reads and
    // inserts still work.
    exec("CREATE TRIGGER KeepCallInfo BEFORE DELETE ON CallInfo BEGIN SELECT RAISE(ABORT, 'kept'); END");
    theApp.AutoRemoveOldData();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CallInfo")[0][0].toInt(), 1);
    // Files may go only after their rows are deleted; otherwise a refused delete would leave a row
    // pointing to a missing recording.
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(todaysLog().contains("AutoRemoveOldData: ")) << todaysLog().toStdString();
}
