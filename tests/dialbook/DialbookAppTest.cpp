#include "DialbookFixture.h"
#include "dialbook/CallListView.h"
#include "dialbook/DialbookIds.h"
#include "dialbook/LogBars.h"
#include "platform/ipc/Ipc.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QTimeEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

using namespace dialbook;

namespace {

const QString kKoreanOutgoing = "벨모라 데스크 통화내역 - 발신내역";
const QString kKoreanIncoming = "벨모라 데스크 통화내역 - 수신내역";

}   // namespace

// WHEN the command line is read as the main program's window handle THEN a decimal number after
// blanks counts, anything else is 0.
TEST(DialbookCommandLine, HandleIsTheLeadingDecimalNumber)
{
    const struct {
        const char* line;
        HWND handle;
    } cases[] = {
        {"", 0},
        {"12345", 12345},
        {"  77", 77},
        {"4294967295", 4294967295u},
        {"281474976710656", 281474976710656ull},   // handles are 64-bit here
        {"42 extra", 42},
        {"42abc", 42},
        {"abc", 0},
        {"-5", 0},
        {"99999999999999999999999", 0},   // too large for any handle
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDialbookApp::ParseWindowHandle(c.line), c.handle) << c.line;
}

// WHEN the viewer starts with a handle THEN it keeps it; with 0 or none THEN it takes the window
// titled "Velmora Desk." (0 when the main program is not running).
TEST_F(DialbookTest, MainProgramWindowFromTheCommandLineOrByTitle)
{
    ASSERT_NE(startViewer("4242"), nullptr);
    EXPECT_EQ(viewer->m_hMainWnd, 4242u);
    viewer.reset();

    ASSERT_NE(startViewer(""), nullptr);
    EXPECT_EQ(viewer->m_hMainWnd, 0u);
    viewer.reset();

    vl::ipc::IpcWindow mainWindow("Velmora Desk.");
    ASSERT_TRUE(mainWindow.open());
    ASSERT_NE(startViewer("0"), nullptr);
    EXPECT_EQ(viewer->m_hMainWnd, mainWindow.handle());
    EXPECT_EQ(viewer->m_strRegistryKey, "DRAV\\Velmora Desk");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// WHEN the viewer has no keys of its own THEN the frame stands at 100,100, 300 high and at least
// 400 wide, as wide as its search bar needs; WHEN it ends THEN its place and size go to
// HKCU\...\Velmora Desk\Dialbook\UI and are used next time.
TEST_F(DialbookTest, FramePlaceAndSizeKeptInTheViewersOwnKeys)
{
    CMainFrame* frame = startViewer();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(100, 100));
    EXPECT_EQ(frame->height(), 300);
    EXPECT_GE(frame->width(), 400);

    frame->setGeometry(150, 120, 640, 480);
    viewer->ExitInstance();
    vl::Profile& profile = vl::Profile::user();
    EXPECT_EQ(profile.GetProfileInt("Dialbook/UI", "nDialbookXPos", -1), 150);
    EXPECT_EQ(profile.GetProfileInt("Dialbook/UI", "nDialbookYPos", -1), 120);
    EXPECT_EQ(profile.GetProfileInt("Dialbook/UI", "nDialbookXSize", -1), 640);
    EXPECT_EQ(profile.GetProfileInt("Dialbook/UI", "nDialbookYSize", -1), 480);
    // The main program's own sections are not the viewer's.
    EXPECT_FALSE(profile.HasValue("UI", "nDialbookXPos"));
    viewer.reset();

    frame = startViewer();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), QRect(150, 120, 640, 480));
}

