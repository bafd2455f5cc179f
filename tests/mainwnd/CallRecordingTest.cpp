// Call recording from the main window: the recording file of the day folder on the null sound
// device, the call-recording window, the call history and the stored recording row.
#include "CallWindowFixture.h"
#include "audio/LiveAudioSocket.h"
#include "core/ThreadMessages.h"
#include "platform/ipc/Ipc.h"
#include "platform/msg/Clock.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

using namespace callwnd;

namespace {

// The RIFF size and the format tag of a wave file; -1 each when it is none.
struct WaveHead {
    qint64 riffSize = -1;
    int formatTag = -1;
};
WaveHead ReadHead(const QString& path)
{
    QFile f(path);
    WaveHead h;
    if (!f.open(QIODevice::ReadOnly))
        return h;
    const QByteArray b = f.read(22);
    if (b.size() < 22 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt ")
        return h;
    h.riffSize = qFromLittleEndian<quint32>(b.constData() + 4);
    h.formatTag = qFromLittleEndian<quint16>(b.constData() + 20);
    return h;
}

class CallRecordingTest : public CallWindowTest {
protected:
    void TearDown() override
    {
        CallWindowTest::TearDown();
        scoped.reset();
    }

    // The record command's own message: the recording runs once it returns.
    void Start()
    {
        const std::size_t stops = window->stops.size();
        window->PostWindowMessage(WM_SWITCH_ONOFF, 106, 1);
        // Recording, or failed with the stop asked for.
        ASSERT_TRUE(PumpUntil([&] { return window->GetRecordState() == CBackMainWnd::kRecording || window->stops.size() > stops; }, 10000));
    }
    // Lets the file grow past `bytes` of sound.
    void Grow(qint64 bytes = 4000)
    {
        const QString file = theApp.m_strRecordFile.get();
        ASSERT_TRUE(PumpUntil([&] { return QFileInfo(file).size() > bytes; }, 20000)) << file.toStdString();
    }
    // The stop command stops the device; the rest follows its end notice.
    void Stop()
    {
        window->OnCommandRange(main_cmd::kStop);
        ASSERT_TRUE(PumpUntil([&] { return window->GetRecordState() == CBackMainWnd::kStopped && theApp.m_bRecording == 0; }, 20000));
        QCoreApplication::sendPostedEvents();
        QTest::qWait(0);
    }
    void Record(std::uint32_t ms)
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(window->GetRecordState(), CBackMainWnd::kRecording);
        ASSERT_NO_FATAL_FAILURE(Grow());
        clock.advance(ms);
        ASSERT_NO_FATAL_FAILURE(Stop());
    }
    CCallInfoPage& page() { return window->m_callInfo; }
    LONG customer(const QString& name)
    {
        const auto r = rows("SELECT CustomerID FROM Customer WHERE Name = ?", {name});
        return r.isEmpty() ? -1 : r[0][0].toInt();
    }

    vl::ManualClock clock{QDateTime(QDate(2026, 12, 18), QTime(10, 15, 30))};
    std::unique_ptr<vl::ScopedClock> scoped = std::make_unique<vl::ScopedClock>(clock);
};

// A whole incoming call over the simulated telephone in both callback kinds of the recorder.
class IncomingCallTest : public CallRecordingTest, public ::testing::WithParamInterface<const char*> {};

// WHEN a caller rings, the call is recorded for 7 s and the user then confirms with a content and
// an importance THEN the compressed recording of the day folder is finished, the caller's history
// row and a recording row with the address-book customer are stored, and OK updates that row.
TEST_P(IncomingCallTest, RecordedStoredAndConfirmed)
{
    g_env.m_strCallbackMethod = QString::fromLatin1(GetParam());
    exec("INSERT INTO Customer (Name, Phone, JuminID) VALUES (?, ?, ?)", {"Hong", "0212345678", "8001011234567"});
    const LONG hong = customer("Hong");
    Open();
    const QString socket = home->runtimeDir() + "/velmora-phone.sock";
    devtest::InProcessPhone phone(socket);
    ASSERT_TRUE(phone.listening());
    qputenv("VELMORA_PHONE", socket.toUtf8());
    g_env.m_strProtocolVer = QStringLiteral("3.0");
    CUsbDevice usb;
    ASSERT_TRUE(usb.Open(&g_deviceReport));
    theApp.m_usb = &usb;
    phone.model.sendCommandReport("R");
    phonesim::CallerId id;
    id.number = "0212345678";
    id.dateTime = "12181015";
    phone.model.sendCallerIdFsk(id);
    ASSERT_TRUE(PumpUntil([] { return g_env.m_line.strDialNumber.get() == "0212345678" && g_env.m_call.bIncoming == 1; }, 10000));
    g_env.m_line.strDialName = QStringLiteral("Hong");   // the call thread's lookup at the answer
    CLiveAudioSocket live;
    theApp.m_liveAudio = &live;

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(window->GetRecordState(), CBackMainWnd::kRecording);
    const QString file = theApp.m_strRecordFile.get();
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(theApp.m_strTodayWavePath.get()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression("^\\d{8}\\.wav$"))) << file.toStdString();
    EXPECT_EQ(theApp.m_bRecording.load(), 1);
    EXPECT_TRUE(page().isVisible());
    EXPECT_TRUE(window->IsCallInfoShown());
    EXPECT_EQ(page().m_editName->text(), "Hong");
    EXPECT_EQ(page().m_editPhone->text(), "0212345678");
    EXPECT_EQ(page().m_editStartTime->text(), "2026/12/18 10:15:30");
    EXPECT_FALSE(page().m_btnOK->isEnabled());
    ASSERT_NO_FATAL_FAILURE(Grow(8000));
    EXPECT_EQ(live.Status(), "3");
    ASSERT_TRUE(PumpUntil([&] { return window->GetSkinText("TEXT_TIME").startsWith("00 : 00 : "); }, 5000));
    const qint64 during = QFileInfo(file).size();
    ASSERT_NO_FATAL_FAILURE(Grow(during));
    clock.advance(7000);
    ASSERT_NO_FATAL_FAILURE(Stop());

