// The main window's side of a ringing telephone and of the telephone's removal, over the
// simulated telephone and the program's report interpreter.
#include "CallWindowFixture.h"
#include "callproc/CallThreadHost.h"
#include "core/ThreadMessages.h"
#include "device/DeviceMessages.h"
#include "platform/msg/MessageThread.h"
#include "platform/strings/StringTable.h"

#include <QTreeWidget>

using namespace callwnd;

namespace {

class CallDisplayTest : public CallWindowTest {
protected:
    void SetUp() override
    {
        CallWindowTest::SetUp();
        socket = home->runtimeDir() + "/velmora-phone.sock";
        phone = std::make_unique<devtest::InProcessPhone>(socket);
        ASSERT_TRUE(phone->listening());
        qputenv("VELMORA_PHONE", socket.toUtf8());
        g_env.m_strProtocolVer = QStringLiteral("3.0");
        g_deviceReport.ClearCallerId();
    }
    void TearDown() override
    {
        theApp.m_usb = nullptr;
        usb.Close();
        CallWindowTest::TearDown();
        phone.reset();
    }
    void Connect()
    {
        ASSERT_TRUE(usb.Open(&g_deviceReport));
        theApp.m_usb = &usb;
    }

    QString socket;
    std::unique_ptr<devtest::InProcessPhone> phone;
    CUsbDevice usb;
};

// WHEN a call rings and its caller ID arrives THEN the call counts as incoming, the caller gets a
// status row, is looked up by the number and the customer pop-up is asked for with the customer
// of the address book; the second ring shows the caller once more.
TEST_F(CallDisplayTest, IncomingCallerLookedUpAndShown)
{
    exec("INSERT INTO Customer (Name, Phone, GreetingFile) VALUES (?, ?, ?)", {"Hong", "0212345678", "hong.wav"});
    const LONG hong = rows("SELECT CustomerID FROM Customer WHERE Name = 'Hong'")[0][0].toInt();
    theApp.m_fStatusWindow = 1;
    theApp.m_fCustomerWindow = 1;
    Open();
    Connect();
    QTreeWidget* list = window->m_statusDlg.GetWindow()->m_list;
    const int before = list->topLevelItemCount();

    phone->model.sendCommandReport("R");
    ASSERT_TRUE(PumpUntil([] { return g_env.m_call.bIncoming == 1; }, 10000));
    EXPECT_EQ(g_env.m_call.bLogIncoming.load(), 1);
    EXPECT_TRUE(window->popups.empty());

    phonesim::CallerId id;
    id.number = "02-1234-5678";
    id.name = "HONG";
    id.dateTime = "12181530";
    phone->model.sendCallerIdFsk(id);
    ASSERT_TRUE(PumpUntil([&] { return window->popups.size() == 1; }, 10000));
    EXPECT_EQ(window->popups, std::vector<LONG>({hong}));
    EXPECT_EQ(g_env.m_callerId.strNumber.get(), "02-1234-5678");
    EXPECT_EQ(g_env.m_call.strNumber.get(), "0212345678");
    EXPECT_EQ(g_env.m_call.lCustomerID.load(), hong);
    EXPECT_EQ(g_env.m_line.strDialName.get(), "Hong");
    EXPECT_EQ(g_env.m_line.strCallerGreeting.get(), "hong.wav");
    ASSERT_TRUE(PumpUntil([&] { return list->topLevelItemCount() == before + 1; }, 5000));
    QTreeWidgetItem* row = list->topLevelItem(list->topLevelItemCount() - 1);
    EXPECT_EQ(row->text(1), vl::strings::LoadString(61732));
    EXPECT_TRUE(row->text(2).contains("HONG")) << row->text(2).toStdString();

    phone->model.sendCommandReport("r");
    phone->model.sendCommandReport("R");
    ASSERT_TRUE(PumpUntil([&] { return list->topLevelItemCount() == before + 2; }, 10000));
    EXPECT_EQ(g_env.m_line.nRingCount.load(), 2);
    EXPECT_EQ(g_env.m_callerId.strName.get(), "HONG");
}

// WHEN the first ring of a call arrives THEN the previous call's caller ID is forgotten (kept for
// language 22, whose telephones send it before the ring).
TEST_F(CallDisplayTest, FirstRingForgetsThePreviousCaller)
{
    Open();
    for (int language : {18, 22}) {
        theApp.m_nLanguage = language;
        g_env.m_callerId.strNumber = QStringLiteral("0311112222");
        g_env.m_line.nRingCount = 1;
        window->OnCommandRange(main_cmd::kRing);
        EXPECT_EQ(g_env.m_callerId.strNumber.get().isEmpty(), language != 22) << language;
    }
}

// On the manual clock.
class DeviceEventsTest : public CallDisplayTest {
protected:
    void TearDown() override
    {
        CallDisplayTest::TearDown();
        scoped.reset();
    }
    vl::ManualClock clock;
    std::unique_ptr<vl::ScopedClock> scoped = std::make_unique<vl::ScopedClock>(clock);
};

// WHEN the telephone is pulled out THEN the user is told and the window retries opening it every
// 2 s; once it is plugged in again the retries stop.
TEST_F(DeviceEventsTest, DeviceRemovedAndPluggedInAgain)
{
    Open();
    Connect();
    phone->model.unplug();
    ASSERT_TRUE(PumpUntil([&] { return !messages.isEmpty(); }, 10000));
    EXPECT_EQ(messages, QStringList({vl::strings::LoadString(61751)}));
    EXPECT_TRUE(todaysLog().contains("OnDeviceRemoved Called"));
    vl::TimerHost* timers = window->GetTimerHost();
    EXPECT_TRUE(timers->isActive(CBackMainWnd::IDT_DEVCONNECT_RETRY));
    clock.advance(2000);
    ASSERT_TRUE(PumpUntil([&] { return todaysLog().contains("IDT_DEVCONNECT_RETRY failed"); }, 10000));
    EXPECT_TRUE(timers->isActive(CBackMainWnd::IDT_DEVCONNECT_RETRY));

    phone->model.plug();
    clock.advance(2000);
    ASSERT_TRUE(PumpUntil([&] { return !timers->isActive(CBackMainWnd::IDT_DEVCONNECT_RETRY); }, 10000));
}

// WHEN the telephone is unplugged and another model is plugged in, whose line is taken THEN once
// it is open again its version, protocol and line state are taken over: the window shows the line
// taken.
TEST_F(DeviceEventsTest, TelephonePluggedInAgainIsTakenOver)
{
    theApp.m_fAutomatic = 0;
    Open();
    Connect();
    usb.SendCommand('?', DEVCMD_LETTER);
    ASSERT_TRUE(PumpUntil([&] { return g_env.m_line.m_chStatusP == 'p' && g_env.m_strProtocolVer.get() == "3.0"; }, 10000));
    EXPECT_FALSE(window->m_bHookOff);

    phone->model.unplug();
    ASSERT_TRUE(PumpUntil([&] { return !messages.isEmpty(); }, 10000));
    phone->model.setModel("VLMR0503");
    phone->model.setStatus('P');
    phone->model.setStatus('I');
    phone->model.plug();
    clock.advance(2000);
    ASSERT_TRUE(PumpUntil([&] { return g_env.m_line.m_chStatusP == 'P'; }, 10000));
    EXPECT_EQ(usb.GetVersion(), "VLMR0503");
    EXPECT_EQ(g_env.m_strProtocolVer.get(), "2.0");
    ASSERT_TRUE(PumpUntil([&] { return window->m_bHookOff == TRUE; }, 10000)) << "the taken line is shown";
    EXPECT_EQ(g_env.m_line.m_chStatusI.load(), 'I');
}

// WHEN the answering machine has taken an unanswered call and the user takes it over (the line or
// handset taken: TM_CALL_STOP) THEN the call is the user's: 700 s later the main window's
// remote-access limit has not reset the line, nothing released it and no prompt came back.
TEST_F(DeviceEventsTest, CallTakenOverFromTheAnsweringMachineIsKept)
{
    theApp.m_strSysMentPath = QStringLiteral(VELMORA_BUILD_HOME "/SysMent");
    theApp.m_strVoiceMailPath = home->path("VoiceMail");
    g_env.m_ars.bUseArs = 1;
    g_env.m_ars.nRingCount = 2;
    g_env.m_ars.nGreetingFile = 0;
    g_env.m_ars.strGreetingFile[0] = QStringLiteral(VELMORA_BUILD_HOME "/GreetingWave/Greeting_1.wav");
    g_env.m_tel.fSoundNotify = 0;
    Open();
    Connect();
    CCallThreadHost host{g_env, g_deviceReport};
    theApp.m_nCallThreadId = host.Start(&usb);
    ASSERT_NE(theApp.m_nCallThreadId.load(), 0u);
    usb.SendCommand('?', DEVCMD_LETTER);
    ASSERT_TRUE(PumpUntil([&] { return g_env.m_line.m_chStatusP == 'p'; }, 10000));
    // The call thread has ended the call processing that the first report asked for.
    vl::PostThreadMessage(theApp.m_nCallThreadId, TM_STATUS_CONNECTED, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return window->GetPhoneText() == vl::strings::LoadString(61530); }, 10000));

    // Each report is taken in before the clock moves on: the rings are counted by their times.
    for (int ring = 1; ring <= 2; ++ring) {
        phone->model.sendCommandReport("R");
        ASSERT_TRUE(PumpUntil([&] { return g_env.m_line.nRingCount == ring; }, 10000)) << ring;
        clock.advance(1000);
        phone->model.sendCommandReport("r");
        ASSERT_TRUE(PumpUntil([&] { return g_env.m_line.m_chStatusR == 'r'; }, 10000)) << ring;
        clock.advance(1000);
    }
    // The greeting, then the menu's wait for a key.
    vl::TimerHost* timers = window->GetTimerHost();
    ASSERT_TRUE(PumpUntil([&] { return g_env.m_line.nSubState == 3002 && phone->model.status('P') == 'P'; }, 20000))
        << g_env.m_line.nSubState.load();
    EXPECT_TRUE(timers->isActive(CBackMainWnd::IDT_INARS_TIMER));

    phone->model.clearReceived();
    vl::PostThreadMessage(theApp.m_nCallThreadId, TM_CALL_STOP, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return g_env.m_line.nSubState == 3038; }, 10000));
    for (int second = 0; second < 700; ++second) {
        clock.advance(1000);
        QCoreApplication::processEvents();
    }
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(phone->model.receivedLetters().find('p'), std::string::npos) << phone->model.receivedLetters();
    EXPECT_EQ(phone->model.status('P'), 'P') << "the user's call is held";
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_STOPPED);
    EXPECT_FALSE(timers->isActive(CBackMainWnd::IDT_INARS_TIMER));
    EXPECT_EQ(g_env.m_nArsSeconds.load(), 0);
    host.Stop();
    theApp.m_nCallThreadId = 0;
    g_env.m_ars.bUseArs = 0;
}

