#include "SettingsFixture.h"
#include "device/DeviceMessages.h"
#include "device/UsbDevice.h"

namespace {
constexpr int kAnswering = 3, kTelephone = 4;
}   // namespace

// The answering-machine page shows the Ars block and OK writes it back.
TEST_F(SettingsTest, AnsweringPageLoadsAndWritesBack)
{
    ArsSettings& ars = g_env.m_ars;
    ars.bUseArs = 0;
    ars.nRingCount = 6;
    ars.strPasswd = QStringLiteral("2580");
    ars.nGreetingFile = 3;
    ars.strGreetingFile[3] = QStringLiteral("/g/three.wav");
    ars.fEmailAlarm = 1;
    ars.fCallAlarm = 0;
    ars.fMonitorAlarm = 1;
    ars.nUseToneDetect = 1;
    ars.strEmailID = QStringLiteral("me@example.com");
    ars.strAlarmTelno = QStringLiteral("0101234");
    ars.nAlarmOpt = 2;
    open(kAnswering);
    CSettings4& p = sheet->m_page4;
    sheet->show();
    EXPECT_TRUE(ctl<QRadioButton>(p, CSettings4::IDC_NOARS)->isChecked());
    EXPECT_EQ(ctl<QSpinBox>(p, CSettings4::IDC_RINGS)->value(), 6);
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings4::IDC_PASSWD)->text(), QStringLiteral("2580"));
    EXPECT_EQ(ctl<QComboBox>(p, CSettings4::IDC_GREETING)->currentIndex(), 3);
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings4::IDC_GREETING_FILE)->text(), QStringLiteral("/g/three.wav"));
    EXPECT_TRUE(ctl<QCheckBox>(p, CSettings4::IDC_EMAILALARM)->isChecked());
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings4::IDC_EMAIL)->text(), QStringLiteral("me@example.com"));
    EXPECT_EQ(ctl<QComboBox>(p, CSettings4::IDC_ALARMTELNO)->currentText(), QStringLiteral("0101234"));
    EXPECT_TRUE(ctl<QRadioButton>(p, CSettings4::IDC_DAYS_SATURDAY)->isChecked());
    EXPECT_FALSE(ctl<QRadioButton>(p, CSettings4::IDC_DAYS_SATURDAY)->isVisible());   // no call notice

    ctl<QRadioButton>(p, CSettings4::IDC_USEARS)->setChecked(true);
    ctl<QSpinBox>(p, CSettings4::IDC_RINGS)->setValue(15);
    ctl<QLineEdit>(p, CSettings4::IDC_PASSWD)->setText("1000");
    ctl<QComboBox>(p, CSettings4::IDC_GREETING)->setCurrentIndex(1);
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings4::IDC_GREETING_FILE)->text(), ars.strGreetingFile[1].get());
    ctl<QCheckBox>(p, CSettings4::IDC_EMAILALARM)->setChecked(false);
    ctl<QCheckBox>(p, CSettings4::IDC_CALLALARM)->click();
    EXPECT_TRUE(ctl<QRadioButton>(p, CSettings4::IDC_DAYS_SATURDAY)->isVisible());
    ctl<QRadioButton>(p, CSettings4::IDC_DAYS_WEEKDAYS)->setChecked(true);
    ctl<QLineEdit>(p, CSettings4::IDC_EMAIL)->setText("you@example.com");
    ctl<QComboBox>(p, CSettings4::IDC_ALARMTELNO)->setEditText("9,0107777");
    ok();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(ars.bUseArs, 1);
    EXPECT_EQ(ars.nRingCount, 15);
    EXPECT_EQ(ars.strPasswd.get(), QStringLiteral("1000"));
    EXPECT_EQ(ars.nGreetingFile, 1);
    EXPECT_EQ(ars.fEmailAlarm, 0);
    EXPECT_EQ(ars.fCallAlarm, 1);
    EXPECT_EQ(ars.nAlarmOpt, 1);
    EXPECT_EQ(ars.fMonitorAlarm, 1);
    EXPECT_EQ(ars.nUseToneDetect, 1);
    EXPECT_EQ(ars.strEmailID.get(), QStringLiteral("you@example.com"));
    EXPECT_EQ(ars.strAlarmTelno.get(), QStringLiteral("9,0107777"));
}

