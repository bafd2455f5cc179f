#include "DataFixture.h"
#include "DeviceFixture.h"
#include "Wait.h"
#include "controls/HintBalloon.h"
#include "core/ThreadMessages.h"
#include "device/DeviceMessages.h"
#include "mainwnd/BackMainWnd.h"
#include "platform/msg/MessageThread.h"
#include "platform/strings/StringTable.h"
#include "skin/ImageButton.h"
#include "skin/MarqueeText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <QContextMenuEvent>
#include <QThread>
#include <QTreeWidget>
#include <thread>

using velmora::test::PumpUntil;

namespace {

// The window with its command hooks recording the ids they stand for.
class TestMainWnd : public CBackMainWnd {
public:
    std::vector<UINT> commands;
    std::vector<LONG> popups;
    bool tray = false;
    int okCalls = 0;
    bool HasTray() const override { return tray; }
    void OnOK() override { ++okCalls; }

protected:
#define RECORD_HOOK(name, id) \
    void name() override { commands.push_back(id); }
    RECORD_HOOK(OnHelp, 302)
    RECORD_HOOK(OnShowRecorder, 303)
    RECORD_HOOK(OnExitProgram, 305)
    RECORD_HOOK(OnListenMode, 310)
    RECORD_HOOK(OnHookReport, 312)
    RECORD_HOOK(OnDialNumber, 314)
    RECORD_HOOK(OnEraseCharacter, 315)
    RECORD_HOOK(OnPickUp, 316)
    RECORD_HOOK(OnTransfer, 317)
    RECORD_HOOK(OnResetLine, 318)
    RECORD_HOOK(OnPlayLast, 319)
    RECORD_HOOK(OnStopCommand, 320)
    RECORD_HOOK(OnRecordCommand, 321)
    RECORD_HOOK(OnVoiceMessages, 322)
    RECORD_HOOK(OnSettings, 323)
    RECORD_HOOK(OnAddressBook, 324)
    RECORD_HOOK(OnCallHistory, 325)
    RECORD_HOOK(OnSearch, 326)
    RECORD_HOOK(OnAnswerNow, 327)
    RECORD_HOOK(OnWebTelKey, 328)
    RECORD_HOOK(OnRing, 364)
    RECORD_HOOK(OnDialWindow, 500)
#undef RECORD_HOOK
    LRESULT OnShowCallerPopup(LONG id) override
    {
        popups.push_back(id);
        return 0;
    }
};

void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, to + "/" + name);
}

const char* const kButtons[] = {
    "BTN_0",
    "BTN_1",
    "BTN_2",
    "BTN_3",
    "BTN_4",
    "BTN_5",
    "BTN_6",
    "BTN_7",
    "BTN_8",
    "BTN_9",
    "BTN_STAR",
    "BTN_POUND",
    "BTN_HOOKON",
    "BTN_HOOKOFF",
    "BTN_ALONE",
    "BTN_TOGETHER",
    "BTN_HELP",
    "BTN_MIN",
    "BTN_LHIGH",
    "BTN_LLOW",
    "BTN_RHIGH",
    "BTN_RLOW",
    "BTN_SEND",
    "BTN_CLR",
    "BTN_PCK",
    "BTN_FWD",
    "BTN_INIT",
    "BTN_PLAY",
    "BTN_STOP",
    "BTN_RECORD",
    "BTN_VOICEMAIL",
    "BTN_SETUP",
    "BTN_ADDRBOOK",
    "BTN_LOG",
    "BTN_SEARCH",
    "BTN_ARS",
    "BTN_WEBTEL",
    "BTN_UPDATE",
    "BTN_EXIT",
};
const char* const kTexts[] = {"TITLE_PHONE", "TITLE_MODE", "TITLE_MSG", "TEXT_PHONE", "TEXT_MODE", "TEXT_MSG", "TEXT_TIME"};

class BackMainWndTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        CopyFolder(QStringLiteral(VELMORA_BUILD_HOME "/Skin"), home->path("Skin"));
        LineState& l = g_env.m_line;
        l.m_chStatusP = 0;
        l.m_chStatusS = 0;
        l.m_chStatusI = 0;
        l.m_chCallerIdType = 0;
        l.nMainVol = 0;
        l.nMainMicVol = 0;
        l.strDialName = QString();
        g_env.m_call.lCustomerID = 0;
        g_env.m_dwOutcallTick = 0;
        g_env.m_nArsSeconds = 0;
        theApp.m_usb = nullptr;
        theApp.m_fStatusWindow = 0;
        theApp.m_fAutomatic = 0;
        theApp.m_fCustomerWindow = 0;
        theApp.m_nModel = 1;   // no FTP agent to watch
        theApp.m_dwNotifyThreadId = 0;
        theApp.m_nCallThreadId = 0;
    }
    void TearDown() override
    {
        window.reset();
        g_hint.DestroyWindow();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        theApp.m_usb = nullptr;
        EXPECT_EQ(g_env.m_pBackMainWnd.load(), nullptr);
        DataTest::TearDown();
    }

    // Creates the window as start-up does and lets its start-up completion run.
    void Open()
    {
        window = std::make_unique<TestMainWnd>();
        window->Create();
        window->show();
        ASSERT_TRUE(PumpUntil([&] { return window->m_dialCombo.lineEdit()->maxLength() == 100; }, 5000));
    }

    QString Text(const char* name) { return window->GetSkinText(QString::fromLatin1(name)); }
    CSkinButton* Button(const char* name) { return window->FindButton(QString::fromLatin1(name)); }
    QAction* TrayItem(int position, int sub = -1)
    {
        QAction* a = window->GetTrayMenu()->actions().value(position);
        return sub < 0 ? a : a->menu()->actions().value(sub);
    }

    std::unique_ptr<TestMainWnd> window;
};

