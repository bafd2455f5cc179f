// The program's main window: the commands that open the address book, the information search,
// the voice messages and the settings, the applying of the settings, the links made at start-up
// and the exit that ends the event loop.
#include "ProgramFixture.h"
#include "controls/HintBalloon.h"
#include "messaging/ComposeSupport.h"
#include "messaging/VoiceMessageDlg.h"
#include "search/MainFrame.h"
#include "settings/SettingsSheet.h"
#include "addrbook/RecipientsDlg.h"
#include "platform/strings/StringTable.h"
#include "core/DialRequest.h"
#include "mainwnd/CustomerInfoDlg.h"
#include "platform/ipc/Ipc.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <atomic>
#include <thread>

using velmora::test::PumpUntil;

namespace {

// The window with its modal steps answered: the settings sheet "closes" with the page values
// that `edit` sets, and the voice-message dialog is only counted.
class TestProgramWnd : public CProgramMainWnd {
public:
    std::function<void(CSettingsSheet&)> edit;
    int sheetResult = IDCANCEL;
    int sheets = 0;
    int voiceDialogs = 0;
    bool allowed = true;
    int answer = IDYES;

    using CBackMainWnd::OnCommandRange;

protected:
    bool MayOpenSettings() override { return allowed; }
    int RunSettingsSheet(CSettingsSheet& sheet) override
    {
        ++sheets;
        if (edit)
            edit(sheet);
        return sheetResult;
    }
    int RunVoiceMessageDialog(CVoiceMessageDlg&) override
    {
        ++voiceDialogs;
        // A second request while it runs only brings it forward.
        OnCommandRange(main_cmd::kVoiceMessages);
        return IDCANCEL;
    }
    int AskExit() override { return answer; }
    void Pause(DWORD) override {}
};

using ProgramMainWndTest = ProgramWindowTest<TestProgramWnd>;

// WHEN the settings sheet closes with OK THEN the general and recording pages' values reach the
// program's holders and the profile, a partial recording forces the call-recording window on,
// the day folder of the new recording folder is made and the status window follows its setting.
TEST_F(ProgramMainWndTest, SettingsAppliedAfterOk)
{
    theApp.m_nLanguage = 22;
    ASSERT_NO_FATAL_FAILURE(Open());
    const QString wave = home->path("NewWave");
    QDir().mkpath(wave);
    window->sheetResult = IDOK;
    window->edit = [&](CSettingsSheet& sheet) {
        CSettings1& g = sheet.m_page1;
        g.m_fAutomatic = 0;
        g.m_fRecWindow = 0;
        g.m_nPartialRec = 1;
        g.m_fStatusWindow = 1;
        g.m_fCustomerWindow = 1;
        g.m_fIButton = 1;
        g.m_nAutoUpdate = 0;
        g.m_fAutomaticRun = 0;
        g.m_strBrowser = QStringLiteral("firefox");
        g.m_strSite = QStringLiteral(" www.example .com ");
        g.m_strAdminPassword = QStringLiteral("s3cret");
        CSettings2& r = sheet.m_page2;
        r.m_nCodec = 0;
        r.m_fUseBkCompression = 0;
        r.m_strWavePath = wave;
        r.m_strVoiceMailPath = home->path("Voice");
        r.m_fRemoveWave = 0;
        r.m_fUseRecorder = 1;
        r.m_strPlayerPath = QStringLiteral("/usr/bin/player");
        r.m_nAutoDeleteMonth = 3;
        r.m_nRecSec = 9;
        r.m_fAutoRemove = 1;
    };
    window->OnCommandRange(main_cmd::kSettings);
    EXPECT_EQ(window->sheets, 1);
    EXPECT_EQ(theApp.m_fAutomatic.load(), 0);
    EXPECT_EQ(theApp.m_fRecWindow.load(), 1);   // forced by the partial recording
    EXPECT_EQ(theApp.m_nPartialRec.load(), 1);
    EXPECT_EQ(theApp.m_fCustomerWindow.load(), 1);
    EXPECT_EQ(theApp.m_fIButton.load(), 1);
    EXPECT_EQ(theApp.m_strBrowser.get(), "firefox");
    EXPECT_EQ(theApp.m_strSite.get(), "www.example.com");
    EXPECT_EQ(g_env.m_strAdminPassword.get(), "s3cret");
    EXPECT_EQ(theApp.m_strWavePath.get(), wave);
    EXPECT_EQ(theApp.m_strTodayWavePath.get(), wave + "/20261218");
    EXPECT_TRUE(QDir(wave + "/20261218").exists());
    EXPECT_EQ(theApp.m_strPlayerPath.get(), "/usr/bin/player");
    EXPECT_EQ(theApp.m_nAutoDeleteMonth.load(), 3);
    EXPECT_EQ(theApp.m_nRecSec.load(), 9);
    EXPECT_EQ(theApp.m_fAutoRemove.load(), 1);
    EXPECT_EQ(vl::Profile::user().GetProfileInt("Recording", "fAutomatic", -1), 0);
    EXPECT_EQ(vl::Profile::user().GetProfileInt("Wave", "nRecSec", -1), 9);
    EXPECT_TRUE(window->m_statusDlg.IsWindow());
    // Idle with a recording; nothing taken, so record stays off.
    EXPECT_TRUE(window->m_bPlayEnabled);
    EXPECT_FALSE(window->m_bRecordEnabled);
    EXPECT_TRUE(window->isEnabled());

    // Switched off again: the status window goes.
    window->edit = [&](CSettingsSheet& sheet) {
        sheet.m_page1.m_fStatusWindow = 0;
        sheet.m_page2.m_strWavePath = wave;
    };
    window->OnCommandRange(main_cmd::kSettings);
    EXPECT_FALSE(window->m_statusDlg.IsWindow());
}

// WHEN the sheet is cancelled, refused by the password or asked for while playing THEN nothing
// changes; after a sheet the update button follows the model setting again.
TEST_F(ProgramMainWndTest, SettingsCancelledRefusedOrBusy)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    theApp.m_nRecSec = 5;
    window->edit = [](CSettingsSheet& sheet) { sheet.m_page2.m_nRecSec = 30; };
    theApp.m_nModel = 1;   // SW_SHOWNORMAL
    window->OnCommandRange(main_cmd::kSettings);
    EXPECT_EQ(window->sheets, 1);
    EXPECT_EQ(theApp.m_nRecSec.load(), 5);
    EXPECT_TRUE(window->FindButton("BTN_UPDATE")->isVisible());

