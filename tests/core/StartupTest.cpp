/*
 * Drives CVelmoraApp through start-up and shutdown with FakeServices in place of the sound,
 * telephone, window and thread layers. InitInstance calls the services in turn, the fake notes the
 * calls, and the tests check that list together with the boxes shown, the log and the return
 * value. Settings are stored and synced before InitInstance, since it loads them itself. While one
 * app is started a second is turned away, so ExitInstance has to come before the next start. The
 * StartupRules tests need no start and call single rules directly.
 */
#include "CoreFixture.h"
#include "core/ProgramHome.h"
#include "core/StartupServices.h"
#include "core/ThreadMessages.h"
#include "platform/msg/MessageThread.h"
#include "platform/profile/Profile.h"
#include "platform/strings/QtTranslation.h"
#include "platform/strings/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>

namespace {

// Records every call start-up and shutdown make, in order; each can be made to fail.
class FakeServices : public CStartupServices {
public:
    QStringList calls;
    bool socketsOk = true;
    bool notifierOk = true;
    QStringList outNames{"Speakers (USB Audio Device)"};
    QStringList inNames{"Microphone (USB Audio Device)"};
    std::optional<bool> codecOk = true;
    std::optional<bool> telephoneOk = true;
    QPoint windowAt{-1, -1};
    // Raised for messages of the notifier thread while the test polls it, hence atomic;
    // callThreadGot is shared between threads too and is guarded by lock.
    std::atomic<int> notifierMessages{0};
    std::vector<UINT> callThreadGot;
    std::mutex lock;
    vl::MessageThread callThread{"call"};   // last: joined before what its handler writes goes

    FakeServices()
    {
        callThread.start([this](const vl::ThreadMessage& m) {
            std::lock_guard<std::mutex> g(lock);
            callThreadGot.push_back(m.message);
        });
    }

    void SetSelectedElements(CVelmoraApp&, const QString&) override { calls << "SetSelectedElements"; }
    std::optional<DWORD> ReadWaveSequence(CVelmoraApp&) override
    {
        calls << "ReadWaveSequence";
        return 42;
    }
    bool InitSockets() override
    {
        calls << "InitSockets";
        return socketsOk;
    }
    void AutoRemoveOldData(CVelmoraApp&) override { calls << "AutoRemoveOldData"; }
    void RegisterSearchTemplate(CVelmoraApp&) override { calls << "RegisterSearchTemplate"; }
    std::optional<QStringList> WaveOutDeviceNames() override
    {
        calls << "WaveOutDeviceNames";
        return outNames;
    }
    std::optional<QStringList> WaveInDeviceNames() override
    {
        calls << "WaveInDeviceNames";
        return inNames;
    }
    std::optional<bool> CodecTest(int codec) override
    {
        calls << QString("CodecTest %1").arg(codec);
        return codecOk;
    }
    void LoadElementTable(CVelmoraApp&) override { calls << "LoadElementTable"; }
    void FreeElementTable(CVelmoraApp&) override { calls << "FreeElementTable"; }
    QSize ScreenSize() override { return {1024, 768}; }
    bool CreateMainWindow(CVelmoraApp& app, QPoint at) override
    {
        calls << "CreateMainWindow";
        windowAt = at;
        // A non-null address is all that is meant here; it must not be used to call QObject
        // methods.
        app.m_pMainWnd = reinterpret_cast<QObject*>(this);
        return true;
    }
    void DestroyMainWindow(CVelmoraApp&) override { calls << "DestroyMainWindow"; }
    DWORD StartCallThread(CVelmoraApp&) override
    {
        calls << "StartCallThread";
        // The id of a real running thread, so messages the app posts to its call thread end up in
        // callThreadGot.
        return callThread.threadId();
    }
    void StopCallThread(CVelmoraApp&) override { calls << "StopCallThread"; }
    std::optional<bool> OpenTelephone(CVelmoraApp&) override
    {
        calls << "OpenTelephone";
        return telephoneOk;
    }
    void SendDtmfGain(CVelmoraApp&, int gain) override { calls << QString("SendDtmfGain %1").arg(gain); }
    void StartOpenRetryTimer(CVelmoraApp&) override { calls << "StartOpenRetryTimer"; }
    void CloseTelephone(CVelmoraApp&) override { calls << "CloseTelephone"; }
    bool CanStartNotifierThread() override
    {
        calls << "NotifierThread";
        return notifierOk;
    }
    void OnNotifierMessage(CVelmoraApp&, UINT message, WPARAM, LPARAM) override
    {
        if (message == TM_CHECK_VOICEMAIL)
            ++notifierMessages;
    }
    void OpenLiveAudio(CVelmoraApp&, BOOL recording) override { calls << QString("OpenLiveAudio %1").arg(recording); }