// WHEN the window is created with the default skin THEN it takes the skin's size and every
// element and control the window names is there and placed where the skin says.
TEST_F(BackMainWndTest, DefaultSkinHasEveryElement)
{
    Open();
    EXPECT_EQ(window->size(), QSize(350, 440));
    EXPECT_EQ(window->windowTitle(), "Velmora Desk.");
    for (const char* name : kButtons) {
        CSkinButton* b = Button(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->GetLook(vl::skin::LookNormal).isNull()) << name;
    }
    for (const char* name : kTexts)
        EXPECT_NE(window->FindText(QString::fromLatin1(name)), nullptr) << name;
    for (int id : {1, 2, 3, 4, 1000})
        EXPECT_FALSE(window->GetControlRect(id).isEmpty()) << id;

    EXPECT_EQ(window->m_dialCombo.geometry(), window->GetControlRect(4));
    EXPECT_EQ(CSkinDialog::GetDlgCtrlID(&window->m_dialCombo), 401);
    EXPECT_EQ(window->m_prefixCombo.geometry(), window->GetControlRect(1000));
    EXPECT_EQ(window->m_scope.geometry(), window->GetControlRect(3));
    EXPECT_TRUE(window->m_scope.isVisible());

    EXPECT_EQ(Text("TITLE_PHONE"), "PHONE");
    EXPECT_EQ(Text("TITLE_MODE"), "MODE");
    EXPECT_EQ(Text("TITLE_MSG"), "MSG");
    // One of each pair at one place; the update button follows the model setting, and the
    // start-up's record controls hide it again.
    EXPECT_EQ(Button("BTN_HOOKON")->geometry(), Button("BTN_HOOKOFF")->geometry());
    EXPECT_TRUE(Button("BTN_HOOKON")->isVisible());
    EXPECT_FALSE(Button("BTN_HOOKOFF")->isVisible());
    EXPECT_TRUE(Button("BTN_ALONE")->isVisible());
    EXPECT_FALSE(Button("BTN_TOGETHER")->isVisible());
    EXPECT_FALSE(Button("BTN_UPDATE")->isVisible());

    EXPECT_EQ(g_env.m_pBackMainWnd.load(), static_cast<IMainWindow*>(window.get()));
    EXPECT_TRUE(window->GetTimerHost()->isActive(CBackMainWnd::IDT_AGENT_WATCHDOG));
    ASSERT_NE(window->GetTrayIcon(), nullptr);
    EXPECT_EQ(window->GetTrayIcon()->toolTip(), "Velmora Desk");
    // Start-up completion: ready to record, nothing to play.
    EXPECT_TRUE(window->m_bRecordEnabled);
    EXPECT_FALSE(window->m_bPlayEnabled);
    EXPECT_FALSE(window->m_bStopEnabled);
}