    // The file is complete and compressed with the chosen codec.
    const WaveHead head = ReadHead(file);
    EXPECT_EQ(head.riffSize, QFileInfo(file).size() - 8);
    EXPECT_NE(head.formatTag, 1);
    ASSERT_TRUE(PumpUntil([&] { return live.Status() == "4"; }, 5000));
    theApp.m_liveAudio = nullptr;
    EXPECT_TRUE(page().m_btnOK->isEnabled());
    EXPECT_EQ(page().m_editSeconds->text(), "7");

    const auto history = rows("SELECT CallerID, CustomerID FROM CallerLog");
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0][0].toString(), "0212345678");
    EXPECT_EQ(history[0][1].toInt(), hong);
    EXPECT_TRUE(rows("SELECT * FROM Dialbook").isEmpty());
    auto stored = rows("SELECT CustomerID, WaveFile, WaveFileSize, Duration, StartDate, StartTime, EndTime, CallTypeName, "
                       "Priority FROM CallInfo");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toInt(), hong);
    EXPECT_EQ(stored[0][1].toString(), file);
    EXPECT_EQ(stored[0][2].toLongLong(), QFileInfo(file).size());
    EXPECT_EQ(stored[0][3].toInt(), 7);
    EXPECT_EQ(stored[0][4].toString(), "20261218");
    EXPECT_EQ(stored[0][5].toString(), "101530");
    EXPECT_EQ(stored[0][6].toString(), "101537");
    EXPECT_EQ(stored[0][7].toString(), "수신");
    EXPECT_EQ(stored[0][8].toInt(), 3);
    EXPECT_EQ(page().m_editFile->text(), file);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Customer WHERE Phone = '0212345678'")[0][0].toInt(), 1);
    EXPECT_TRUE(g_env.m_line.strDialNumber.get().isEmpty()) << "the call state is reset";

    page().m_editContent->setPlainText(QStringLiteral("계약 문의"));
    page().m_comboImportance->setCurrentIndex(3);
    QTest::mouseClick(page().m_btnOK, Qt::LeftButton);
    EXPECT_FALSE(page().isVisible());
    stored = rows("SELECT Contents, Priority, CustomerID FROM CallInfo");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), "계약 문의");
    EXPECT_EQ(stored[0][1].toInt(), 4);
    EXPECT_EQ(stored[0][2].toInt(), hong);
    EXPECT_EQ(rows("SELECT JuminID FROM Customer WHERE CustomerID = ?", {hong})[0][0].toString(), "8001011234567");
    theApp.m_usb = nullptr;
    usb.Close();
}
INSTANTIATE_TEST_SUITE_P(Callbacks, IncomingCallTest, ::testing::Values("CALLBACK_WINDOW", "CALLBACK_THREAD"));

