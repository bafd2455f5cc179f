#include "SettingsFixture.h"
#include "platform/secret/Secret.h"

#include <QDateEdit>
#include <QTimeEdit>

namespace {
constexpr int kMail = 1, kAlarm = 5, kServer = 6;

void ResetAlarms()
{
    for (AlarmEntry& a : g_env.m_alarm) {
        a.fSentSet = 0;
        a.fIsSend = 1;
        a.wDayMode = 1;
        a.wMsgType = 0;
        a.uSendDate = 0;
        a.strDialNo = QString();
        a.strWaveFile = QString();
    }
}
}   // namespace

// Opening the alarm page stops the alarm timer; the entry shown is written whenever the list
// opens, and a newly chosen entry is loaded; OK stores the shown entry and starts the timer
// again only when an entry is armed.
TEST_F(SettingsTest, AlarmEntriesAndTheAlarmTimer)
{
    ResetAlarms();
    const QDateTime when(QDate(2026, 3, 4), QTime(7, 30, 15));
    g_env.m_alarm[1].uSendDate = std::uint32_t(when.toSecsSinceEpoch());
    g_env.m_alarm[1].wDayMode = 3;
    g_env.m_alarm[1].strDialNo = QStringLiteral("0109998888");
    g_env.m_alarm[1].strWaveFile = QStringLiteral("/a/one.wav");
    calls->settle();
    open(kAlarm);
    CSettings6& p = sheet->m_page6;
    EXPECT_EQ(devtest::Ids(calls->settle()), std::vector<UINT>{TM_ALARM_TIMER_OFF});

    // Entry 0 (time 0) shows now; the list opened and closed stores it unchanged but as not called.
    EXPECT_EQ(ctl<QDateEdit>(p, CSettings6::IDC_DATE)->date(), QDate::currentDate());
    auto* entry = ctl<CDropNotifyCombo>(p, CSettings6::IDC_ENTRY);
    emit entry->dropDown();
    EXPECT_EQ(g_env.m_alarm[0].fIsSend, 0);
    EXPECT_EQ(g_env.m_alarm[0].fSentSet, 0);
    EXPECT_EQ(g_env.m_alarm[0].wDayMode, 1);   // no radio
    EXPECT_EQ(g_env.m_alarm[0].wMsgType, 1);
    EXPECT_NE(g_env.m_alarm[0].uSendDate, 0u);

    entry->setCurrentIndex(1);
    EXPECT_EQ(ctl<QDateEdit>(p, CSettings6::IDC_DATE)->date(), when.date());
    EXPECT_EQ(ctl<QTimeEdit>(p, CSettings6::IDC_TIME)->time(), when.time());
    EXPECT_TRUE(ctl<QRadioButton>(p, CSettings6::IDC_WEEKDAYS)->isChecked());
    EXPECT_EQ(ctl<QComboBox>(p, CSettings6::IDC_DIALNO)->currentText(), QStringLiteral("0109998888"));
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings6::IDC_WAVEFILE)->text(), QStringLiteral("/a/one.wav"));
    EXPECT_EQ(g_env.m_alarm[1].fIsSend, 1);   // loading writes nothing

    recorderAnswers = {"/a/new.wav"};
    ctl<QPushButton>(p, CSettings6::IDC_RECORD)->click();
    EXPECT_EQ(recorded, QStringList{"/a/one.wav"});
    ctl<QRadioButton>(p, CSettings6::IDC_SATURDAY)->setChecked(true);
    ctl<QCheckBox>(p, CSettings6::IDC_ARMED)->setChecked(true);
    ctl<QTimeEdit>(p, CSettings6::IDC_TIME)->setTime(QTime(8, 0, 0));
    ctl<QComboBox>(p, CSettings6::IDC_DIALNO)->setEditText("021234");
    ok();
    const AlarmEntry& a = g_env.m_alarm[1];
    EXPECT_EQ(a.fSentSet, 1);
    EXPECT_EQ(a.fIsSend, 0);
    EXPECT_EQ(a.wDayMode, 4);
    EXPECT_EQ(a.strDialNo.get(), QStringLiteral("021234"));
    EXPECT_EQ(a.strWaveFile.get(), QStringLiteral("/a/new.wav"));
    EXPECT_EQ(a.uSendDate, std::uint32_t(QDateTime(when.date(), QTime(8, 0, 0)).toSecsSinceEpoch()));
    EXPECT_EQ(devtest::Ids(calls->settle()), (std::vector<UINT>{TM_ALARM_TIMER_OFF, TM_ALARM_TIMER_ON}));

    // All disarmed: OK posts only the stop.
    ResetAlarms();
    open(kAlarm);
    calls->settle();
    ok();
    EXPECT_EQ(devtest::Ids(calls->settle()), std::vector<UINT>{TM_ALARM_TIMER_OFF});
}