// WHEN the window is opened with the default skin, in Korean and with the English pack THEN every
// skin button is named for a screen reader and has a tool tip, both from the string table.
TEST_F(BackMainWndTest, SkinButtonsAreNamedInTheProgramsLanguage)
{
    for (const char* pack : {"", "RcEng"}) {
        if (*pack) {
            ASSERT_TRUE(vl::strings::LoadLanguagePack(QStringLiteral(VELMORA_BUILD_HOME), QString::fromLatin1(pack)));
        }
        Open();
        QStringList names;
        for (const char* name : kButtons) {
            CSkinButton* b = Button(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_FALSE(b->accessibleName().isEmpty()) << name;
            EXPECT_EQ(b->toolTip(), b->accessibleName()) << name;
            EXPECT_NE(b->accessibleName(), QString::fromLatin1(name)) << name;
            names << b->accessibleName();
        }
        names.removeDuplicates();
        EXPECT_EQ(names.size(), qsizetype(std::size(kButtons))) << "two buttons share a name";
        const bool hangul = Button("BTN_SEND")->accessibleName().contains(QRegularExpression(QStringLiteral("[\\x{AC00}-\\x{D7A3}]")));
        EXPECT_EQ(hangul, !*pack) << pack;
        window.reset();
    }
    vl::strings::UnloadLanguagePack();
}

// WHEN a skin gives a button a tool tip of its own THEN the tool tip is the skin's and the name for
// a screen reader still comes from the string table.
TEST_F(BackMainWndTest, SkinToolTipIsKeptBesideTheSpokenName)
{
    const QString ini = home->path("Skin/Skin.ini");
    QByteArray text = velmora::test::readFile(ini);
    text.replace("BTN_SEND,225,212,85,30", "BTN_SEND,225,212,85,30,Call now");
    QFile::remove(ini);
    velmora::test::writeFile(ini, text);
    Open();
    EXPECT_EQ(Button("BTN_SEND")->toolTip(), "Call now");
    EXPECT_EQ(Button("BTN_SEND")->accessibleName(), vl::strings::LoadString(62615));
}

// WHEN there is no skin file THEN the window still works: calls that name elements do nothing.
TEST_F(BackMainWndTest, WithoutSkinNamedElementsAreAbsent)
{
    QDir(home->path("Skin")).removeRecursively();
    Open();
    EXPECT_TRUE(window->Buttons().isEmpty());
    EXPECT_TRUE(window->Texts().isEmpty());
    window->SetPhoneText(QStringLiteral("Waiting..."));
    window->SetRecordControls(18);
    window->OnSkinButtonClicked(QStringLiteral("BTN_PLAY"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window->commands, std::vector<UINT>({319}));
    EXPECT_EQ(window->GetPhoneText(), "Waiting...");
}

// WHEN the status window setting is on THEN the window opens it; and the prefix box's refill
// reaches the window's prefix list.
TEST_F(BackMainWndTest, StatusWindowAndPrefixesAtStart)
{
    theApp.m_fStatusWindow = 1;
    Open();
    EXPECT_TRUE(window->m_statusDlg.IsWindow());
    ASSERT_FALSE(window->m_arrPrefixes.isEmpty());
    EXPECT_EQ(window->m_arrPrefixes.first(), QString());
}

// WHEN another thread sets texts, the message count and caller IDs THEN they reach the window
// in the order called; the phone text can be read back at once.
TEST_F(BackMainWndTest, CallsFromAnotherThreadArriveInOrder)
{
    theApp.m_fStatusWindow = 1;
    Open();
    g_env.m_line.m_chCallerIdType = '1';
    IMainWindow* link = g_env.m_pBackMainWnd.load();
    QString readBack;
    std::thread other([&] {
        link->SetPhoneText(QStringLiteral("Ringing"));
        link->SetModeText(QStringLiteral("Normal"));
        link->SetMessageCount(3);
        link->OnCallerID(QStringLiteral("12181000"), QStringLiteral("0212345678"), QStringLiteral("Kim"));
        link->OnCallerID(QStringLiteral("12181001"), QStringLiteral("0311112222"), QStringLiteral("Lee"));
        link->SetMessageCount(0);
        link->SetPhoneText(QStringLiteral("Waiting..."));
        readBack = link->GetPhoneText();
    });
    other.join();
    EXPECT_EQ(readBack, "Waiting...");
    EXPECT_EQ(g_env.m_callerId.strNumber.get(), "0311112222");
    ASSERT_TRUE(PumpUntil([&] { return Text("TEXT_PHONE") == "Waiting..."; }, 5000));
    EXPECT_EQ(Text("TEXT_MODE"), "Normal");
    EXPECT_EQ(Text("TEXT_MSG"), "0");

    QTreeWidget* list = window->m_statusDlg.GetWindow()->m_list;
    ASSERT_TRUE(PumpUntil([&] { return list->topLevelItemCount() == 2; }, 5000));
    const QString caller = vl::strings::LoadString(61730);
    const QString number = vl::strings::LoadString(61731);
    EXPECT_EQ(list->topLevelItem(0)->text(0), caller);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Type1");
    EXPECT_EQ(list->topLevelItem(0)->text(2), caller + " : Kim  " + number + " : 0212345678");
    EXPECT_EQ(list->topLevelItem(1)->text(2), caller + " : Lee  " + number + " : 0311112222");
}

// WHEN the line is taken THEN any phone text shows as "Hook-Off     ".
TEST_F(BackMainWndTest, PhoneTextWhileLineTaken)
{
    Open();
    g_env.m_line.m_chStatusP = 'P';
    window->SetPhoneText(61529u);
    EXPECT_EQ(Text("TEXT_PHONE"), vl::strings::LoadString(61537));
    g_env.m_line.m_chStatusP = 'p';
    window->SetPhoneText(61529u);
    EXPECT_EQ(Text("TEXT_PHONE"), vl::strings::LoadString(61529));
}

// WHEN a type-1 caller ID comes THEN the number is looked up with digits and parentheses only;
// a named customer gives its id, name and greeting; "[Noname]" rows give id 0 with the first
// row's greeting; a type-2 caller raises no lookup; an empty caller adds no status row.
TEST_F(BackMainWndTest, CallerLookup)
{
    exec("INSERT INTO Customer (Name, Phone, GreetingFile) VALUES (?, ?, ?)", {"  [noname] ", "(02)1234567", "first.wav"});
    exec("INSERT INTO Customer (Name, Phone, GreetingFile) VALUES (?, ?, ?)", {"Park", "(02)1234567", "park.wav"});
    exec("INSERT INTO Customer (Name, Phone, GreetingFile) VALUES (?, ?, ?)", {"[Noname]", "0319998888", "anon.wav"});
    const LONG park = rows("SELECT CustomerID FROM Customer WHERE Name = 'Park'")[0][0].toInt();
    theApp.m_fStatusWindow = 1;
    theApp.m_fCustomerWindow = 1;
    Open();
    QTreeWidget* list = window->m_statusDlg.GetWindow()->m_list;

    EXPECT_EQ(CallerLookupNumber("(02) 123-4567"), "(02)1234567");
    EXPECT_EQ(CallerLookupNumber("+82 2~123,4567#x"), "8221234567");

    g_env.m_line.m_chCallerIdType = '1';
    window->OnCallerID("12181000", "(02) 123-4567", "");
    EXPECT_EQ(g_env.m_call.strNumber.get(), "(02)1234567");
    EXPECT_EQ(g_env.m_call.lCustomerID.load(), park);
    EXPECT_EQ(g_env.m_line.strDialName.get(), "Park");
    EXPECT_EQ(g_env.m_line.strCallerGreeting.get(), "park.wav");

    g_env.m_line.strDialName = QStringLiteral("before");
    window->m_bPopupPending = FALSE;
    window->OnCallerID("12181001", "031-999-8888", "");
    EXPECT_EQ(g_env.m_call.lCustomerID.load(), 0);
    EXPECT_EQ(g_env.m_line.strDialName.get(), "before");
    EXPECT_EQ(g_env.m_line.strCallerGreeting.get(), "anon.wav");

    window->m_bPopupPending = FALSE;
    EXPECT_EQ(window->LookupCaller("0500000000"), 0);
    EXPECT_EQ(g_env.m_call.strNumber.get(), "0500000000");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window->popups, std::vector<LONG>({park, 0, 0}));
    EXPECT_TRUE(window->m_bPopupPending);

    g_env.m_line.m_chCallerIdType = '2';
    g_env.m_call.strNumber = QStringLiteral("kept");
    window->OnCallerID("12181002", "0212345678", "Kim");
    EXPECT_EQ(g_env.m_call.strNumber.get(), "kept");
    window->OnCallerID("12181003", "", "");
    ASSERT_TRUE(PumpUntil([&] { return list->topLevelItemCount() >= 3; }, 5000));
    QTest::qWait(0);
    EXPECT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(2)->text(1), "Type2");
}

