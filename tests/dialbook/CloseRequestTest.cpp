#include "DialbookFixture.h"
#include "core/VelmoraApp.h"
#include "dialbook/LogBars.h"
#include "platform/ipc/Ipc.h"

#include <QProcess>
#include <QRadioButton>
#include <QTest>

namespace {

const QString kKoreanOutgoing = "벨모라 데스크 통화내역 - 발신내역";

// The main program's shutdown with its own string table and language pack, as it runs in the
// main program: the texts of this process are switched for the call and back after it.
void RunMainProgramShutdown(const QString& home, int language)
{
    vl::strings::UnloadLanguagePack();
    vl::strings::SelectBuiltinTable(vl::strings::Table::Main);
    if (language == 9 || language == 22) {
        ASSERT_TRUE(vl::strings::LoadLanguagePack(home, language == 9 ? "RcEng" : "RcBra"));
    }
    vl::ManualClock clock(QDateTime::currentDateTime());   // its pause for the telephone passes at once
    vl::ScopedClock useClock(clock);
    CVelmoraApp mainProgram;
    mainProgram.ExitInstance();
    vl::strings::UnloadLanguagePack();
    vl::strings::SelectBuiltinTable(vl::strings::Table::Dialbook);
}

}   // namespace

// WHEN the main program ends while the viewer shows either list, in any of the languages
// THEN its quit request reaches the viewer's window under the title the viewer has.
TEST_F(DialbookTest, MainProgramShutdownReachesTheViewerUnderEitherTitle)
{
    ASSERT_NO_FATAL_FAILURE(copyPacks());
    for (int language : {-1, 9, 22}) {
        for (int direction : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", direction " << direction);
            ASSERT_NO_FATAL_FAILURE(setLanguage(language));
            resetTexts();
            dialbook::CMainFrame* frame = startViewer();
            ASSERT_NE(frame, nullptr);
            if (direction == 1)
                QTest::mouseClick(frame->m_wndSearchBar->m_ctlIncoming, Qt::LeftButton);
            const QString title = frame->GetWindowText();
            EXPECT_EQ(title, CDialbookApp::WindowTitle(direction));
            ASSERT_FALSE(viewer->IsQuitPosted());

            ASSERT_NO_FATAL_FAILURE(RunMainProgramShutdown(home->home(), language));
            EXPECT_TRUE(waitFor([&] { return viewer->IsQuitPosted(); })) << title.toStdString();
            viewer.reset();
            clearQuit();
        }
    }
}

// WHEN the viewer runs as a program of its own THEN a second start ends at once and leaves it
// running, and the main program's shutdown ends it normally, its place and size written.
TEST_F(DialbookTest, ViewerProgramEndsWhenTheMainProgramEnds)
{
    QProcess viewerProgram;
    viewerProgram.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewerProgram.start(QStringLiteral(DIALBOOK_PROGRAM), {"0"});
    ASSERT_TRUE(viewerProgram.waitForStarted(30000));
    auto kill = qScopeGuard([&] {
        if (viewerProgram.state() != QProcess::NotRunning) {
            viewerProgram.kill();
            viewerProgram.waitForFinished(30000);
        }
    });
    HWND window = 0;
    ASSERT_TRUE(waitFor([&] {
        window = vl::ipc::FindWindow(kKoreanOutgoing);
        return window != 0 || viewerProgram.state() == QProcess::NotRunning;
    },
                        60000));
    ASSERT_NE(window, 0u) << "the viewer ended at start-up with " << viewerProgram.exitCode();
    EXPECT_EQ(vl::ipc::GetWindowProcessId(window), viewerProgram.processId());

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(DIALBOOK_PROGRAM), {"0"});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(viewerProgram.state(), QProcess::Running);
    EXPECT_EQ(vl::ipc::FindWindow(kKoreanOutgoing), window);

    ASSERT_NO_FATAL_FAILURE(RunMainProgramShutdown(home->home(), -1));
    ASSERT_TRUE(viewerProgram.waitForFinished(60000));
    EXPECT_EQ(viewerProgram.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewerProgram.exitCode(), 0);
    EXPECT_EQ(vl::ipc::FindWindow(kKoreanOutgoing), 0u);
    vl::Profile::resetUser();
    EXPECT_GE(vl::Profile::user().GetProfileInt("Dialbook/UI", "nDialbookXSize", -1), 400);   // its size was saved
}
