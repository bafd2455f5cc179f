/*
 * Checks two windows: the debug console, from hotkey to coloured text, and the about box. A key
 * filter on the application object calls back into CGlobalEnv, which creates the console. A status
 * line written on a second thread must then reach both the console widget and the log file under
 * the test home.
 */
#include "TestHome.h"
#include "controls/DebugConsoleWnd.h"
#include "core/GlobalEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <thread>

// WHEN Shift+Ctrl+Delete is pressed in a window THEN the console opens once, shows coloured
// lines, takes lines from other threads, and the status log begins.
TEST(DebugConsole, HotkeyOpensConsoleWithColouredLines)
{
    velmora::test::TestHome home;
    CGlobalEnv env;
    env.m_strAppPath = home.home();
    InstallDebugConsoleWindow();
    int opened = 0;
    InstallConsoleHotkey(qApp, [&] {
        ++opened;
        // The flag keeps a repeated hotkey from creating a second console, while the counter still
        // records each press.
        if (!env.m_bConsoleCreated)
            env.CreateConsole();
    });

    QLineEdit anyWindow;
    anyWindow.show();
    QTest::keyClick(&anyWindow, Qt::Key_Delete, Qt::ControlModifier);   // not the hotkey
    EXPECT_EQ(opened, 0);
    QTest::keyClick(&anyWindow, Qt::Key_Delete, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(env.m_bConsoleCreated);

    std::thread other([&] { env.WriteStatusLog("START - [ALARM]"); });
    other.join();
    // The line may reach the widget only once this thread handles events, so poll with the event
    // loop running instead of checking straight after the join.
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<CDebugConsoleWnd*>(w))
                    return c->toPlainText().contains("START - [ALARM]");
            return false;
        }(),
        5000);
    CDebugConsoleWnd* console = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CDebugConsoleWnd*>(w))
            console = c;
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(console->toPlainText().startsWith("Console created!"));
    // The greeting is bright green, the time stamp bright red.
    QTextBlock first = console->document()->firstBlock();
    // Only the first run of equally formatted characters is checked.
    EXPECT_EQ(first.begin().fragment().charFormat().foreground().color(), CDebugConsoleWnd::AttributeColor(10));
    EXPECT_EQ(CDebugConsoleWnd::AttributeColor(12), QColor(255, 0, 0));
    EXPECT_TRUE(velmora::test::readFile(home.path("Log/VLDStatus.log")).contains("START - [ALARM]"));
    // The factory is static and would outlast this test.
    CDebugConsole::SetFactory({});
}

#include "controls/AboutDlg.h"
#include <QLabel>

TEST(AboutBox, ShowsTheProductAndVersion)
{
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Velmora Desk 정보"));
    // Looked up by object name, so renaming the label breaks this test.
    auto* version = dlg.findChild<QLabel*>("version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QString::fromUtf8("Velmora Desk 버전  2.0"));
}