// WHEN a call with a named caller rings three times unanswered and, a while later, a call whose
// caller ID has no name rings THEN the second call starts with no caller: it is shown, recorded
// and logged without the first caller's name, on its first ring and on the next.
TEST_F(DeviceEventsTest, NextCallShowsNoPreviousCallerName)
{
    Open();
    Connect();
    auto ring = [&](int count) {
        phone->model.sendCommandReport("R");
        ASSERT_TRUE(PumpUntil([&] { return g_env.m_line.nRingCount == count; }, 10000)) << count;
        phone->model.sendCommandReport("r");
        ASSERT_TRUE(PumpUntil([&] { return g_env.m_line.m_chStatusR == 'r'; }, 10000));
    };
    auto callerId = [&](const char* number, const char* name) {
        phonesim::CallerId id;
        id.number = number;
        id.name = name;
        id.dateTime = "12181530";
        phone->model.sendCallerIdFsk(id);
        ASSERT_TRUE(PumpUntil([&] { return g_env.m_callerId.strNumber.get() == QLatin1String(number); }, 10000));
    };

    ring(1);
    callerId("0212345678", "HONG");
    EXPECT_EQ(g_env.m_call.strName.get(), "HONG");
    clock.advance(3000);
    ring(2);
    clock.advance(3000);
    ring(3);

    clock.advance(20000);
    ring(1);
    callerId("0311112222", "");
    EXPECT_EQ(g_env.m_callerId.strName.get(), "");
    EXPECT_EQ(g_env.m_call.strName.get(), "");
    EXPECT_EQ(g_deviceReport.m_strName.get(), "");
    clock.advance(3000);
    ring(2);
    EXPECT_EQ(g_env.m_callerId.strNumber.get(), "0311112222");
    EXPECT_EQ(g_env.m_callerId.strName.get(), "");
}

}   // namespace