    std::vector<UINT> callThreadMessages()
    {
        std::lock_guard<std::mutex> g(lock);
        return callThreadGot;
    }
};

}   // namespace

class StartupTest : public CoreTest {
protected:
    // Start-up and shutdown wait (50, 500, 1000 ms); the manual clock lets those pass at once.
    vl::ManualClock clock{QDateTime::currentDateTime()};
    // Declared after clock, so it is built from a finished clock and destroyed before it.
    vl::ScopedClock useClock{clock};

    // Stores the model before the test body runs, so InitInstance finds it; a test that wants the
    // agent sets nModel back to 0 itself.
    void SetUp() override
    {
        CoreTest::SetUp();
        // The FTP agent's model would start an agent this home does not have.
        vl::Profile::user().WriteProfileInt("Run", "nModel", 1);
        vl::Profile::user().Sync();
    }
};

TEST_F(StartupTest, StepsRunInOrderAndShutdownUndoesThem)
{
    FakeServices services;
    // These settings make optional steps visible: removing old data is off by default, a gain of
    // 70 differs from the default 64 and turns up as SendDtmfGain 70, and the armed alarm 1 leads
    // to the timer message checked below.
    vl::Profile::user().WriteProfileInt("Wave", "fAutoRemove", 1);
    vl::Profile::user().WriteProfileInt("Tel", "bUseDefault", 0);
    vl::Profile::user().WriteProfileInt("Tel", "nDTMFGain", 70);
    vl::Profile::user().WriteProfileInt("Alarm", "fSentSet1", 1);
    vl::Profile::user().Sync();
    {
        CVelmoraApp app;
        ASSERT_TRUE(app.InitInstance({}, services));
        EXPECT_FALSE(app.EndedEarly());
        // The whole list is compared, order included, so a step that is added, dropped or moved
        // shows here. The number after CodecTest is the default of nCodec.
        EXPECT_EQ(services.calls, QStringList({"SetSelectedElements", "ReadWaveSequence", "InitSockets", "AutoRemoveOldData", "RegisterSearchTemplate", "WaveOutDeviceNames", "WaveInDeviceNames", "CodecTest 1", "LoadElementTable", "CreateMainWindow", "StartCallThread", "OpenTelephone", "SendDtmfGain 70", "NotifierThread", "OpenLiveAudio 0"}));
        EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
        EXPECT_EQ(app.m_dwWaveSequence.load(), 42u);
        EXPECT_EQ(app.m_strAppPath.get(), home->home());
        EXPECT_EQ(g_env.m_strAppPath.get(), home->home());
        EXPECT_EQ(app.m_strDatabasePath.get(), home->path("Database"));
        // The day folder of the start date.
        const QString today = clock.localNow().toString("yyyy_MM_dd");
        EXPECT_EQ(app.GetTodayWavePath(), home->path("Database/Wave/" + today));
        EXPECT_TRUE(QDir(app.GetTodayWavePath()).exists());
        EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_IDLE);
        // An armed alarm starts the call thread's alarm timer.
        for (int i = 0; i < 200 && services.callThreadMessages().empty(); ++i)
            QThread::msleep(10);
        EXPECT_EQ(services.callThreadMessages(), std::vector<UINT>{TM_ALARM_TIMER_ON});
        // The notifier thread runs and takes its messages.
        ASSERT_NE(app.m_dwNotifyThreadId.load(), 0u);
        EXPECT_TRUE(vl::PostThreadMessage(app.m_dwNotifyThreadId, TM_CHECK_VOICEMAIL, 0, 0));
        for (int i = 0; i < 200 && services.notifierMessages == 0; ++i)
            QThread::msleep(10);
        EXPECT_EQ(services.notifierMessages.load(), 1);

        services.calls.clear();
        // Copied before ExitInstance so that the old id can be tried afterwards: posting to it
        // must fail, as the thread has ended by then.
        const DWORD notifier = app.m_dwNotifyThreadId;
        app.m_nLanguage = 18;
        app.ExitInstance();
        EXPECT_EQ(services.calls,
                  QStringList({"StopCallThread", "FreeElementTable", "CloseTelephone", "DestroyMainWindow"}));
        EXPECT_FALSE(vl::PostThreadMessage(notifier, TM_CHECK_VOICEMAIL, 0, 0));
    }
    // Shutdown saved the settings.
    vl::Profile::resetUser();
    // The fallback is 0, so 70 can only come from the stored profile.
    EXPECT_EQ(vl::Profile::user().GetProfileInt("Tel", "nDTMFGain", 0), 70);
}

