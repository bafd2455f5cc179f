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
#include "addrbook/AddressEditDlg.h"
#include "addrbook/RecipientsDlg.h"
#include "mainwnd/CustomerInfoDlg.h"
#include "mainwnd/PlayerDlg.h"
#include "mainwnd/PrefixDlg.h"
#include "mainwnd/PurgeProgressDlg.h"
#include "mainwnd/RecorderDlg.h"
#include "mainwnd/TransferDlg.h"
#include "messaging/SendMailDlg.h"
#include "messaging/VoiceMessageDlg.h"
#include "search/CondPanels.h"
#include "search/MainFrame.h"
#include "search/SearchCondBar.h"
#include "settings/PasswordDlg.h"
#include "settings/SettingsSheet.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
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
    // The window's texts are in the language and (unless `fit` is false) whole.
    void Check(QWidget* window, const QString& name, bool fit = true)
    {
        velmora::test::ExpectTranslated(window, Name(name), fit);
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

}   // namespace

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

// WHEN the call-recording, status, About and clean-up windows are shown THEN they speak the
// language.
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

    CPurgeProgressDlg purge(window.get());
    purge.Start(10, QStringLiteral("2026-10-01"));
    Check(&purge, "clean-up");

    if (!window->m_statusDlg.IsWindow()) {
        ASSERT_TRUE(window->m_statusDlg.Create(window.get()));
    }
    window->m_statusDlg.AddEvent(61628, 61642, {"0315550101"});
    ASSERT_TRUE(PumpUntil([&] { return window->m_statusDlg.GetWindow()->findChild<QTreeWidget*>()->topLevelItemCount() > 0; }, 5000));
    Check(window->m_statusDlg.GetWindow(), "status");
}

// WHEN the dial window, the transfer and prefix windows, the recorder and the player open from
// the main window THEN they speak the language.
TEST_P(LanguageWindowsTest, DialTransferPrefixRecorderAndPlayer)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kDialWindow);
    Check(&window->m_dialWnd, "dial");

    bool transfer = false;
    WhenShown<CTransferDlg>([&](CTransferDlg* dlg) {
        transfer = true;
        Check(dlg, "transfer");
        dlg->done(QDialog::Rejected);
    });
    window->OnCommandRange(main_cmd::kTransfer);
    EXPECT_TRUE(transfer);

    CPrefixDlg prefix(window.get());
    prefix.show();
    Check(&prefix, "prefix");

    window->OnCommandRange(main_cmd::kRecorder);
    ASSERT_TRUE(PumpUntil([&] { return window->m_recorder.isVisible(); }, 5000));
    Check(&window->m_recorder, "recorder");
    window->m_recorder.hide();

    CPlayerDlg player(window.get());
    player.show();
    Check(&player, "player");
}

// WHEN a caller's pop-up, the voice-message sheet (both pages), its send-time dialog, the
// send-mail dialog and the recipient picker are shown THEN they speak the language.
TEST_P(LanguageWindowsTest, PopupAndMessageWindows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* popup = new CCustomerInfoDlg(window.get(), 0);
    popup->show();
    Check(popup, "customer-popup");
    popup->deleteLater();

    int pages = 0;
    WhenShown<CVoiceMessageDlg>([&](CVoiceMessageDlg* sheet) {
        for (int i = 0; i < sheet->findChild<QTabBar*>()->count(); ++i) {
            sheet->findChild<QTabBar*>()->setCurrentIndex(i);
            QCoreApplication::processEvents();
            Check(sheet, QStringLiteral("voice-message-%1").arg(i));
            ++pages;
        }
        sheet->reject();
    });
    window->OnCommandRange(main_cmd::kVoiceMessages);
    EXPECT_EQ(pages, 2);

    CSetTimeDlg setTime(window.get());
    setTime.show();
    Check(&setTime, "send-time");
    CSendMailDlg mail(window.get());
    mail.show();
    Check(&mail, "send-mail");
    for (const int mode : {int(CRecipientsDlg::kMail), int(CRecipientsDlg::kPhone)}) {
        CRecipientsDlg recipients(window.get());
        recipients.m_nMode = mode;
        recipients.OnInitDialog();
        recipients.show();
        Check(&recipients, mode == CRecipientsDlg::kMail ? QStringLiteral("recipients") : QStringLiteral("recipients-phone"));
    }
}

// WHEN the address book opens from the main window, and its record editor for a new entry THEN
// the book and every page of the editor speak the language.
TEST_P(LanguageWindowsTest, AddressBookAndRecordEditor)
{
    exec("INSERT INTO Customer (CustomerID, Name, Phone, Email) VALUES (20, 'Maria Souza', '0315550101', 'maria@example.com')");
    exec("INSERT INTO \"Group\" (GroupID, Name) VALUES (3, 'Suppliers')");
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kAddressBook);
    CAddressBookDlg& book = window->m_addressBook;
    ASSERT_TRUE(PumpUntil([&] { return book.isVisible(); }, 5000));
    Check(&book, "address-book");

    int pages = 0;
    WhenShown<CAddressEditDlg>([&](CAddressEditDlg* editor) {
        auto* tabs = editor->findChild<QTabBar*>();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            Check(editor, QStringLiteral("address-editor-%1").arg(i));
            ++pages;
        }
        static_cast<QDialog*>(editor)->done(QDialog::Rejected);
    });
    book.m_pNew->click();
    EXPECT_GT(pages, 0);
}

// WHEN the information search opens from the main window THEN its frame, menus, tool bar, bars
// and each category with each criterion panel speak the language.
TEST_P(LanguageWindowsTest, SearchWindowWithEveryCategoryAndPanel)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kSearch);
    search::CMainFrame* frame = theApp.m_pSearchFrame.load();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return frame->isVisible(); }, 5000));
    Check(frame, "search");
    CSearchCondBar* bar = frame->m_pSearchBar;
    for (int category = 0; category < bar->m_cbCategory->count(); ++category) {
        bar->m_cbCategory->setCurrentIndex(category);
        QCoreApplication::processEvents();
        Check(frame, QStringLiteral("search-%1").arg(category));
    }
    bar->m_cbCategory->setCurrentIndex(0);
    const QList<CCondPanel*> panels = bar->Panels();
    for (CCondPanel* panel : panels)
        panel->hide();
    for (CCondPanel* panel : panels) {
        panel->show();
        QCoreApplication::processEvents();
        Check(frame, QStringLiteral("search-panel-") + panel->objectName());
        panel->hide();
    }
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageWindowsTest, ::testing::Values(9, 22),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 9 ? std::string("English") : std::string("Portuguese");
                         });