// The remote-access password must be a number from 1000 to 9999; a stored one is shown as the
// value of its leading digits, so "0123" has to be changed before OK passes.
TEST_F(SettingsTest, AnsweringPagePasswordCheck)
{
    struct Case {
        const char* stored;
        const char* typed;   // nullptr: as loaded
        bool passes;
    } cases[] = {
        {"7394", nullptr, true},
        {"0123", nullptr, false},
        {"12ab", nullptr, false},
        {"7394", "", false},
        {"7394", "999", false},
        {"7394", "9999", true},
        {"7394", "1000", true},
    };
    for (const Case& c : cases) {
        g_env.m_ars.strPasswd = QString::fromLatin1(c.stored);
        messages.clear();
        open(kAnswering);
        if (c.typed)
            ctl<QLineEdit>(sheet->m_page4, CSettings4::IDC_PASSWD)->setText(c.typed);
        ok();
        EXPECT_EQ(sheet->result() == QDialog::Accepted, c.passes) << c.stored << "/" << (c.typed ? c.typed : "-");
        EXPECT_EQ(messages.isEmpty(), c.passes);
        if (!c.passes) {
            EXPECT_EQ(g_env.m_ars.strPasswd.get(), QString::fromLatin1(c.stored));
        }
    }
}

// A new greeting from the recorder counts at once, even when the sheet is cancelled; a stored
// greeting index outside the five shows and stores the first.
TEST_F(SettingsTest, GreetingRecorderAndGreetingIndex)
{
    g_env.m_ars.nGreetingFile = 2;
    g_env.m_ars.strGreetingFile[2] = QStringLiteral("/g/old.wav");
    open(kAnswering);
    recorderAnswers = {"/g/new.wav"};
    ctl<QPushButton>(sheet->m_page4, CSettings4::IDC_GREETING_RECORD)->click();
    EXPECT_EQ(recorded, QStringList{"/g/old.wav"});
    EXPECT_EQ(ctl<QLineEdit>(sheet->m_page4, CSettings4::IDC_GREETING_FILE)->text(), QStringLiteral("/g/new.wav"));
    ctl<QPushButton>(sheet->m_page4, CSettings4::IDC_GREETING_RECORD)->click();   // closed without OK
    cancel();
    EXPECT_EQ(g_env.m_ars.strGreetingFile[2].get(), QStringLiteral("/g/new.wav"));

    g_env.m_ars.nGreetingFile = 7;
    open(kAnswering);
    EXPECT_EQ(ctl<QComboBox>(sheet->m_page4, CSettings4::IDC_GREETING)->currentIndex(), 0);
    EXPECT_EQ(ctl<QLineEdit>(sheet->m_page4, CSettings4::IDC_GREETING_FILE)->text(), g_env.m_ars.strGreetingFile[0].get());
    ok();
    EXPECT_EQ(g_env.m_ars.nGreetingFile, 0);
}

// With no stored notice number the first registered prefix (most used first) is shown and stored.
TEST_F(SettingsTest, NoticeNumberDefaultsToTheFirstPrefix)
{
    addPrefix("8", 1);
    addPrefix("9", 5);
    addPrefix("0", 3);
    g_env.m_ars.strAlarmTelno = QString();
    open(kAnswering);
    QComboBox* telno = ctl<QComboBox>(sheet->m_page4, CSettings4::IDC_ALARMTELNO);
    EXPECT_EQ(telno->count(), 3);
    EXPECT_EQ(telno->currentText(), QStringLiteral("9"));
    ok();
    EXPECT_EQ(g_env.m_ars.strAlarmTelno.get(), QStringLiteral("9"));
}