// WHEN a caller rings whose number the address book holds with separators, or as a mobile or
// home number THEN the caller is found by its digits, as the number box finds names: the pop-up
// is asked for that customer, the recording window shows the name, and the stopped recording and
// the call history name that customer, with no customer added and the stored number as written.
// Of two customers with the number the first in key order is the caller.
TEST_F(CallRecordingTest, CallerFoundByDigitsOfAnyNumber)
{
    theApp.m_fCustomerWindow = 1;
    Open();
    const QString socket = home->runtimeDir() + "/velmora-phone.sock";
    devtest::InProcessPhone phone(socket);
    ASSERT_TRUE(phone.listening());
    qputenv("VELMORA_PHONE", socket.toUtf8());
    g_env.m_strProtocolVer = QStringLiteral("3.0");
    CUsbDevice usb;
    ASSERT_TRUE(usb.Open(&g_deviceReport));
    theApp.m_usb = &usb;

    struct Case {
        const char* column;
        const char* stored;
    };
    for (const Case& c : {Case{"Phone", "02-555-1234"}, Case{"Mobile", "(02) 555-1234"}, Case{"HomePhone", "02 555 1234"}}) {
        SCOPED_TRACE(c.column);
        exec("DELETE FROM Customer WHERE CustomerID > 1");
        exec("DELETE FROM CallInfo");
        exec("DELETE FROM CallerLog");
        exec(QStringLiteral("INSERT INTO Customer (Name, %1, GreetingFile) VALUES ('Hong', ?, 'hong.wav')").arg(c.column),
             {c.stored});
        exec(QStringLiteral("INSERT INTO Customer (Name, %1) VALUES ('Later', ?)").arg(c.column), {"025551234"});
        const LONG hong = customer("Hong");
        const int customers = rows("SELECT COUNT(*) FROM Customer")[0][0].toInt();
        window->popups.clear();
        window->m_bPopupPending = FALSE;
        ResetCallState();
        ResetCallRecord();
        g_deviceReport.ClearCallerId();
        clock.advance(60000);

        phone.model.sendCommandReport("R");
        phonesim::CallerId id;
        id.number = "025551234";
        id.dateTime = "12181015";
        phone.model.sendCallerIdFsk(id);
        ASSERT_TRUE(PumpUntil([&] { return !window->popups.empty(); }, 10000));
        EXPECT_EQ(window->popups, std::vector<LONG>({hong}));
        EXPECT_EQ(g_env.m_call.lCustomerID.load(), hong);
        EXPECT_EQ(g_env.m_line.strDialName.get(), "Hong");
        EXPECT_EQ(g_env.m_line.strCallerGreeting.get(), "hong.wav");

        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_EQ(page().m_editName->text(), "Hong");
        ASSERT_NO_FATAL_FAILURE(Grow());
        clock.advance(7000);
        ASSERT_NO_FATAL_FAILURE(Stop());
        const auto stored = rows("SELECT CustomerID FROM CallInfo");
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0][0].toInt(), hong);
        const auto history = rows("SELECT CustomerID FROM CallerLog");
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history[0][0].toInt(), hong);
        QTest::mouseClick(page().m_btnOK, Qt::LeftButton);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM Customer")[0][0].toInt(), customers) << "no customer added";
        EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM Customer WHERE CustomerID = ?").arg(c.column), {hong})[0][0].toString(),
                  c.stored);
    }
    theApp.m_usb = nullptr;
    usb.Close();
}