// One row is one fault: arrange spoils a single answer of the fake. lastCall tells how far
// start-up got, which separates a fault that ends it from one that is only reported.
struct FailureCase {
    const char* name;
    std::function<void(FakeServices&)> arrange;
    BOOL result;
    unsigned messageId;     // 0: none
    const char* lastCall;   // the last step that ran
};

class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, FailureTable)
{
    const FailureCase& c = GetParam();
    FakeServices services;
    c.arrange(services);
    CVelmoraApp app;
    EXPECT_EQ(app.InitInstance({}, services), c.result);
    if (c.messageId) {
        EXPECT_EQ(messages, QStringList{vl::strings::LoadString(c.messageId)});
    } else {
        EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    }
    ASSERT_FALSE(services.calls.isEmpty());
    EXPECT_EQ(services.calls.last(), c.lastCall);
    // Shutdown has to work after a failed start as well, when only some of the steps were done.
    app.ExitInstance();
}

// Missing sockets, sound devices or notifier thread end the start with FALSE, while a failed codec
// or telephone shows its message and the start runs on to OpenLiveAudio. With no telephone name
// among the outputs the last call is still WaveInDeviceNames: both lists are fetched before the
// fault is reported. The notifier's failure shows no box, hence id 0.
INSTANTIATE_TEST_SUITE_P(
    Startup, StartupFailureTest,
    ::testing::Values(
        FailureCase{"sockets", [](FakeServices& s) { s.socketsOk = false; }, FALSE, 104, "InitSockets"},
        FailureCase{"noSoundOut", [](FakeServices& s) { s.outNames = {"HDA Intel PCH", "Speakers (Realtek)"}; },
                    FALSE, 61750, "WaveInDeviceNames"},
        FailureCase{"noSoundIn", [](FakeServices& s) { s.inNames = {}; }, FALSE, 61750, "WaveInDeviceNames"},
        FailureCase{"codec", [](FakeServices& s) { s.codecOk = false; }, TRUE, 61469, "OpenLiveAudio 0"},
        FailureCase{"telephone", [](FakeServices& s) { s.telephoneOk = false; }, TRUE, 61207, "OpenLiveAudio 0"},
        FailureCase{"notifier", [](FakeServices& s) { s.notifierOk = false; }, FALSE, 0, "NotifierThread"}),
    [](const auto& info) { return std::string(info.param.name); });

// Start-up succeeds without the telephone and starts a timer for another try at opening it; the
// log line is the trace of the first attempt.
TEST_F(StartupTest, TelephoneThatCannotBeOpenedIsLoggedAndRetried)
{
    FakeServices services;
    services.telephoneOk = false;
    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance({}, services));
    EXPECT_TRUE(services.calls.contains("StartOpenRetryTimer"));
    EXPECT_TRUE(todaysLog().contains(" >> m_usb.Open failed\n"));
    app.ExitInstance();
}

// Uses CStartupServices itself, without the fake's overrides. Its answers must count as absent
// layers and not as failures, or boxes would appear.
TEST_F(StartupTest, ProgramWithoutSoundOrTelephoneLayersStillStarts)
{
    CStartupServices none;
    CVelmoraApp app;
    EXPECT_TRUE(app.InitInstance({}, none));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    app.ExitInstance();
}

// A switch may begin with a slash or a hyphen, and its case does not matter. InitInstance then
// returns true with EndedEarly set, so true alone does not mean that a window exists. A second
// copy returns false, with no box and no service called.
TEST_F(StartupTest, AutomationSwitchesAndSecondCopyCreateNothing)
{
    for (const char* sw : {"/Embedding", "-Automation", "/automation"}) {
        FakeServices services;
        CVelmoraApp app;
        EXPECT_TRUE(app.InitInstance({sw}, services)) << sw;
        EXPECT_TRUE(app.EndedEarly());
        EXPECT_TRUE(services.calls.isEmpty()) << sw;
    }
    FakeServices first, second;
    CVelmoraApp running;
    ASSERT_TRUE(running.InitInstance({}, first));
    {
        CVelmoraApp copy;
        EXPECT_FALSE(copy.InitInstance({}, second));
        EXPECT_TRUE(copy.EndedEarly());
        EXPECT_TRUE(second.calls.isEmpty());
        EXPECT_TRUE(messages.isEmpty());
    }
    running.ExitInstance();
}