// WHEN the customer window setting is off THEN a lookup asks for no pop-up and leaves nothing
// pending.
TEST_F(BackMainWndTest, LookupWithoutPopups)
{
    exec("INSERT INTO Customer (Name, Phone) VALUES (?, ?)", {"Park", "0212345678"});
    Open();
    EXPECT_GT(window->LookupCaller("0212345678"), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(window->popups.empty());
    EXPECT_FALSE(window->m_bPopupPending);
}

// WHEN the message count is set THEN the telephone's lamp follows: off for 0, on otherwise.
TEST_F(BackMainWndTest, MessageCountSwitchesTheLamp)
{
    const QString socket = home->runtimeDir() + "/velmora-phone.sock";
    devtest::InProcessPhone phone(socket);
    ASSERT_TRUE(phone.listening());
    qputenv("VELMORA_PHONE", socket.toUtf8());
    CUsbDevice usb;
    CDeviceReport report{g_env};
    ASSERT_TRUE(usb.Open(&report));
    g_env.m_strProtocolVer = QStringLiteral("3.0");
    Open();
    theApp.m_usb = &usb;
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        int count;
        char letter;
    };
    for (const Case& c : {Case{0, 'n'}, Case{3, 'N'}, Case{10, 'N'}}) {
        phone.model.clearReceived();
        window->SetMessageCount(c.count);
        ASSERT_TRUE(devtest::WaitFor([&] { return !phone.model.receivedFrames().empty(); })) << c.count;
        EXPECT_EQ(phone.model.receivedFrames().front(), Bytes({1, 1, std::uint8_t(c.letter)})) << c.count;
        EXPECT_EQ(Text("TEXT_MSG"), QString::number(c.count));
    }
    theApp.m_usb = nullptr;
    usb.Close();
}

// Timers on the manual clock.
class BackMainWndTimerTest : public BackMainWndTest {
protected:
    vl::ManualClock clock;
    std::unique_ptr<vl::ScopedClock> scoped = std::make_unique<vl::ScopedClock>(clock);
    void TearDown() override
    {
        BackMainWndTest::TearDown();
        scoped.reset();
    }
    // Advances the clock and lets the ticks due by then arrive.
    void Advance(std::uint32_t ms)
    {
        clock.advance(ms);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    bool Active(UINT id) { return window->GetTimerHost()->isActive(id); }
};

// WHEN an outgoing call rings with ring-back interval 0 THEN timer 510 counts it answered once
// more than 1000 ms have passed; without a start tick it does nothing.
TEST_F(BackMainWndTimerTest, OutgoingCallAnswerWait)
{
    Open();
    g_env.m_nRingbackInterval = 0;
    g_env.m_dwOutcallTick = GetTickCount();
    std::thread([] { g_env.m_pBackMainWnd.load()->SetTimer(CBackMainWnd::IDT_OUTCALL_TIMER, 1000); }).join();
    Advance(1000);
    EXPECT_NE(g_env.m_dwOutcallTick.load(), 0u);
    Advance(1000);
    ASSERT_TRUE(PumpUntil([] { return g_env.m_dwOutcallTick == 0; }, 5000));
    EXPECT_TRUE(Active(CBackMainWnd::IDT_OUTCALL_TIMER));   // the call thread kills it
    window->KillTimer(CBackMainWnd::IDT_OUTCALL_TIMER);
    EXPECT_FALSE(Active(CBackMainWnd::IDT_OUTCALL_TIMER));
}

// WHEN a remote-access call runs THEN timer 511 counts its seconds and resets the line past 600;
// with no call (0) it counts nothing.
TEST_F(BackMainWndTimerTest, RemoteAccessLimit)
{
    Open();
    window->SetTimer(CBackMainWnd::IDT_INARS_TIMER, 1000);
    Advance(1000);
    EXPECT_EQ(g_env.m_nArsSeconds.load(), 0);
    g_env.m_nArsSeconds = 599;
    Advance(1000);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(g_env.m_nArsSeconds.load(), 600);
    EXPECT_TRUE(window->commands.empty());
    Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return !window->commands.empty(); }, 5000));
    EXPECT_EQ(g_env.m_nArsSeconds.load(), 601);
    EXPECT_EQ(window->commands, std::vector<UINT>({318}));
}