// WHEN the main program's Language is missing, another code, English or Portuguese THEN the
// viewer's titles, menus and bars are in that language; a pack that cannot be loaded shows
// "LoadLibrary Error!!" and leaves the Korean texts.
TEST_F(DialbookTest, LanguageOfTheMainProgramGivesTitlesMenusAndBars)
{
    const struct {
        int language;   // < 0: no value
        bool packs;
        QString outgoing, incoming, searchMenu, popupSearch, outgoingRadio;
        bool loadError;
    } cases[] = {
        {-1, true, kKoreanOutgoing, kKoreanIncoming, "검색(&R)...\tCtrl+R", "검색", "송신", false},
        {18, true, kKoreanOutgoing, kKoreanIncoming, "검색(&R)...\tCtrl+R", "검색", "송신", false},
        {9, true, "Velmora Desk Call History - Outgoing Calls", "Velmora Desk Call History - Incoming Calls",
         "&Search...\tCtrl+R", "Search", "Outgoing", false},
        {22, true, "Histórico de chamadas do Velmora Desk - Chamadas efetuadas",
         "Histórico de chamadas do Velmora Desk - Chamadas recebidas", "&Pesquisar...\tCtrl+R", "Pesquisar",
         "Efetuadas", false},
        {9, false, kKoreanOutgoing, kKoreanIncoming, "검색(&R)...\tCtrl+R", "검색", "송신", true},
    };
    bool copied = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << (c.packs ? "" : " without packs"));
        if (c.packs && !copied) {
            ASSERT_NO_FATAL_FAILURE(copyPacks());
            copied = true;
        }
        if (!c.packs) {
            for (const char* pack : {"RcDialbookEng.lang", "RcDialbookBra.lang"})
                QFile::remove(home->path(pack));
        }
        ASSERT_NO_FATAL_FAILURE(setLanguage(c.language));
        resetTexts();
        messages.clear();

        CMainFrame* frame = startViewer();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(viewer->m_nLanguage, c.language < 0 ? 0 : c.language);
        EXPECT_EQ(messages, c.loadError ? QStringList{"LoadLibrary Error!!"} : QStringList{});
        EXPECT_EQ(frame->GetWindowText(), c.outgoing);
        EXPECT_EQ(vl::ipc::FindWindow(c.outgoing), frame->GetSafeHwnd());
        EXPECT_EQ(frame->GetMenuAction(ID_LOG_SEARCH)->text(), c.searchMenu);
        EXPECT_EQ(frame->GetPopupAction(ID_LOG_SEARCH)->text(), c.popupSearch);
        EXPECT_EQ(frame->m_wndSearchBar->m_ctlOutgoing->text(), c.outgoingRadio);

        QTest::mouseClick(frame->m_wndSearchBar->m_ctlIncoming, Qt::LeftButton);
        EXPECT_EQ(frame->GetWindowText(), c.incoming);
        EXPECT_EQ(frame->GetActiveView(), frame->m_pReceiveView);
        const HWND incoming = vl::ipc::FindWindow(c.incoming);
        EXPECT_NE(incoming, 0u);
        EXPECT_EQ(incoming, frame->GetSafeHwnd());
        EXPECT_EQ(vl::ipc::FindWindow(c.outgoing), 0u) << "the old title is gone";

        QTest::mouseClick(frame->m_wndSearchBar->m_ctlOutgoing, Qt::LeftButton);
        EXPECT_EQ(frame->GetWindowText(), c.outgoing);
        EXPECT_EQ(frame->GetActiveView(), frame->m_pSendView);
        EXPECT_EQ(vl::ipc::FindWindow(c.incoming), 0u);
        viewer.reset();
    }
}

// WHEN a viewer runs with either title THEN a second start ends at once and the running one
// is brought forward.
TEST_F(DialbookTest, SecondViewerBringsTheRunningOneForward)
{
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        CDialbookApp first;
        ASSERT_TRUE(first.InitInstance(QString()));
        CMainFrame* frame = first.m_pMainWnd;
        if (direction == 1)
            QTest::mouseClick(frame->m_wndSearchBar->m_ctlIncoming, Qt::LeftButton);
        if (direction == 0)
            frame->hide();   // the outgoing window is shown again

        CDialbookApp second;
        EXPECT_FALSE(second.InitInstance(QString()));
        EXPECT_EQ(second.m_pMainWnd, nullptr);
        EXPECT_TRUE(waitFor([&] { return frame->isVisible(); }));
        EXPECT_EQ(frame->GetWindowText(), CDialbookApp::WindowTitle(direction));
    }
}