TEST_F(StartupTest, MissingLanguagePackKeepsKoreanTexts)
{
    // The home has no pack for code 22 here. The telephone is made to fail to get a message out of
    // the string table: its Korean text shows which texts are in use after the failed load.
    vl::Profile::user().WriteProfileInt("", "Language", 22);
    vl::Profile::user().Sync();
    FakeServices services;
    services.telephoneOk = false;
    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance({}, services));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "LoadLibrary Error!!");
    EXPECT_EQ(messages[1], QString::fromUtf8("연결실패하였습니다..."));
    app.ExitInstance();
}

// WHEN the program starts with a Language code and its pack beside it THEN the pack's texts and
// Qt's own buttons are in that language, and Korean ones (Qt's too) for any other code; a pack
// lacking an id gives the Korean text and one line in the daily log.
TEST_F(StartupTest, LanguageGivesTextsAndQtButtons)
{
    // The last row's pack holds id 104 alone, so 61207 falls back to Korean and is logged, while
    // Qt's Cancel is still Portuguese: Qt's texts follow the language code, not the contents of
    // the pack.
    const struct {
        int language;
        QByteArray pack;   // empty: the shipped pack
        QString connectionFailed, cancel;
        bool logged;
    } cases[] = {
        {0, {}, "연결실패하였습니다...", "취소", false},
        {9, {}, "Connection failed...", "Cancel", false},
        {22, {}, "Falha na conexão...", "Cancelar", false},
        {22, "[strings]\n104\tFalha ao inicializar o Windows Sockets.\n", "연결실패하였습니다...", "Cancelar", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language);
        for (const char* name : {"RcEng.lang", "RcBra.lang"}) {
            // QFile::copy does not overwrite, so a pack from the round before has to go first.
            QFile::remove(home->path(name));
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/strings/") + name, home->path(name)));
        }
        if (!c.pack.isEmpty())
            velmora::test::writeFile(home->path("RcBra.lang"), c.pack);
        // The count of 61207 below must not include lines from earlier rounds, so the day's log is
        // removed.
        QFile::remove(home->path("Log/VLD_" + vl::currentClock().localNow().toString("yyyy-MM-dd") + ".log"));
        vl::Profile::user().WriteProfileInt("", "Language", c.language);
        vl::Profile::user().Sync();
        FakeServices services;
        CVelmoraApp app;
        ASSERT_TRUE(app.InitInstance({}, services));
        EXPECT_EQ(vl::strings::LoadString(61207), c.connectionFailed);
        // With the text asked for twice, the count of 1 below shows that a repeated miss is not
        // logged again.
        EXPECT_EQ(vl::strings::LoadString(61207), c.connectionFailed);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), c.cancel);
        EXPECT_EQ(todaysLog().count("61207"), c.logged ? 1 : 0) << todaysLog().toStdString();
        app.ExitInstance();
        // The loaded pack does not belong to app and would stay in use after it, so it is unloaded
        // before the next round.
        vl::strings::UnloadLanguagePack();
    }
    vl::strings::InstallQtTranslation(9);   // Qt's own English for the tests that follow
}

// WHEN the model with the FTP agent starts without the agent's program THEN no box is shown and
// one log line says so, also after watchdog ticks; an agent that is there but cannot be started
// is reported with 61452.
TEST_F(StartupTest, FtpAgentMissingIsLoggedOnceAndOneThatCannotStartIsReported)
{
    vl::Profile::user().WriteProfileInt("Run", "nModel", 0);
    vl::Profile::user().Sync();
    {
        FakeServices services;
        CVelmoraApp app;
        ASSERT_TRUE(app.InitInstance({}, services));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        app.CheckFtpAgent();
        app.CheckFtpAgent();
        // The agent is missing at start-up and at both ticks, yet one line is allowed in total.
        EXPECT_EQ(todaysLog().count("is not installed"), 1) << todaysLog().toStdString();
        app.ExitInstance();
    }
    // An executable file that is no program.
    velmora::test::writeFile(home->path(vl::strings::LoadString(61453)), QByteArray(64, '\x01'));
    // The execute permission matters: without it the file would not be taken for the program, and
    // the case would be the missing agent again.
    QFile::setPermissions(home->path(vl::strings::LoadString(61453)), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    FakeServices services;
    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance({}, services));
    EXPECT_EQ(messages, QStringList{vl::strings::LoadString(61452)});
    app.ExitInstance();
}