// WHEN the telephone is unplugged THEN a message says so and timer 509 retries every 2 s while
// opening fails; timer 507 retries each second and shows the failure.
TEST_F(BackMainWndTimerTest, DeviceRemovedAndRetries)
{
    Open();
    std::thread([] { g_env.m_pBackMainWnd.load()->PostWindowMessage(WM_DEVICE_REMOVED, 0, 0); }).join();
    ASSERT_TRUE(PumpUntil([&] { return !messages.isEmpty(); }, 5000));
    EXPECT_EQ(messages, QStringList({vl::strings::LoadString(61751)}));
    EXPECT_TRUE(todaysLog().contains("OnDeviceRemoved Called"));
    EXPECT_TRUE(Active(CBackMainWnd::IDT_DEVCONNECT_RETRY));
    Advance(1999);
    EXPECT_FALSE(todaysLog().contains("IDT_DEVCONNECT_RETRY failed"));
    Advance(1);
    ASSERT_TRUE(PumpUntil([&] { return todaysLog().contains("IDT_DEVCONNECT_RETRY failed"); }, 5000));
    EXPECT_TRUE(Active(CBackMainWnd::IDT_DEVCONNECT_RETRY));

    window->SetTimer(CBackMainWnd::IDT_OPEN_USB, 1000);
    Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return todaysLog().contains("IDT_OPEN_USB failed"); }, 5000));
    EXPECT_TRUE(Active(CBackMainWnd::IDT_OPEN_USB));
}

// WHEN the telephone can be opened again THEN the retry timers stop.
TEST_F(BackMainWndTimerTest, RetriesStopOnceTheTelephoneOpens)
{
    const QString socket = home->runtimeDir() + "/velmora-phone.sock";
    devtest::InProcessPhone phone(socket);
    ASSERT_TRUE(phone.listening());
    qputenv("VELMORA_PHONE", socket.toUtf8());
    CUsbDevice usb;
    Open();
    theApp.m_usb = &usb;
    window->SetTimer(CBackMainWnd::IDT_OPEN_USB, 1000);
    window->SetTimer(CBackMainWnd::IDT_DEVCONNECT_RETRY, 2000);
    Advance(2000);
    ASSERT_TRUE(PumpUntil([&] { return !Active(CBackMainWnd::IDT_OPEN_USB) && !Active(CBackMainWnd::IDT_DEVCONNECT_RETRY); }, 5000));
    theApp.m_usb = nullptr;
    usb.Close();
}