// WHEN outgoing calls dialled with an outside-line prefix are recorded for 5 s and 6 s with a 5 s
// minimum THEN both are in the call history without the prefix; the short one gets no row and
// on OK its file goes and its number is taken by the next recording, which gets a row.
TEST_F(CallRecordingTest, ShortRecordingDiscardedAndItsNumberReused)
{
    theApp.m_nRecSec = 5;
    Open();
    g_env.m_line.strDialNumber = QStringLiteral("9,0311112222");
    ASSERT_NO_FATAL_FAILURE(Record(5000));
    const QString shortFile = theApp.m_strRecordFile.get();
    EXPECT_EQ(page().m_editPhone->text(), "0311112222");
    EXPECT_TRUE(rows("SELECT * FROM CallInfo").isEmpty());
    auto dialled = rows("SELECT DialedNo FROM Dialbook");
    ASSERT_EQ(dialled.size(), 1);
    EXPECT_EQ(dialled[0][0].toString(), "0311112222");
    EXPECT_TRUE(rows("SELECT * FROM CallerLog").isEmpty());
    QTest::mouseClick(page().m_btnOK, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(shortFile));

    g_env.m_line.strDialNumber = QStringLiteral("9,0311112222");
    ASSERT_NO_FATAL_FAILURE(Record(6000));
    EXPECT_EQ(theApp.m_strRecordFile.get(), shortFile);
    const auto stored = rows("SELECT WaveFile, Duration, CallTypeName FROM CallInfo");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), shortFile);
    EXPECT_EQ(stored[0][1].toInt(), 6);
    EXPECT_EQ(stored[0][2].toString(), "발신");
    EXPECT_EQ(rows("SELECT * FROM Dialbook").size(), 2);
    QTest::mouseClick(page().m_btnOK, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(shortFile)) << "a stored recording keeps its file";
}

// WHEN the sound device cannot be opened THEN the start fails (11) and asks for the stop; a new
// start over that state sends the stop first and then records.
TEST_F(CallRecordingTest, FailedStartThenNewStart)
{
    Open();
    vl::wave::NullBackend::instance()->failNextCaptureOpens(1, 2);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PumpUntil([&] { return window->stops.size() == 1; }, 5000));
    EXPECT_EQ(window->GetRecordState(), CBackMainWnd::kStartFailed);
    EXPECT_FALSE(page().IsWindow());
    const QString failed = theApp.m_strRecordFile.get();

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(window->GetRecordState(), CBackMainWnd::kRecording);
    EXPECT_EQ(window->stops.size(), 2u);
    EXPECT_NE(theApp.m_strRecordFile.get(), failed);
    ASSERT_NO_FATAL_FAILURE(Grow());
    ASSERT_NO_FATAL_FAILURE(Stop());
}

