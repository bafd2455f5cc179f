// Every window of the main program in English and in Brazilian Portuguese: opened as the user
// opens it, with the language pack and Qt's translation the program loads for `Language`, each
// shows no Korean text and every text whole. With VELMORA_SCREENSHOTS set (under Xvfb) each
// window is also saved as a picture.
#include "ProgramFixture.h"
#include "ShownTexts.h"
#include "TextFit.h"
#include "controls/AboutDlg.h"
#include "mainwnd/CallInfoPage.h"
#include "platform/strings/QtTranslation.h"
#include "platform/strings/StringTable.h"
#include "settings/PasswordDlg.h"
#include "settings/SettingsSheet.h"

#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

using velmora::test::HangulTexts;
using velmora::test::PumpUntil;
using velmora::test::SaveScreenshot;
using velmora::test::UnfitTexts;

namespace {

class LanguageWindowsTest : public ProgramWindowTest<CProgramMainWnd>, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        InstallProgramLinks();
        const int language = GetParam();
        ASSERT_TRUE(vl::strings::LoadLanguagePack(QStringLiteral(VELMORA_SOURCE_DIR "/resources/strings"),
                                                  language == 9 ? "RcEng" : "RcBra"));
        ASSERT_TRUE(vl::strings::InstallQtTranslation(language));
        theApp.m_nLanguage = language;
        theApp.LoadElementTable();   // the file-name elements come from the string table
        g_env.m_strAdminPassword = QString();
    }
    void TearDown() override
    {
        ProgramWindowTest::TearDown();
        vl::strings::UnloadLanguagePack();
        vl::strings::InstallQtTranslation(9);
    }
    QString Name(const QString& window) const
    {
        return window + (GetParam() == 9 ? QStringLiteral("-en") : QStringLiteral("-pt"));
    }
    // The window's texts are in the language and whole.
    void Check(QWidget* window, const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(window->isVisible());
        QCoreApplication::processEvents();
        EXPECT_TRUE(HangulTexts(window).isEmpty()) << qPrintable(HangulTexts(window).join("\n"));
        EXPECT_TRUE(UnfitTexts(window).isEmpty()) << qPrintable(UnfitTexts(window).join("\n"));
        SaveScreenshot(window, Name(name));
    }
    void Check(QMenu* menu, const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(HangulTexts(menu).isEmpty()) << qPrintable(HangulTexts(menu).join("\n"));
        menu->popup(window->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(PumpUntil([&] { return menu->isVisible(); }, 5000));
        EXPECT_TRUE(UnfitTexts(menu).isEmpty()) << qPrintable(UnfitTexts(menu).join("\n"));
        SaveScreenshot(menu, Name(name));
        menu->hide();
    }
};

} // namespace

// WHEN the main window opens THEN it and its tray menu (with both sub-menus) speak the language.
TEST_P(LanguageWindowsTest, MainWindowAndTrayMenu)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Check(window.get(), "main-window");
    QMenu* tray = window->GetTrayMenu();
    ASSERT_NE(tray, nullptr);
    Check(tray, "tray-menu");
    for (QAction* a : tray->actions()) {
        if (a->menu())
            Check(a->menu(), "tray-menu-" + QString::number(tray->actions().indexOf(a)));
    }
}

// WHEN the settings sheet opens from the main window (after the password where asked) THEN
// every one of its pages speaks the language.
TEST_P(LanguageWindowsTest, SettingsSheetAndEveryPage)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    bool askedPassword = false;
    WhenShown<CPasswordDlg>([&](CPasswordDlg* password) {
        askedPassword = true;
        Check(password, "password");
        password->findChild<QLineEdit*>()->setText(g_env.LoadAdminPassword());
        password->accept();
    });
    int pages = 0;
    WhenShown<CSettingsSheet>([&](CSettingsSheet* sheet) {
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
            sheet->SetActivePage(i);
            Check(sheet, QStringLiteral("settings-%1").arg(i));
            ++pages;
        }
        sheet->reject();
    });
    window->OnCommandRange(main_cmd::kSettings);
    EXPECT_EQ(pages, 6);
    EXPECT_EQ(askedPassword, GetParam() == 22);
}

// WHEN the call-recording, status and About windows are shown THEN they speak the language.
TEST_P(LanguageWindowsTest, CallRecordingStatusAndAbout)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CCallInfoPage& page = window->m_callInfo;
    page.Create(window.get());
    page.show();
    Check(&page, "call-recording");
    page.hide();

    CAboutDlg about(window.get());
    about.show();
    Check(&about, "about");

    if (!window->m_statusDlg.IsWindow()) {
        ASSERT_TRUE(window->m_statusDlg.Create(window.get()));
    }
    window->m_statusDlg.AddEvent(61628, 61642, {"0315550101"});
    ASSERT_TRUE(PumpUntil([&] { return window->m_statusDlg.GetWindow()->findChild<QTreeWidget*>()->topLevelItemCount() > 0; }, 5000));
    Check(window->m_statusDlg.GetWindow(), "status");
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageWindowsTest, ::testing::Values(9, 22),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 9 ? std::string("English") : std::string("Portuguese");
                         });