// WHEN a tray-menu item is chosen THEN the command of its id runs; the menu has its positions,
// the listen-mode marks follow the mode and the recording items follow the record controls.
TEST_F(BackMainWndTest, TrayMenuRoutesCommands)
{
    Open();
    struct Item {
        int position, sub;
        const char* text;
        UINT id;
    };
    const Item items[] = {
        {0, -1, "메인윈도우표시", 511},
        {2, 0, "당겨받기", 316},
        {2, 1, "내선돌려주기", 317},
        {2, 2, "초기화", 318},
        {2, 3, "자동응답", 327},
        {3, 0, "재생", 319},
        {3, 1, "정지", 320},
        {3, 2, "녹음", 321},
        {5, -1, "정보검색...", 326},
        {6, -1, "환경설정...", 323},
        {7, -1, "주소록...", 324},
        {8, 0, "혼자듣기", 310},
        {8, 1, "함께듣기", 310},
        {9, -1, "발신내역조회...", 325},
        {10, -1, "보이스메일...", 322},
        {12, -1, "자동전화걸기...", 500},
        {13, -1, "녹음기...", 303},
        {14, -1, "인터넷 폰...", 409},
        {16, -1, "프로그램종료", 305},
    };
    for (int separator : {1, 4, 11, 15})
        EXPECT_TRUE(TrayItem(separator)->isSeparator()) << separator;
    EXPECT_EQ(TrayItem(2)->text(), QString::fromUtf8("전화기능"));
    EXPECT_EQ(TrayItem(3)->text(), QString::fromUtf8("통화녹음"));
    EXPECT_EQ(TrayItem(8)->text(), QString::fromUtf8("듣기모드"));
    std::vector<UINT> expected;
    for (const Item& item : items) {
        QAction* a = TrayItem(item.position, item.sub);
        ASSERT_NE(a, nullptr) << item.text;
        EXPECT_EQ(a->text(), QString::fromUtf8(item.text));
        a->setEnabled(true);
        a->trigger();
        if (item.id != 511 && item.id != 409)
            expected.push_back(item.id);
    }
    EXPECT_EQ(window->commands, expected);

    EXPECT_TRUE(TrayItem(8, 0)->isChecked());
    EXPECT_FALSE(TrayItem(8, 1)->isChecked());
    window->m_bListenAlone = FALSE;
    window->PostWindowMessage(WM_LISTEN_MODE_CHANGED, 0, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(TrayItem(8, 0)->isChecked());
    EXPECT_TRUE(TrayItem(8, 1)->isChecked());

    struct Controls {
        int state;
        bool play, stop, record;
    };
    for (const Controls& c : {Controls{17, false, false, true}, Controls{18, true, false, true},
                              Controls{9, false, true, false}, Controls{15, false, true, false},
                              Controls{3, false, false, false}}) {
        window->SetRecordControls(c.state);
        EXPECT_EQ(TrayItem(3, 0)->isEnabled(), c.play) << c.state;
        EXPECT_EQ(TrayItem(3, 1)->isEnabled(), c.stop) << c.state;
        EXPECT_EQ(TrayItem(3, 2)->isEnabled(), c.record) << c.state;
        EXPECT_EQ(Button("BTN_PLAY")->isEnabled(), c.play) << c.state;
        EXPECT_EQ(Button("BTN_STOP")->isEnabled(), c.stop) << c.state;
        EXPECT_EQ(Button("BTN_RECORD")->isEnabled(), c.record) << c.state;
    }
    // With automatic recording, or nothing taken, the record button stays off; a taken line
    // turns it on outside a recording.
    theApp.m_fAutomatic = 1;
    window->SetRecordControls(18);
    EXPECT_FALSE(window->m_bRecordEnabled);
    theApp.m_fAutomatic = 0;
    g_env.m_line.m_chStatusP = 'p';
    g_env.m_line.m_chStatusS = 's';
    window->SetRecordControls(18);
    EXPECT_FALSE(window->m_bRecordEnabled);
    g_env.m_line.m_chStatusP = 'P';
    window->SetRecordControls(3);
    EXPECT_TRUE(window->m_bRecordEnabled);
}

// WHEN the window is closed or hidden by its exit button THEN it only hides (to the tray) or,
// without a tray, is minimised; the tray's double click shows it again.
TEST_F(BackMainWndTest, CloseHidesAndTrayDoubleClickShows)
{
    Open();
    window->tray = true;
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_NE(window->GetTrayIcon(), nullptr);
    window->OnTrayNotify(CBackMainWnd::IDC_TRAY, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(PumpUntil([&] { return window->isVisible(); }, 5000));

    window->OnSkinButtonClicked(QStringLiteral("BTN_EXIT"));
    EXPECT_FALSE(window->isVisible());
    window->PostCommand(511);
    ASSERT_TRUE(PumpUntil([&] { return window->isVisible(); }, 5000));

    // Escape and Enter neither close the window nor end the program.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->okCalls, 0);

    window->tray = false;   // no notification area: the window must stay reachable
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(window->commands.empty());
}

// WHEN there is no notification area THEN the window's right button offers the tray menu, whose
// items act as from the tray; with one, the right button offers nothing.
TEST_F(BackMainWndTest, WithoutTrayTheWindowOffersTheTrayMenu)
{
    Open();
    auto rightClick = [&] {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), window->mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(window.get(), &click);
    };
    window->tray = true;
    rightClick();
    EXPECT_FALSE(window->GetTrayMenu()->isVisible());

    window->tray = false;
    rightClick();
    ASSERT_TRUE(window->GetTrayMenu()->isVisible());
    TrayItem(6)->trigger();   // "환경설정..."
    window->GetTrayMenu()->hide();
    EXPECT_EQ(window->commands, std::vector<UINT>{323});
}

// WHEN skin buttons are clicked THEN command buttons post their ids, the keypad types into the
// number box, and the record button posts only while recording is allowed.
TEST_F(BackMainWndTest, SkinButtonsPostCommandsAndType)
{
    Open();
    QTest::mouseClick(Button("BTN_HELP"), Qt::LeftButton);
    QTest::mouseClick(Button("BTN_SEND"), Qt::LeftButton);
    QTest::mouseClick(Button("BTN_WEBTEL"), Qt::LeftButton);
    window->m_bRecordEnabled = FALSE;
    window->OnSkinButtonClicked(QStringLiteral("BTN_RECORD"));
    window->m_bRecordEnabled = TRUE;
    window->OnSkinButtonClicked(QStringLiteral("BTN_RECORD"));
    window->OnSkinButtonClicked(QStringLiteral("BTN_UPDATE"));
    window->OnSkinButtonClicked(QStringLiteral("BTN_UNKNOWN"));
    EXPECT_TRUE(window->commands.empty());   // posted, not run yet
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window->commands, std::vector<UINT>({302, 314, 328, 321}));

    for (const char* key : {"BTN_0", "BTN_1", "BTN_9", "BTN_STAR", "BTN_POUND"})
        QTest::mouseClick(Button(key), Qt::LeftButton);
    EXPECT_EQ(window->m_dialCombo.currentText(), "019*#");

    struct Case {
        const char* name;
        UINT id;
    };
    for (const Case& c : {Case{"BTN_MIN", 304}, Case{"BTN_ALONE", 310}, Case{"BTN_TOGETHER", 310}, Case{"BTN_CLR", 315},
                          Case{"BTN_PCK", 316}, Case{"BTN_FWD", 317}, Case{"BTN_INIT", 318}, Case{"BTN_PLAY", 319},
                          Case{"BTN_STOP", 320}, Case{"BTN_VOICEMAIL", 322}, Case{"BTN_SETUP", 323},
                          Case{"BTN_ADDRBOOK", 324}, Case{"BTN_LOG", 325}, Case{"BTN_SEARCH", 326},
                          Case{"BTN_ARS", 327}, Case{"BTN_LHIGH", 306}, Case{"BTN_LLOW", 307},
                          Case{"BTN_RHIGH", 308}, Case{"BTN_RLOW", 309}, Case{"BTN_EXIT", 0}, Case{"BTN_HOOKON", 0}})
        EXPECT_EQ(SkinButtonCommand(c.name), c.id) << c.name;
}