// The telephone page shows the Tel block, turns the flash slider into milliseconds and writes the
// block back on OK.
TEST_F(SettingsTest, TelephonePageLoadsAndWritesBack)
{
    TelSettings& tel = g_env.m_tel;
    tel.fHoofreshtime = 500;
    tel.nFwdCancel = 2;
    tel.strPullno = QStringLiteral("*8");
    tel.strLocalNo = QStringLiteral("031");
    tel.fMonitoNotify = 1;
    tel.fSoundNotify = 1;
    tel.strTransferNo = QStringLiteral("77");
    tel.strWaveNotifyFile = QStringLiteral("/r/ring.wav");
    tel.bUseDefault = 1;
    open(kTelephone);
    CSettings5& p = sheet->m_page5;
    EXPECT_EQ(ctl<QSlider>(p, CSettings5::IDC_FLASH)->value(), 5);
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings5::IDC_FLASH_TEXT)->text(), QStringLiteral("0.5"));
    EXPECT_EQ(ctl<QSpinBox>(p, CSettings5::IDC_FWDCANCEL)->value(), 2);
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings5::IDC_PULLNO)->text(), QStringLiteral("*8"));
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings5::IDC_LOCALNO)->text(), QStringLiteral("031"));
    EXPECT_TRUE(ctl<QCheckBox>(p, CSettings5::IDC_MONITONOTIFY)->isChecked());
    EXPECT_TRUE(ctl<QRadioButton>(p, CSettings5::IDC_GAIN_DEFAULT)->isChecked());
    EXPECT_FALSE(ctl<QSlider>(p, CSettings5::IDC_GAIN)->isEnabled());
    // No report since start-up: the gain is 0.
    EXPECT_EQ(ctl<QLabel>(p, CSettings5::IDC_GAIN_TEXT)->text(), QStringLiteral("H00"));

    ctl<QSlider>(p, CSettings5::IDC_FLASH)->setValue(7);
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings5::IDC_FLASH_TEXT)->text(), QStringLiteral("0.7"));
    ctl<QSpinBox>(p, CSettings5::IDC_FWDCANCEL)->setValue(5);
    ctl<QLineEdit>(p, CSettings5::IDC_PULLNO)->setText("**");
    ctl<QLineEdit>(p, CSettings5::IDC_LOCALNO)->setText("02");
    ctl<QCheckBox>(p, CSettings5::IDC_MONITONOTIFY)->setChecked(false);
    ok();
    EXPECT_EQ(tel.fHoofreshtime, 700);
    EXPECT_EQ(tel.nFwdCancel, 5);
    EXPECT_EQ(tel.strPullno.get(), QStringLiteral("**"));
    EXPECT_EQ(tel.strLocalNo.get(), QStringLiteral("02"));
    EXPECT_EQ(tel.fMonitoNotify, 0);
    EXPECT_EQ(tel.fSoundNotify, 1);
    EXPECT_EQ(tel.strTransferNo.get(), QStringLiteral("77"));
    EXPECT_EQ(tel.strWaveNotifyFile.get(), QStringLiteral("/r/ring.wav"));
    EXPECT_EQ(tel.bUseDefault, 1);
}