// WHEN the recording number cannot be taken (the database holds no counter) as a call starts
// recording THEN nothing is recorded or written in the day folder, the start counts as failed
// with the stop asked for, and the failure is logged and shown once; the call itself goes on.
TEST_F(CallRecordingTest, NoRecordingNumberRecordsNothing)
{
    Open();
    exec("DELETE FROM SystemInfo");
    const QStringList before = QDir(theApp.m_strTodayWavePath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PumpUntil([&] { return window->stops.size() == 1; }, 5000));
    EXPECT_EQ(window->GetRecordState(), CBackMainWnd::kStartFailed);
    EXPECT_EQ(theApp.m_bRecording.load(), 0);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(QDir(theApp.m_strTodayWavePath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(QFileInfo(theApp.m_strTodayWavePath).isDir());
    EXPECT_NE(theApp.m_strRecordFile.get(), theApp.m_strTodayWavePath.get() + "/");
    EXPECT_EQ(todaysLog().count("RECORD CALL - no recording number"), 1) << todaysLog().toStdString();
    ASSERT_TRUE(PumpUntil([] { return g_hint.IsWindow(); }, 5000));
    EXPECT_EQ(g_hint.GetText(), vl::strings::LoadString(61756));
    EXPECT_FALSE(page().IsWindow()) << "no call-recording window for a call that is not recorded";
}

// WHEN the recording window is off and the telephone listens together THEN the window exists but
// stays hidden and unshown, the stop turns the listening back to alone once, and the FTP agent
// hears 2 at the start and the automatic-recording setting at the stop; a stop message while
// nothing records changes nothing.
TEST_F(CallRecordingTest, HiddenWindowAndListenTogether)
{
    theApp.m_fRecWindow = 0;
    theApp.m_fAutomatic = 1;
    theApp.m_hUpdaterWnd = 0;
    vl::ipc::IpcWindow agent(QStringLiteral("VelmoraFTP - CLIENT"));
    ASSERT_TRUE(agent.open());
    std::vector<std::pair<UINT, WPARAM>> told;
    agent.onMessage = [&](UINT message, WPARAM wParam, LPARAM) { told.push_back({message, wParam}); };
    Open();
    window->m_bListenAlone = FALSE;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(page().IsWindow());
    EXPECT_FALSE(page().isVisible());
    EXPECT_FALSE(window->IsCallInfoShown());
    ASSERT_NO_FATAL_FAILURE(Grow());
    ASSERT_NO_FATAL_FAILURE(Stop());
    EXPECT_FALSE(page().isVisible());
    EXPECT_FALSE(window->IsCallInfoShown());
    ASSERT_TRUE(PumpUntil([&] { return !window->listens.empty(); }, 5000));
    using Told = std::vector<std::pair<UINT, WPARAM>>;
    ASSERT_TRUE(PumpUntil([&] { return told.size() >= 2; }, 10000));
    EXPECT_EQ(told, Told({{WM_UPDATER_STATE, 2}, {WM_UPDATER_STATE, 1}}));
    window->SendWindowMessage(WM_SWITCH_ONOFF, 106, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window->listens.size(), 1u);
    // A marker posted after it: nothing came between.
    ASSERT_TRUE(vl::ipc::PostMessage(agent.handle(), WM_USER + 1, 7, 0));
    ASSERT_TRUE(PumpUntil([&] { return told.size() >= 3; }, 10000));
    EXPECT_EQ(told.back(), std::make_pair(WM_USER + 1, WPARAM(7)));
    EXPECT_EQ(window->GetRecordState(), CBackMainWnd::kStopped);
    theApp.m_hUpdaterWnd = 0;
}

// WHEN a caller without a number is recorded THEN the stop stores the recording under customer 1;
// Escape keeps the call state and updates the row; after a later recording, OK with a typed name
// adds a customer without a number. The partial button marks once and is then disabled.
TEST_F(CallRecordingTest, CallerWithoutNumberEscapeAndPartialMarks)
{
    theApp.m_nRecSec = 0;
    theApp.m_nPartialRec = 1;
    Open();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Grow());
    EXPECT_TRUE(page().m_btnPartial->isVisible());
    EXPECT_EQ(page().m_btnPartial->text(), vl::strings::LoadString(61753));
    QTest::mouseClick(page().m_btnPartial, Qt::LeftButton);
    EXPECT_EQ(page().m_btnPartial->text(), vl::strings::LoadString(61754));
    const DWORD markStart = window->m_waveRecord.m_Writer.m_dwMarkStart;
    ASSERT_NO_FATAL_FAILURE(Grow(qint64(markStart) + 4000));
    QTest::mouseClick(page().m_btnPartial, Qt::LeftButton);
    EXPECT_GT(window->m_waveRecord.m_Writer.m_dwMarkEnd.load(), markStart);
    EXPECT_FALSE(page().m_btnPartial->isEnabled());
    clock.advance(3000);
    ASSERT_NO_FATAL_FAILURE(Stop());
    auto stored = rows("SELECT CustomerID, Contents FROM CallInfo");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toInt(), 1);

    g_env.m_line.strDialNumber = QStringLiteral("kept");
    page().m_editContent->setPlainText(QStringLiteral("memo"));
    QTest::keyClick(&page(), Qt::Key_Escape);
    EXPECT_FALSE(page().isVisible());
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "kept");
    stored = rows("SELECT CustomerID, Contents FROM CallInfo");
    EXPECT_EQ(stored[0][1].toString(), "memo");
    g_env.m_line.strDialNumber = QString();

    ASSERT_NO_FATAL_FAILURE(Record(2000));
    page().m_editName->setText(QStringLiteral("Walk-in"));
    QTest::mouseClick(page().m_btnOK, Qt::LeftButton);
    const LONG walkIn = customer("Walk-in");
    ASSERT_GT(walkIn, 1);
    EXPECT_TRUE(rows("SELECT Phone FROM Customer WHERE CustomerID = ?", {walkIn})[0][0].toString().trimmed().isEmpty());
    stored = rows("SELECT CustomerID FROM CallInfo ORDER BY CallInfoID");
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0][0].toInt(), 1);
    EXPECT_EQ(stored[1][0].toInt(), walkIn);
}