    window->allowed = false;
    window->OnCommandRange(main_cmd::kSettings);
    EXPECT_EQ(window->sheets, 1);

    window->allowed = true;
    window->m_bPlaying = TRUE;
    window->OnCommandRange(main_cmd::kSettings);
    window->OnCommandRange(main_cmd::kVoiceMessages);
    EXPECT_EQ(window->sheets, 1);
    EXPECT_EQ(window->voiceDialogs, 0);
    EXPECT_EQ(window->toolTip(), vl::strings::LoadString(61508));
    EXPECT_FALSE(window->toolTip().isEmpty());
    window->m_bPlaying = FALSE;
}

// WHEN the voice messages are asked for THEN one dialog runs, and asking again while it runs
// opens no second one.
TEST_F(ProgramMainWndTest, VoiceMessagesRunOneDialog)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kVoiceMessages);
    EXPECT_EQ(window->voiceDialogs, 1);
    EXPECT_EQ(window->m_pVoiceMessageDlg, nullptr);
}

// WHEN the address book and the search are asked for THEN each opens one window, shown again
// when asked once more; the search window goes with the main window.
TEST_F(ProgramMainWndTest, AddressBookAndSearchOpen)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kAddressBook);
    ASSERT_TRUE(window->m_addressBook.IsWindowOpen());
    EXPECT_TRUE(window->m_addressBook.isVisible());
    window->OnCommandRange(main_cmd::kSearch);
    search::CMainFrame* frame = theApp.m_pSearchFrame.load();
    ASSERT_NE(frame, nullptr);
    window->OnCommandRange(main_cmd::kSearch);
    EXPECT_EQ(theApp.m_pSearchFrame.load(), frame);
    window.reset();
    EXPECT_EQ(theApp.m_pSearchFrame.load(), nullptr);
}