// WHEN the data source cannot be opened THEN start-up ends without a frame and without a message.
TEST_F(DialbookTest, NoDatabaseNoFrameNoMessage)
{
    ASSERT_NO_FATAL_FAILURE(loseDatabase());
    EXPECT_EQ(startViewer(), nullptr);
    EXPECT_FALSE(started);
    EXPECT_EQ(viewer->m_pMainWnd, nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(vl::ipc::FindWindow(kKoreanOutgoing), 0u);
}

// WHEN the search bar is left as it is THEN it asks for today's calls: 00:00:00 today to
// 00:00:00 tomorrow, outgoing; a changed bar is read back on the search command.
TEST_F(DialbookTest, SearchBarStartsWithTodayAndIsReadBack)
{
    vl::ManualClock clock(QDateTime(QDate(2026, 12, 31), QTime(17, 45, 12)));
    vl::ScopedClock useClock(clock);
    CMainFrame* frame = startViewer();
    ASSERT_NE(frame, nullptr);
    CLogSearchBar* bar = frame->m_wndSearchBar;
    bar->UpdateData(true);
    EXPECT_EQ(bar->GetFrom(), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    EXPECT_EQ(bar->GetTo(), QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
    EXPECT_EQ(bar->m_nDirection, 0);
    EXPECT_TRUE(bar->m_ctlOutgoing->isChecked());

    bar->m_ctlFromDate->setDate(QDate(2026, 12, 1));
    bar->m_ctlFromTime->setTime(QTime(8, 30, 0));
    bar->m_ctlToDate->setDate(QDate(2026, 12, 2));
    bar->m_ctlToTime->setTime(QTime(18, 0, 5));
    frame->OnCommand(ID_LOG_SEARCH);
    EXPECT_EQ(bar->GetFrom(), QDateTime(QDate(2026, 12, 1), QTime(8, 30, 0)));
    EXPECT_EQ(bar->GetTo(), QDateTime(QDate(2026, 12, 2), QTime(18, 0, 5)));
}

// WHEN the shown list is empty THEN delete, export, dial, add-customer, print and preview are
// disabled in the menu, the pop-up menu and the tool bar; a row enables them; switching to the
// other, empty list disables them again. Search and close stay enabled.
TEST_F(DialbookTest, ListCommandsOnlyWithRows)
{
    CMainFrame* frame = startViewer();
    ASSERT_NE(frame, nullptr);
    const UINT rowCommands[] = {ID_LOG_DELETE, ID_LOG_EXPORT, ID_LOG_DIAL, ID_LOG_ADD_CUSTOMER, ID_LOG_PRINT,
                                ID_LOG_PRINT_PREVIEW};
    auto expectEnabled = [&](bool enabled) {
        for (UINT id : rowCommands) {
            EXPECT_EQ(frame->GetMenuAction(id)->isEnabled(), enabled) << id;
            EXPECT_EQ(frame->GetPopupAction(id)->isEnabled(), enabled) << id;
        }
        EXPECT_TRUE(frame->GetMenuAction(ID_LOG_SEARCH)->isEnabled());
        EXPECT_TRUE(frame->GetPopupAction(ID_APP_EXIT)->isEnabled());
    };
    expectEnabled(false);
    EXPECT_TRUE(frame->GetToolBar()->actions().contains(frame->GetPopupAction(ID_LOG_DELETE)));

    // A call of today, listed on the search command.
    const QDateTime now(vl::currentClock().localNow().date(), QTime(0, 0, 1));
    exec("INSERT INTO Dialbook (CustomerID, DialedNo, StartDateTime, EndDateTime, Duration, CallKind, CallMoney, "
         "CallUser) VALUES (0, '0101', ?, ?, 1, '0', 0, 'USER')",
         {now, now.addSecs(1)});
    frame->OnCommand(ID_LOG_SEARCH);
    ASSERT_TRUE(frame->GetActiveView()->WaitUntilLoaded()) << frame->GetActiveView()->GetModel().LastError().toStdString();
    expectEnabled(true);

    QTest::mouseClick(frame->m_wndSearchBar->m_ctlIncoming, Qt::LeftButton);
    ASSERT_TRUE(frame->GetActiveView()->WaitUntilLoaded());
    expectEnabled(false);
    QTest::mouseClick(frame->m_wndSearchBar->m_ctlOutgoing, Qt::LeftButton);
    ASSERT_TRUE(frame->GetActiveView()->WaitUntilLoaded());
    expectEnabled(true);
    frame->m_pSendView->GetModel().Clear();
    expectEnabled(false);
}

// WHEN the frame is first shown THEN the five call-result texts and images are there, the
// status bar shows the idle text and its three key panes, and only Ctrl+P is a real key.
TEST_F(DialbookTest, FrameHoldsCallResultsStatusPanesAndOnlyThePrintKey)
{
    CMainFrame* frame = startViewer();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_arrCallResults, QStringList({"통화", "통화못함", "통화중전화", "ARS응답", "착신거부"}));
    EXPECT_EQ(frame->m_imageList.size(), 5);
    EXPECT_EQ(frame->statusBar()->currentMessage(), "준비");
    for (const char* pane : {"59137", "59138", "59139"})
        EXPECT_NE(frame->statusBar()->findChild<QWidget*>(pane), nullptr) << pane;

    for (UINT id : {ID_LOG_SEARCH, ID_LOG_DELETE, ID_LOG_EXPORT, ID_LOG_DIAL, ID_LOG_ADD_CUSTOMER, ID_LOG_PRINT_PREVIEW})
        EXPECT_TRUE(frame->GetMenuAction(id)->shortcut().isEmpty()) << id;
    EXPECT_EQ(frame->GetMenuAction(ID_LOG_PRINT)->shortcut(), QKeySequence(QKeySequence::Print));

    // The tool bar and status bar commands hide and show their bars.
    frame->OnCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(frame->GetToolBar()->isHidden());
    EXPECT_FALSE(frame->GetMenuAction(ID_VIEW_TOOLBAR)->isChecked());
    frame->OnCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(frame->GetToolBar()->isHidden());
    frame->OnCommand(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(frame->statusBar()->isHidden());
    EXPECT_FALSE(frame->GetMenuAction(ID_VIEW_STATUS_BAR)->isChecked());
}

// WHEN the right button is pressed over the list THEN the frame's pop-up menu opens there, with
// the list commands.
TEST_F(DialbookTest, RightButtonOpensThePopupMenu)
{
    CMainFrame* frame = startViewer();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QWidget* list = frame->m_pSendView->viewport();
    const QPoint at(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->mapToGlobal(at));
    QApplication::sendEvent(list, &event);
    QMenu* popup = frame->GetPopupMenu();
    EXPECT_TRUE(waitFor([&] { return popup->isVisible(); }, 10000));
    QStringList texts;
    for (QAction* a : popup->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    EXPECT_EQ(texts, QStringList({"검색", "삭제", "엑셀파일로 저장", "전화걸기", "주소록에 고객추가", "인쇄", "인쇄미리보기", "닫기"}));
    popup->hide();
}