// The alarm number offers the registered prefixes; an entry without a number shows the first.
TEST_F(SettingsTest, AlarmNumberOffersThePrefixes)
{
    ResetAlarms();
    addPrefix("9", 2);
    addPrefix("0", 1);
    open(kAlarm);
    QComboBox* dial = ctl<QComboBox>(sheet->m_page6, CSettings6::IDC_DIALNO);
    EXPECT_EQ(dial->count(), 2);
    EXPECT_EQ(dial->currentText(), QStringLiteral("9"));
}

// The mail page: each text is cut to its stored field, the account controls follow the ESMTP
// check but are stored all the same, and the saved password is protected in the profile.
TEST_F(SettingsTest, MailPageWritesTheAccount)
{
    g_env.m_mail.fESMTPUse = 1;
    g_env.m_mail.ESMTPId = QStringLiteral("user");
    g_env.m_mail.ESMTPPwd = QStringLiteral("pw");
    g_env.m_mail.SMTPAddr = QStringLiteral("smtp.example.com");
    theApp.m_strEmail = QStringLiteral("me@example.com");
    open(kMail);
    CSettings8& p = sheet->m_page8;
    sheet->show();
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings8::IDC_EMAIL)->text(), QStringLiteral("me@example.com"));
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings8::IDC_SMTPADDR)->text(), QStringLiteral("smtp.example.com"));
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings8::IDC_ESMTPPWD)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(ctl<QLineEdit>(p, CSettings8::IDC_ESMTPID)->isVisible());

    const QString account = QString(30, u'a');
    const QString server = QString(60, u's');
    ctl<QLineEdit>(p, CSettings8::IDC_ESMTPID)->setText(account);
    ctl<QLineEdit>(p, CSettings8::IDC_ESMTPPWD)->setText(QStringLiteral("p4ssw0rd-secret"));
    ctl<QLineEdit>(p, CSettings8::IDC_SMTPADDR)->setText(server);
    ctl<QLineEdit>(p, CSettings8::IDC_EMAIL)->setText("new@example.com");
    ctl<QCheckBox>(p, CSettings8::IDC_ESMTPUSE)->click();
    EXPECT_FALSE(ctl<QLineEdit>(p, CSettings8::IDC_ESMTPID)->isVisible());
    EXPECT_FALSE(ctl<QLabel>(p, CSettings8::IDC_PWD_LABEL)->isVisible());
    ok();
    EXPECT_EQ(g_env.m_mail.fESMTPUse, 0);
    EXPECT_EQ(g_env.m_mail.ESMTPId.get(), account.left(19));
    EXPECT_EQ(g_env.m_mail.ESMTPPwd.get(), QStringLiteral("p4ssw0rd-secret"));
    EXPECT_EQ(g_env.m_mail.SMTPAddr.get(), server.left(49));
    EXPECT_EQ(theApp.m_strEmail.get(), QStringLiteral("new@example.com"));

    theApp.SaveSettings();
    const QString stored = vl::Profile::user().GetProfileString("Email", "ESMTPPwd");
    EXPECT_FALSE(stored.contains(QStringLiteral("p4ssw0rd")));
    EXPECT_TRUE(vl::secret::IsProtected(stored));
    EXPECT_EQ(vl::secret::Unprotect(stored), QStringLiteral("p4ssw0rd-secret"));
}