// WHEN the level commands run THEN the levels stay within 0 to 10 and the meters show that many
// segments in their colours over their background.
TEST_F(BackMainWndTest, LevelMeters)
{
    Open();
    const QRect left = window->GetControlRect(1);
    const QRect right = window->GetControlRect(2);
    auto segmentColour = [&](const QImage& image, const QRect& meter, int i) {
        return image.pixelColor(LevelSegmentRect(meter, left, i).center());
    };
    const QColor back(130, 150, 140);
    window->OnCommandRange(main_cmd::kLeftDown);
    EXPECT_EQ(g_env.m_line.nMainVol.load(), 0);
    QImage image = window->grab().toImage();
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(segmentColour(image, left, i), back) << i;

    for (int i = 0; i < 12; ++i)
        window->OnCommandRange(main_cmd::kLeftUp);
    EXPECT_EQ(g_env.m_line.nMainVol.load(), 10);
    for (int i = 0; i < 3; ++i)
        window->OnCommandRange(main_cmd::kRightUp);
    image = window->grab().toImage();
    for (int i = 1; i <= 10; ++i) {
        const COLORREF c = LevelSegmentColor(i);
        EXPECT_EQ(segmentColour(image, left, i), QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int(c >> 16))) << i;
        EXPECT_EQ(segmentColour(image, right, i) == back, i > 3) << i;
    }
    // The one-pixel gap above each segment keeps the background.
    const QRect first = LevelSegmentRect(left, left, 1);
    EXPECT_EQ(image.pixelColor(first.left(), first.bottom() + 1), back);
    EXPECT_EQ(LevelSegmentColor(1), COLORREF(0x26FEE2));
    EXPECT_EQ(LevelSegmentColor(10), COLORREF(0x260CDE));
}

// WHEN the tooltip of a child is asked for THEN the number box gives its text (at most 255
// characters), another control its id's string, a child without id nothing.
TEST_F(BackMainWndTest, ToolTipTexts)
{
    Open();
    QString text;
    window->m_dialCombo.SetLimitText(400);
    window->m_dialCombo.setEditText(QString(300, u'7'));
    EXPECT_TRUE(window->GetToolTipText(&window->m_dialCombo, &text));
    EXPECT_EQ(text, QString(255, u'7'));
    EXPECT_TRUE(window->GetToolTipText(&window->m_prefixCombo, &text));
    EXPECT_EQ(text, vl::strings::LoadString(1000));
    EXPECT_FALSE(window->GetToolTipText(&window->m_scope, &text));

    window->ShowNotice(61741);
    EXPECT_EQ(window->toolTip(), vl::strings::LoadString(61741));
}

// WHEN a notice is asked for (by another thread) THEN the hint balloon shows that string.
TEST_F(BackMainWndTest, ShowNoticeMessage)
{
    Open();
    std::thread([] { g_env.m_pBackMainWnd.load()->PostWindowMessage(WM_SHOW_NOTICE, 61741, 0); }).join();
    ASSERT_TRUE(PumpUntil([] { return g_hint.IsWindow() && g_hint.GetWindow() && g_hint.GetWindow()->isVisible(); }, 5000));
    EXPECT_EQ(g_hint.GetText(), vl::strings::LoadString(61741));
}

// WHEN a command is sent from another thread THEN it has run when the call returns.
TEST_F(BackMainWndTest, SendCommandWaitsForTheWindow)
{
    Open();
    std::atomic<bool> returned{false};
    std::thread other([&] {
        g_env.m_pBackMainWnd.load()->SendCommand(312);
        returned = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return returned.load(); }, 5000));
    other.join();
    EXPECT_EQ(window->commands, std::vector<UINT>({312}));
}

// WHEN shutdown has begun THEN a send from another thread no longer waits for the window (the UI
// thread may be waiting for that thread) and is dropped; a window message sent before gives its result.
TEST_F(BackMainWndTest, SendsEndAtShutdown)
{
    Open();
    std::atomic<LRESULT> startup{0};
    std::thread sender([&] { startup = window->SendWindowMessage(WM_STARTUP_DONE, 1, 0); });
    ASSERT_TRUE(PumpUntil([&] { return startup.load() == 1; }, 5000));
    sender.join();

    window->EndSends();
    std::thread([] { g_env.m_pBackMainWnd.load()->SendCommand(312); }).join();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(window->commands.empty());
}

