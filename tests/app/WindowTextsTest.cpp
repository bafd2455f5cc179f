// Every text of the program's windows fits at their default sizes: nothing is cut or elided, the
// settings tabs need no scroll arrows and the sheet keeps one size on every page. Run with
// VELMORA_SCREENSHOTS=<folder> (under xvfb-run, QT_QPA_PLATFORM=xcb) to keep pictures of them.
#include "ProgramFixture.h"
#include "TextFit.h"
#include "app/ProgramLocale.h"
#include "platform/strings/QtTranslation.h"
#include "search/MainFrame.h"
#include "search/SearchCondBar.h"
#include "settings/SettingsSheet.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using velmora::test::SaveScreenshot;
using velmora::test::UnfitTexts;

namespace {

class WindowTextsTest : public ProgramWindowTest<CProgramMainWnd> {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        // As start-up does: Qt's own texts with the language pack, the locale before the first window.
        vl::strings::InstallQtTranslation(theApp.m_nLanguage);
        UseLanguageLocale(theApp.m_nLanguage);
    }
    void TearDown() override
    {
        ProgramWindowTest::TearDown();
        QLocale::setDefault(QLocale::c());
        vl::strings::InstallQtTranslation(9);
    }
    void addPrefix(const QString& text, int uses)
    {
        exec("INSERT INTO MRUInfo (MruDialNo, Flag, Param, Content) VALUES (?, 2, ?, '')", {text, uses});
    }
    static void settle(QWidget* window)
    {
        window->show();
        QTest::qWait(50);
        QCoreApplication::processEvents();
    }
};

// WHEN the dial window opens on a customer with every kind of number and registered prefixes
// THEN the prefixes are listed and every name, number and caption shows whole.
TEST_F(WindowTextsTest, DialWindowShowsItsTextsWhole)
{
    addPrefix(QStringLiteral("9,"), 2);
    addPrefix(QStringLiteral("0000,"), 1);
    exec("INSERT INTO Customer (CustomerID, Name, Phone, HomePhone, Mobile) VALUES "
         "(30, '남궁민수', '02-1234-5678', '031-987-6543', '010-1234-5678'),"
         "(31, '(주)벨모라 전자 영업본부', '0212345678', '', '')");
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kDialWindow);
    CDialDlg& dial = window->m_dialWnd.m_dlg;
    dial.SelectCustomer(QStringLiteral("남궁민수"));
    ASSERT_EQ(dial.PrefixCombo()->count(), 2);
    EXPECT_EQ(dial.PrefixCombo()->currentText(), QStringLiteral("0000,"));
    settle(&window->m_dialWnd);
    SaveScreenshot(&window->m_dialWnd, QStringLiteral("dial-window"));
    const QStringList unfit = UnfitTexts(&window->m_dialWnd);
    EXPECT_TRUE(unfit.isEmpty()) << qPrintable(unfit.join('\n'));
}

// WHEN the settings sheet shows each of its seven pages THEN every caption fits, the tabs need
// no scroll arrows and the sheet stays the same size from page to page; the alarm date and the
// buttons are in the program's language.
TEST_F(WindowTextsTest, SettingsSheetShowsEveryPageWhole)
{
    theApp.m_nModel = 0;   // with the server page: seven tabs
    theApp.LoadSettings();
    theApp.LoadElementTable();
    ASSERT_NO_FATAL_FAILURE(Open());
    CSettingsSheet sheet(61205u, window.get());
    sheet.OnInitDialog();
    settle(&sheet);
    const QSize size = sheet.size();
    ASSERT_EQ(sheet.GetPageCount(), 7);
    for (int page = 0; page < sheet.GetPageCount(); ++page) {
        SCOPED_TRACE(sheet.TabControl()->tabText(page).toStdString());
        ASSERT_TRUE(sheet.SetActivePage(page));
        settle(&sheet);
        SaveScreenshot(&sheet, QStringLiteral("settings-%1").arg(page + 1));
        EXPECT_EQ(sheet.size(), size);
        const QStringList unfit = UnfitTexts(&sheet);
        EXPECT_TRUE(unfit.isEmpty()) << qPrintable(unfit.join('\n'));
    }
    const QDateEdit* alarmDate = sheet.m_page6.findChild<QDateEdit*>();
    ASSERT_NE(alarmDate, nullptr);
    EXPECT_EQ(alarmDate->text(), QLocale(QLocale::Korean, QLocale::SouthKorea).toString(alarmDate->date(), QLocale::ShortFormat));
    EXPECT_EQ(sheet.Buttons()->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("취소"));
    sheet.reject();
}

// WHEN the information search opens at its default size THEN every category's criteria and panels,
// the detail bar and the disk-space text (in the program's language) show whole.
TEST_F(WindowTextsTest, SearchWindowShowsItsTextsWhole)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kSearch);
    search::CMainFrame* frame = theApp.m_pSearchFrame.load();
    ASSERT_NE(frame, nullptr);
    settle(frame);
    EXPECT_TRUE(frame->DiskPaneText().contains(QStringLiteral("디스크"))) << qPrintable(frame->DiskPaneText());
    CSearchCondBar* bar = frame->m_pSearchBar;
    QComboBox* criteria[] = {bar->m_cbRecord, bar->m_cbQueue, bar->m_cbVoice};
    for (int category = 0; category < 3; ++category) {
        bar->m_cbCategory->setCurrentIndex(category);
        QComboBox* criterion = criteria[category];
        for (int i = 0; i < criterion->count(); ++i) {
            SCOPED_TRACE(criterion->itemText(i).toStdString());
            criterion->setCurrentIndex(i);
            settle(frame);
            SaveScreenshot(frame, QStringLiteral("search-%1-%2").arg(category).arg(i));
            const QStringList unfit = UnfitTexts(frame);
            EXPECT_TRUE(unfit.isEmpty()) << qPrintable(unfit.join('\n'));
        }
    }
}

// WHEN the address book opens at its default size on customers with long names THEN the names,
// numbers, captions and buttons show whole.
TEST_F(WindowTextsTest, AddressBookShowsItsTextsWhole)
{
    exec("INSERT INTO Customer (CustomerID, Name, Email, Phone, HomePhone, Mobile) VALUES "
         "(40, '남궁민수', 'namgung@example.com', '02-1234-5678', '031-987-6543', '010-1234-5678'),"
         "(41, '(주)벨모라 전자 영업본부', 'sales@velmora.example.com', '0212345678', '', ''),"
         "(42, '김철수', '', '', '', '010-5555-0101')");
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kAddressBook);
    CAddressBookDlg& book = window->m_addressBook;
    ASSERT_TRUE(book.IsWindowOpen());
    book.m_pFind->setText(QStringLiteral("남궁"));   // a customer's numbers in the number box
    settle(&book);
    SaveScreenshot(&book, QStringLiteral("address-book"));
    const QStringList unfit = UnfitTexts(&book);
    EXPECT_TRUE(unfit.isEmpty()) << qPrintable(unfit.join('\n'));
}

}   // namespace