// The server page shows stored addresses in its address fields; an address is written only
// when a field of its control changes; everything goes back to the application object on OK.
TEST_F(SettingsTest, ServerPageLoadsAndWritesBack)
{
    struct Split {
        const char* text;
        int f[4];
    } splits[] = {
        {"10.1.2.3", {10, 1, 2, 3}},
        {"", {0, 0, 0, 0}},
        {"300.1", {44, 1, 0, 0}},
        {"1..3.4.5", {1, 0, 3, 4}},
        {"a.7.b.9", {0, 7, 0, 9}},
    };
    for (const Split& s : splits) {
        int f[4];
        CServerPage::SplitAddress(QString::fromLatin1(s.text), f);
        EXPECT_EQ(std::vector<int>(f, f + 4), std::vector<int>(s.f, s.f + 4)) << s.text;
    }

    theApp.m_strServerIPAddress = QStringLiteral("10.1.2.3");
    theApp.m_strServerIPAddressSecondary = QString();
    theApp.m_nServerPortNo = 4000;
    theApp.m_strUsername = QStringLiteral("DRAV");
    theApp.m_strPassword = QStringLiteral("ftp-secret");
    theApp.m_strLogPath = QStringLiteral("/old/log");
    open(kServer);
    CServerPage& p = sheet->m_serverPage;
    auto* primary = ctl<CIpAddressCtrl>(p, CServerPage::IDC_SERVER);
    auto* secondary = ctl<CIpAddressCtrl>(p, CServerPage::IDC_SERVER2);
    EXPECT_EQ(primary->Text(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(secondary->Text(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(ctl<QLineEdit>(p, CServerPage::IDC_PORT)->text(), QStringLiteral("4000"));
    EXPECT_EQ(ctl<QLineEdit>(p, CServerPage::IDC_PASSWORD)->echoMode(), QLineEdit::Password);
    folders = {"/new/log"};
    ctl<QPushButton>(p, CServerPage::IDC_LOGPATH_BROWSE)->click();
    EXPECT_EQ(browseTitles, QStringList{QString::fromUtf8("로그정보를 저장할 폴더를  선택하십시오.")});
    primary->Field(3)->setValue(9);
    ctl<QLineEdit>(p, CServerPage::IDC_PORT)->setText("5001");
    ctl<QLineEdit>(p, CServerPage::IDC_PASSWORD)->setText("ftp-new");
    ctl<QCheckBox>(p, CServerPage::IDC_SAVEPASSWORD)->setChecked(true);
    ctl<QCheckBox>(p, CServerPage::IDC_AUTOLOGIN)->setChecked(true);
    ok();
    EXPECT_EQ(theApp.m_strServerIPAddress.get(), QStringLiteral("10.1.2.9"));
    EXPECT_EQ(theApp.m_strServerIPAddressSecondary.get(), QString());
    EXPECT_EQ(theApp.m_nServerPortNo, 5001);
    EXPECT_EQ(theApp.m_strLogPath.get(), QStringLiteral("/new/log"));
    EXPECT_EQ(theApp.m_strPassword.get(), QStringLiteral("ftp-new"));
    EXPECT_EQ(theApp.m_fSavePassword, 1);
    EXPECT_EQ(theApp.m_fAutoLogin, 1);

    theApp.SaveSettings();
    const QString stored = vl::Profile::user().GetProfileString("VelmoraFTP", "strPassword");
    EXPECT_TRUE(vl::secret::IsProtected(stored));
    EXPECT_EQ(vl::secret::Unprotect(stored), QStringLiteral("ftp-new"));

    // A port that is no number keeps the page.
    open(kServer);
    ctl<QLineEdit>(sheet->m_serverPage, CServerPage::IDC_PORT)->setText("55x");
    messages.clear();
    ok();
    EXPECT_NE(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(messages.size(), 1);
}

// An entry left by a keyboard choice (the list never opened) keeps its edits; a cancelled sheet
// starts the alarm timer again when an entry is armed, as the opening stopped it.
TEST_F(SettingsTest, AlarmEditsKeptAndTimerBackAfterCancel)
{
    ResetAlarms();
    open(kAlarm);
    CSettings6& p = sheet->m_page6;
    ctl<QCheckBox>(p, CSettings6::IDC_ARMED)->setChecked(true);
    ctl<QComboBox>(p, CSettings6::IDC_DIALNO)->setEditText("0201112222");
    auto* entry = ctl<CDropNotifyCombo>(p, CSettings6::IDC_ENTRY);
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Down);
    ASSERT_EQ(entry->currentIndex(), 1);
    EXPECT_EQ(g_env.m_alarm[0].fSentSet, 1);
    EXPECT_EQ(g_env.m_alarm[0].strDialNo.get(), QStringLiteral("0201112222"));
    calls->settle();
    cancel();
    EXPECT_EQ(devtest::Ids(calls->settle()), std::vector<UINT>{TM_ALARM_TIMER_ON});

    ResetAlarms();
    open(kAlarm);
    calls->settle();
    cancel();
    EXPECT_TRUE(calls->settle().empty());
}