TEST(HookFlash, LettersPerStartedHundredMs)
{
    struct Case {
        int ms;
        const char* letters;
    };
    for (const Case& c : {Case{0, ""}, Case{1, "f"}, Case{100, "f"}, Case{101, "ff"}, Case{500, "fffff"}})
        EXPECT_EQ(HookFlashLetters(c.ms), QByteArray(c.letters)) << c.ms;
    EXPECT_EQ(KeypadCharacter("BTN_7"), '7');
    EXPECT_EQ(KeypadCharacter("BTN_STAR"), '*');
    EXPECT_EQ(KeypadCharacter("BTN_POUND"), '#');
    EXPECT_EQ(KeypadCharacter("BTN_10"), 0);
    EXPECT_EQ(KeypadCharacter("BTN_SEND"), 0);
}

}   // namespace

namespace {

// WHEN the hook-off button is pressed and released while the line is taken THEN a quick click
// flashes the hook ("f" per started 100 ms of the flash time) and a slow one, or any click with
// flash time 0, hangs up; a click on the hook-on button takes the line.
TEST_F(BackMainWndTimerTest, HookButtons)
{
    const QString socket = home->runtimeDir() + "/velmora-phone.sock";
    devtest::InProcessPhone phone(socket);
    ASSERT_TRUE(phone.listening());
    qputenv("VELMORA_PHONE", socket.toUtf8());
    CUsbDevice usb;
    CDeviceReport report{g_env};
    ASSERT_TRUE(usb.Open(&report));
    Open();
    theApp.m_usb = &usb;
    using Bytes = std::vector<std::uint8_t>;
    // The letters the telephone got since the last call; the link's own state queries left out.
    auto lettersAfterMarker = [&] {
        const BYTE marker = 'M';
        usb.SendData(&marker, 1, DEVCMD_LETTER);
        EXPECT_TRUE(devtest::WaitFor([&] {
            auto f = phone.model.receivedFrames();
            return !f.empty() && f.back() == Bytes{1, 1, 'M'};
        }));
        QByteArray letters;
        for (const Bytes& f : phone.model.receivedFrames())
            if (f.size() == 3 && f[0] == 1 && f[2] != '?')
                letters += char(f[2]);
        phone.model.clearReceived();
        letters.chop(1);
        return letters;
    };
    // The telephone's line taken (or not) before a click, as the window's P letter says.
    auto lineTaken = [&](bool taken) {
        const char letter = taken ? 'P' : 'p';
        usb.SendCommand(letter, DEVCMD_LETTER);
        lettersAfterMarker();
        // The telephone's own report of it comes first, so that none overtakes the test's letter.
        if (g_env.m_line.m_chStatusP != letter) {
            EXPECT_TRUE(devtest::WaitFor([&] { return g_env.m_line.m_chStatusP == letter; }));
        }
        g_env.m_line.m_chStatusP = letter;
    };
    lettersAfterMarker();

    struct Case {
        int flashMs;
        std::uint32_t heldMs;
        const char* letters;
    };
    for (const Case& c : {Case{500, 0, "fffff"}, Case{500, 899, "fffff"}, Case{500, 900, "p"}, Case{0, 0, "p"}}) {
        g_env.m_tel.fHoofreshtime = c.flashMs;
        lineTaken(true);
        window->OnSkinButtonDown(QStringLiteral("BTN_HOOKOFF"));
        clock.advance(c.heldMs);
        window->OnSkinButtonClicked(QStringLiteral("BTN_HOOKOFF"));
        EXPECT_EQ(lettersAfterMarker(), QByteArray(c.letters)) << c.flashMs << " " << c.heldMs;
    }

    // Not pressed while the line was taken: the click takes the line.
    lineTaken(false);
    window->OnSkinButtonDown(QStringLiteral("BTN_HOOKOFF"));
    window->OnSkinButtonClicked(QStringLiteral("BTN_HOOKON"));
    EXPECT_EQ(lettersAfterMarker(), QByteArray("P"));
    EXPECT_TRUE(Button("BTN_HOOKON")->isVisible());
    // Taken meanwhile (the handset): the hook-off button comes to the front.
    lineTaken(false);
    g_env.m_line.m_chStatusP = 'P';
    window->OnSkinButtonClicked(QStringLiteral("BTN_HOOKON"));
    EXPECT_EQ(lettersAfterMarker(), QByteArray("P"));
    EXPECT_TRUE(Button("BTN_HOOKOFF")->isVisible());
    EXPECT_FALSE(Button("BTN_HOOKON")->isVisible());
    // A slow click after the line was released elsewhere: the hang-up finds the line free, and
    // with the P letter now 'p' the hook-on button is back.
    lineTaken(false);
    g_env.m_line.m_chStatusP = 'P';
    window->OnSkinButtonDown(QStringLiteral("BTN_HOOKOFF"));
    clock.advance(5000);
    window->OnSkinButtonClicked(QStringLiteral("BTN_HOOKOFF"));
    EXPECT_EQ(lettersAfterMarker(), QByteArray());
    EXPECT_FALSE(Button("BTN_HOOKOFF")->isVisible());
    EXPECT_TRUE(Button("BTN_HOOKON")->isVisible());
    theApp.m_usb = nullptr;
    usb.Close();
}

}   // namespace