// WHEN the program's links are made THEN the message dialogs get the address book's boxes and
// the main window's prefixes.
TEST_F(ProgramMainWndTest, LinksMadeAtStartUp)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    InstallProgramLinks();
    window->m_arrPrefixes = {QString(), QStringLiteral("9,")};
    EXPECT_EQ(OutsideLinePrefixes(), window->m_arrPrefixes);
    QWidget parent;
    std::unique_ptr<IRecipientBox> box = MakeRecipientBox(&parent, kBoxTo);
    ASSERT_NE(qobject_cast<CAddressCombo*>(box->Widget()), nullptr);
    box->AddEntry(QStringLiteral("Sales"), QStringLiteral("a@x.kr;b@x.kr"), 'G');
    box->AddEntry(QStringLiteral("c@x.kr"), QString(), '?');
    const QList<RecipientEntry> entries = box->Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (RecipientEntry{"Sales", "a@x.kr;b@x.kr", 'G'}));
    EXPECT_EQ(entries[1].value, "c@x.kr");
    box->RemoveAll();
    EXPECT_TRUE(box->Entries().isEmpty());
}

// WHEN exit is confirmed THEN the running event loop ends and the window is destroyed.
TEST_F(ProgramMainWndTest, ExitEndsTheEventLoop)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TestProgramWnd* w = window.release();
    QPointer<TestProgramWnd> alive(w);
    QEventLoop loop;
    bool timedOut = false;
    QTimer::singleShot(60000, &loop, [&] {
        timedOut = true;
        loop.exit(1);
    });
    w->PostCommand(main_cmd::kExit);
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_FALSE(timedOut);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(g_env.m_pBackMainWnd.load(), nullptr);
    // The ended loop leaves every later loop of this process ending at once (modal dialogs
    // included) until the application's own loop has run: run it once for the tests after this.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

}   // namespace

// WHEN another program of the user sends a dial request to the window titled "Velmora Desk."
// THEN the number reaches the number box; WHEN the caller display asks for a pop-up THEN a
// customer pop-up opens.
TEST_F(ProgramMainWndTest, DialRequestsArriveAndPopUpsOpen)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const HWND target = vl::ipc::FindWindow(QStringLiteral("Velmora Desk."));
    ASSERT_NE(target, HWND(0));
    std::atomic<bool> sent{false}, ok{false};
    std::thread sender([&] {
        bool delivered = false;
        vl::ipc::SendCopyData(target, 0, MakeDialRequestRecord(DIALREQ_DIAL, QStringLiteral("02 555 0101"), QStringLiteral("홍길동")),
                              20000, &delivered);
        ok = delivered;
        sent = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return sent.load(); }, 20000));
    sender.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(PumpUntil([&] { return window->m_dialCombo.currentText().contains(QStringLiteral("555")); }, 5000))
        << window->m_dialCombo.currentText().toStdString();

    g_env.m_call.strName = QStringLiteral("김철수");
    g_env.m_call.strNumber = QStringLiteral("0311234567");
    window->PostWindowMessage(WM_SHOW_CALLER_POPUP, 0, 0);
    EXPECT_TRUE(PumpUntil([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CCustomerInfoDlg*>(w) && w->isVisible())
                return true;
        return false;
    },
                          5000));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* popup = qobject_cast<CCustomerInfoDlg*>(w))
            delete popup;
}
