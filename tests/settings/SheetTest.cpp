#include "SettingsFixture.h"
#include "settings/PasswordDlg.h"

#include <QTabWidget>

namespace {

QStringList tabTexts(CSettingsSheet& s)
{
    QStringList out;
    for (int i = 0; i < s.TabControl()->count(); ++i)
        out << s.TabControl()->tabText(i);
    return out;
}

}   // namespace

// The server tab belongs to model 0 only and comes last; the general and recording pages sit at
// positions 0 and 2, where the apply step reads them.
TEST_F(SettingsTest, TabsFollowTheModel)
{
    const QStringList six = {QString::fromUtf8("일반"), QString::fromUtf8("메일설정"), QString::fromUtf8("압축/파일"),
                             QString::fromUtf8("자동응답"), QString::fromUtf8("전화기능"), QString::fromUtf8("알람예약")};
    theApp.m_nModel = 1;
    CSettingsSheet withoutServer(61205u);
    EXPECT_EQ(tabTexts(withoutServer), six);
    EXPECT_EQ(withoutServer.windowTitle(), QString::fromUtf8("환경설정"));

    theApp.m_nModel = 0;
    CSettingsSheet withServer(61205u);
    EXPECT_EQ(tabTexts(withServer), six + QStringList{QString::fromUtf8("서버연결")});
    EXPECT_EQ(withServer.GetPage(0), &withServer.m_page1);
    EXPECT_EQ(withServer.GetPage(2), &withServer.m_page2);
    EXPECT_EQ(withServer.GetPage(6), &withServer.m_serverPage);
}

// Pages get their window when first opened; the rest have none and receive no OnOK.
TEST_F(SettingsTest, OnlyOpenedPagesAreMadeAndWritten)
{
    g_env.m_ars.strEmailID = QStringLiteral("before@example.com");
    open(0);
    EXPECT_TRUE(sheet->m_page1.IsCreated());
    for (int i = 1; i < sheet->GetPageCount(); ++i)
        EXPECT_FALSE(sheet->GetPage(i)->IsCreated()) << i;
    ok();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(g_env.m_ars.strEmailID.get(), QStringLiteral("before@example.com"));
    // Unopened pages hand back what they were made with.
    EXPECT_EQ(sheet->m_page2.m_nRecSec, theApp.m_nRecSec.load());
    EXPECT_EQ(sheet->m_page2.m_strWavePath, theApp.m_strWavePath.get());
}

// The sheet opens at (100, 100) the first time and afterwards where it was closed, by OK or Cancel.
TEST_F(SettingsTest, SheetReopensWhereItWasClosed)
{
    open();
    EXPECT_EQ(sheet->pos(), QPoint(100, 100));
    sheet->move(240, 180);
    cancel();
    open();
    EXPECT_EQ(sheet->pos(), QPoint(240, 180));
    sheet->move(300, 120);
    ok();
    open();
    EXPECT_EQ(sheet->pos(), QPoint(300, 120));
}

// Cancel after opening every page changes nothing (the partial-recording switch aside, which acts
// at once: once clicked it stays changed, twice it is back).
TEST_F(SettingsTest, CancelChangesNothingButThePartialRecordingSwitch)
{
    theApp.m_nModel = 0;
    g_env.m_ars.strPasswd = QStringLiteral("7394");
    for (int clicks : {1, 2}) {
        theApp.m_nPartialRec = 0;
        const int customer = theApp.m_fCustomerWindow;
        const QString email = g_env.m_ars.strEmailID.get();
        open();
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            ASSERT_TRUE(sheet->SetActivePage(i)) << i;
        sheet->SetActivePage(0);
        ctl<QCheckBox>(sheet->m_page1, CSettings1::IDC_CUSTOMERWINDOW)->click();
        for (int c = 0; c < clicks; ++c)
            ctl<QCheckBox>(sheet->m_page1, CSettings1::IDC_PARTIALREC)->click();
        ctl<QLineEdit>(sheet->m_page4, CSettings4::IDC_EMAIL)->setText("changed@example.com");
        ctl<QLineEdit>(sheet->m_page8, CSettings8::IDC_SMTPADDR)->setText("smtp.changed.example");
        cancel();
        EXPECT_EQ(theApp.m_nPartialRec, clicks == 1 ? 1 : 0);
        EXPECT_EQ(theApp.m_fCustomerWindow, customer);
        EXPECT_EQ(g_env.m_ars.strEmailID.get(), email);
        EXPECT_NE(g_env.m_mail.SMTPAddr.get(), QStringLiteral("smtp.changed.example"));
    }
}

// A page whose values fail its check keeps its place when it is left and when OK is pressed.
TEST_F(SettingsTest, InvalidPageStaysOpen)
{
    open(3);
    ctl<QLineEdit>(sheet->m_page4, CSettings4::IDC_PASSWD)->setText("12");
    EXPECT_FALSE(sheet->SetActivePage(0));
    EXPECT_EQ(sheet->GetActiveIndex(), 3);
    ASSERT_EQ(messages.size(), 1);
    ok();
    EXPECT_NE(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(messages.size(), 2);
    ctl<QLineEdit>(sheet->m_page4, CSettings4::IDC_PASSWD)->setText("4321");
    EXPECT_TRUE(sheet->SetActivePage(0));
    ok();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(g_env.m_ars.strPasswd.get(), QStringLiteral("4321"));
}

// The administrator password guards the sheet with language 22 only: right text, case and length.
TEST_F(SettingsTest, PasswordCheckBeforeTheSheet)
{
    struct Case {
        int language;
        std::optional<QString> entered;
        bool opens, asked;
    } cases[] = {
        {18, std::nullopt, true, false},
        {9, QStringLiteral("wrong"), true, false},
        {22, QStringLiteral("qorbe"), true, true},
        {22, QStringLiteral("Qorbe"), false, true},
        {22, QStringLiteral("qorbe "), false, true},
        {22, QString(), false, true},
        {22, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        g_env.m_strAdminPassword = CGlobalEnv::DefaultAdminPassword();
        bool asked = false;
        const bool opens = CPasswordDlg::MayOpenSettings(c.language, [&] {
            asked = true;
            return c.entered;
        });
        EXPECT_EQ(opens, c.opens) << c.language << " " << c.entered.value_or("<cancel>").toStdString();
        EXPECT_EQ(asked, c.asked) << c.language;
    }
}