// The page asks the simulated telephone for its gain when it opens; OK with a user value sends
// the gain to it, OK with the telephone's own value sends nothing.
TEST_F(SettingsTest, TelephoneGainFromAndToTheTelephone)
{
    const QString socket = home->runtimeDir() + "/velmora-phone.sock";
    devtest::InProcessPhone phone(socket);
    ASSERT_TRUE(phone.listening());
    qputenv("VELMORA_PHONE", socket.toUtf8());
    devtest::FakeMainWindow window;
    g_env.m_pBackMainWnd = &window;
    CUsbDevice usb;
    CDeviceReport report{g_env};
    ASSERT_TRUE(usb.Open(&report));
    theApp.m_usb = &usb;
    usb.SendCommand(char(100), DEVCMD_DTMF_GAIN);
    ASSERT_TRUE(devtest::WaitFor([&] { return phone.model.gain() == 100; }));

    g_env.m_tel.bUseDefault = 0;
    open(kTelephone);
    CSettings5& p = sheet->m_page5;
    EXPECT_EQ(g_env.m_device.strDtmfGain.get(), QStringLiteral("100"));
    EXPECT_EQ(ctl<QLabel>(p, CSettings5::IDC_GAIN_TEXT)->text(), QStringLiteral("H64"));
    EXPECT_EQ(ctl<QSlider>(p, CSettings5::IDC_GAIN)->value(), 100);
    EXPECT_TRUE(ctl<QRadioButton>(p, CSettings5::IDC_GAIN_USER)->isChecked());
    ctl<QSlider>(p, CSettings5::IDC_GAIN)->setValue(80);
    EXPECT_EQ(ctl<QLabel>(p, CSettings5::IDC_GAIN_TEXT)->text(), QStringLiteral("H50"));
    phone.model.clearReceived();
    ok();
    EXPECT_TRUE(devtest::WaitFor([&] { return phone.model.gain() == 80; }));
    EXPECT_EQ(g_env.m_tel.nDTMFGain, 80);
    EXPECT_EQ(g_env.m_tel.bUseDefault, 0);

    // Back to the telephone's own value: the reconnection note (the stored setting is a user
    // value), nothing sent at OK.
    open(kTelephone);
    EXPECT_EQ(ctl<QSlider>(sheet->m_page5, CSettings5::IDC_GAIN)->value(), 80);
    messages.clear();
    ctl<QRadioButton>(sheet->m_page5, CSettings5::IDC_GAIN_DEFAULT)->click();
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("초기값 설정시 장치를 PC에서 분리했다 다시 연결해야만 적용됩니다.")});
    EXPECT_FALSE(ctl<QSlider>(sheet->m_page5, CSettings5::IDC_GAIN)->isEnabled());
    phone.model.clearReceived();
    ok();
    EXPECT_EQ(g_env.m_tel.bUseDefault, 1);
    EXPECT_EQ(g_env.m_tel.nDTMFGain, 80);
    // A marker letter shows everything sent before it has arrived.
    const BYTE marker = 'M';
    usb.SendData(&marker, 1, DEVCMD_LETTER);
    ASSERT_TRUE(devtest::WaitFor([&] { return phone.model.receivedLetters().find('M') != std::string::npos; }));
    for (const std::string& frame : phone.model.received())
        EXPECT_NE(frame.rfind("G:", 0), 0u) << frame;

    // On a page that opened with the telephone's own value, choosing it again says nothing.
    open(kTelephone);
    messages.clear();
    ctl<QRadioButton>(sheet->m_page5, CSettings5::IDC_GAIN_DEFAULT)->click();
    EXPECT_TRUE(messages.isEmpty());
    cancel();

    sheet.reset();
    theApp.m_usb = nullptr;
    usb.Close();
    g_env.m_pBackMainWnd = nullptr;
}

// A reported gain above 199 fails the check until a user value is chosen and moved.
TEST_F(SettingsTest, TelephoneGainAboveTheRangeKeepsThePage)
{
    g_env.m_device.strDtmfGain = QStringLiteral("230");
    g_env.m_tel.bUseDefault = 1;
    open(kTelephone);
    ok();
    EXPECT_NE(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(messages.size(), 1);
    ctl<QRadioButton>(sheet->m_page5, CSettings5::IDC_GAIN_USER)->click();
    ctl<QSlider>(sheet->m_page5, CSettings5::IDC_GAIN)->setValue(150);
    ok();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(g_env.m_tel.nDTMFGain, 150);
}

// The prefix list follows the prefix combo's order and is refilled after the prefix dialog.
TEST_F(SettingsTest, TelephonePrefixList)
{
    addPrefix("8", 1);
    addPrefix("9", 5);
    open(kTelephone);
    QComboBox* list = ctl<QComboBox>(sheet->m_page5, CSettings5::IDC_PREFIXES);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("9"));
    EXPECT_EQ(list->currentIndex(), 0);
    CSettings5::s_runPrefixDialog = [this](QWidget*) { exec("DELETE FROM MRUInfo WHERE Flag = 2"); };
    ctl<QPushButton>(sheet->m_page5, CSettings5::IDC_PREFIX_EDIT)->click();
    EXPECT_EQ(list->count(), 0);
}