// WHEN the English pack's start-time texts hold %s and %n in place of their numbers THEN a
// recording runs, the window shows the start time in the built-in form and a stored row's time
// too, and nothing in the pack is read as a printf format.
TEST_F(CallRecordingTest, PackTimeTextsAreNeverFormats)
{
    QString pack = QString::fromUtf8(velmora::test::readFile(VELMORA_SOURCE_DIR "/resources/strings/RcEng.lang"));
    pack.replace(QRegularExpression("\n61270\t[^\n]*"), "\n61270\t%s%s%s%s %n%n%s");
    pack.replace(QRegularExpression("\n61271\t[^\n]*"), "\n61271\t%n/%n/%s %d");
    velmora::test::writeFile(home->path("RcHostile.lang"), pack.toUtf8());
    ASSERT_TRUE(vl::strings::LoadLanguagePack(home->home(), "RcHostile"));
    theApp.m_nLanguage = 9;
    theApp.m_nRecSec = 0;
    Open();
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(page().m_editStartTime->text(), "12/18/2026 10:15:30");
    ASSERT_NO_FATAL_FAILURE(Grow());
    ASSERT_NO_FATAL_FAILURE(Stop());
    EXPECT_EQ(CCallInfoPage::FormatStoredTime("20261218", "101530", 9), "12/18/2026  10:15:30");
    vl::strings::UnloadLanguagePack();
    theApp.m_nLanguage = 18;
}

// The numbers and texts the window shows.
TEST(CallInfoPageText, NumbersAndTimes)
{
    struct Case {
        const char* dialled;
        const char* prefix;
        const char* shown;
    };
    for (const Case& c : {Case{"9,0212345678", "", "0212345678"}, Case{"0,0212345678", "9,", "0212345678"},
                          Case{"90212345678", "9,", "0212345678"}, Case{"0212345678", "9", "0212345678"},
                          Case{"0212345678", "", "0212345678"}})
        EXPECT_EQ(CCallInfoPage::CallNumber(c.dialled, c.prefix), c.shown) << c.dialled << " " << c.prefix;
    const QDateTime t(QDate(2024, 5, 7), QTime(9, 3, 4));
    EXPECT_EQ(CCallInfoPage::FormatStartTime(t, 18), "2024/05/07 09:03:04");
    EXPECT_EQ(CCallInfoPage::FormatStoredTime("20240507", "090304", 18), "2024/05/07  09:03:04");
    EXPECT_EQ(GetFolderOfPath("C:\\Wave\\2024_05_17\\00000012.wav"), "C:\\Wave\\2024_05_17\\");
    EXPECT_EQ(GetFolderOfPath("/home/u/Wave/2024_05_17/00000012.wav"), "/home/u/Wave/2024_05_17/");
}

}   // namespace

// WHEN the window is created over tables that already hold many rows, records a call and another
// recording is stored before OK THEN its record sets held only the rows it works on (none at
// first, then the last and its own row), and OK updates its own row and no other.
TEST_F(CallRecordingTest, RecordSetsReadOnlyTheirRows)
{
    for (int i = 0; i < 30; ++i) {
        exec("INSERT INTO Customer (Name, Phone) VALUES (?, ?)", {QStringLiteral("고객 %1").arg(i), QStringLiteral("02%1").arg(i)});
        exec("INSERT INTO CallInfo (CustomerID, StartDate, WaveFile, Contents) VALUES (2, '20261201', ?, 'old')",
             {QStringLiteral("/nowhere/%1.wav").arg(i)});
    }
    theApp.m_nRecSec = 5;
    Open();
    g_env.m_line.strDialNumber = QStringLiteral("0311112222");
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(page().m_rsCallInfo.GetRecordCount(), 0);
    EXPECT_EQ(page().m_rsCustomer.GetRecordCount(), 0);
    ASSERT_NO_FATAL_FAILURE(Grow());
    clock.advance(7000);
    ASSERT_NO_FATAL_FAILURE(Stop());
    EXPECT_LE(page().m_rsCallInfo.GetRecordCount(), 2);
    EXPECT_LE(page().m_rsCustomer.GetRecordCount(), 1);
    const int own = rows("SELECT MAX(CallInfoID) FROM CallInfo")[0][0].toInt();
    EXPECT_EQ(rows("SELECT WaveFile FROM CallInfo WHERE CallInfoID = ?", {own})[0][0].toString(), theApp.m_strRecordFile.get());

    exec("INSERT INTO CallInfo (CustomerID, StartDate, Contents) VALUES (2, '20261218', 'later')");
    page().m_editContent->setPlainText(QStringLiteral("내 통화"));
    QTest::mouseClick(page().m_btnOK, Qt::LeftButton);
    EXPECT_EQ(rows("SELECT Contents FROM CallInfo WHERE CallInfoID = ?", {own})[0][0].toString(), QStringLiteral("내 통화"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CallInfo WHERE Contents = 'later'")[0][0].toInt(), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CallInfo WHERE Contents = 'old'")[0][0].toInt(), 30);
    EXPECT_LE(page().m_rsCallInfo.GetRecordCount(), 2);
}