// The path is cut at the first folder named exactly Release or Debug, with all that follows:
// /opt/Prog/Release/Debug gives /opt/Prog. ReleaseNotes and MyDebugger only contain those words
// and stay.
TEST(StartupRules, ProgramFolderCutsWholeBuildFolderNamesOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/Prog/Release", "/opt/Prog"},
        {"/opt/Prog/Debug/x", "/opt/Prog"},
        {"/opt/Prog/Release/Debug", "/opt/Prog"},
        {"/opt/ReleaseNotes", "/opt/ReleaseNotes"},
        {"/opt/MyDebugger/bin", "/opt/MyDebugger/bin"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(velmora::CutBuildFolder(in), out) << in;
}

// The figures imply a window of 350 by 440: 1024 - 350 = 674 and 768 - 440 = 328 are the furthest
// positions. On a 300 by 400 screen these limits become -50 and -40, so the lower limit of 0 must
// win over them.
TEST(StartupRules, MainWindowIsKeptOnTheScreen)
{
    const QSize screen(1024, 768);
    EXPECT_EQ(CVelmoraApp::ClampWindowPosition({-20, -30}, screen), QPoint(0, 0));
    EXPECT_EQ(CVelmoraApp::ClampWindowPosition({5000, 100}, screen), QPoint(674, 100));
    EXPECT_EQ(CVelmoraApp::ClampWindowPosition({100, 700}, screen), QPoint(100, 328));
    EXPECT_EQ(CVelmoraApp::ClampWindowPosition({100, 100}, screen), QPoint(100, 100));
    // A screen smaller than the window still gives a visible corner.
    EXPECT_EQ(CVelmoraApp::ClampWindowPosition({10, 10}, QSize(300, 400)), QPoint(0, 0));
}

// The result is the index in the list, or -2 if no name fits. Case is ignored, and the Korean
// device name is known too. An opening bracket without a closing one still counts, with the text
// taken to the end.
TEST(StartupRules, TelephoneSoundDeviceIsFoundByName)
{
    EXPECT_EQ(CVelmoraApp::FindTelephoneDevice({"HDA Intel", "Speakers (USB Audio Device)"}), 1);
    EXPECT_EQ(CVelmoraApp::FindTelephoneDevice({"Drav USB Velmora KD Audio", "Lumio Tel USB Audio"}), 0);
    EXPECT_EQ(CVelmoraApp::FindTelephoneDevice({QString::fromUtf8("스피커 (USB 오디오 장치)")}), 0);
    EXPECT_EQ(CVelmoraApp::FindTelephoneDevice({"speakers (usb audio device)"}), 0);
    // The text in brackets is what counts once a name has brackets.
    EXPECT_EQ(CVelmoraApp::FindTelephoneDevice({"USB Audio Device (HDA Intel)"}), -2);
    EXPECT_EQ(CVelmoraApp::FindTelephoneDevice({}), -2);
    EXPECT_EQ(CVelmoraApp::NormalizeDeviceName("Speakers (USB Audio Device"), "USB Audio Device");
}

class SelfUpdateTest : public StartupTest {};

// The marker argument makes InitInstance put Update/VelmoraFTP in the place of the home's agent.
// SetUp chose the model without an agent, so the replaced file can be checked without starting it.
TEST_F(SelfUpdateTest, MarkerReplacesTheAgentWithTheUpdate)
{
    velmora::test::writeFile(home->path("VelmoraFTP"), "old");
    velmora::test::writeFile(home->path("Update/VelmoraFTP"), "new");
    FakeServices services;
    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance({CVelmoraApp::UpdaterMarker()}, services));
    EXPECT_EQ(velmora::test::readFile(home->path("VelmoraFTP")), "new");
    app.ExitInstance();
}

TEST_F(SelfUpdateTest, SymlinkedUpdateIsRefused)
{
    velmora::test::writeFile(home->path("VelmoraFTP"), "old");
    velmora::test::writeFile(home->path("elsewhere"), "foreign");
    QDir().mkpath(home->path("Update"));
    // The link has to exist, as otherwise the update would fail for a missing file and the refusal
    // would not be tested.
    ASSERT_TRUE(QFile::link(home->path("elsewhere"), home->path("Update/VelmoraFTP")));
    CVelmoraApp app;
    app.m_strAppPath = home->home();
    EXPECT_FALSE(app.SelfUpdateFtpAgent());
    // A false result is not enough: the agent in use must also be left as it was.
    EXPECT_EQ(velmora::test::readFile(home->path("VelmoraFTP")), "old");
    EXPECT_TRUE(todaysLog().contains("FTP agent update failed"));
}
