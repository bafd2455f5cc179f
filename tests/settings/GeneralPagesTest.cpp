#include "SettingsFixture.h"

#include <QDate>

namespace {
QStringList items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}
void select(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.front());
}
}   // namespace

// Each check box of the general page shows its member and OK reads it back; only the customer
// window switch reaches the application object from the page itself.
TEST_F(SettingsTest, GeneralPageChecksLoadAndWriteBack)
{
    struct Row {
        int id;
        AInt* holder;
        int CSettings1::*member;
    } rows[] = {
        {CSettings1::IDC_AUTORUN, &theApp.m_fAutomaticRun, &CSettings1::m_fAutomaticRun},
        {CSettings1::IDC_STATUSWINDOW, &theApp.m_fStatusWindow, &CSettings1::m_fStatusWindow},
        {CSettings1::IDC_CUSTOMERWINDOW, &theApp.m_fCustomerWindow, &CSettings1::m_fCustomerWindow},
        {CSettings1::IDC_AUTOMATIC, &theApp.m_fAutomatic, &CSettings1::m_fAutomatic},
        {CSettings1::IDC_RECWINDOW, &theApp.m_fRecWindow, &CSettings1::m_fRecWindow},
    };
    for (bool start : {false, true}) {
        for (const Row& r : rows)
            *r.holder = start;
        open(0);
        for (const Row& r : rows) {
            QCheckBox* box = ctl<QCheckBox>(sheet->m_page1, r.id);
            EXPECT_EQ(box->isChecked(), start) << r.id;
            box->setChecked(!start);
        }
        ok();
        for (const Row& r : rows) {
            EXPECT_EQ(sheet->m_page1.*r.member, int(!start)) << r.id;
            if (r.id == CSettings1::IDC_CUSTOMERWINDOW)
                EXPECT_EQ(*r.holder, int(!start));
            else
                EXPECT_EQ(*r.holder, int(start)) << r.id << ": the apply step writes it";
        }
    }
    // Values no control edits go back unchanged.
    theApp.m_strBrowser = QStringLiteral("firefox");
    theApp.m_strSite = QStringLiteral("example.org");
    theApp.m_fIButton = 1;
    open(0);
    ok();
    EXPECT_EQ(sheet->m_page1.m_strBrowser, QStringLiteral("firefox"));
    EXPECT_EQ(sheet->m_page1.m_strSite, QStringLiteral("example.org"));
    EXPECT_EQ(sheet->m_page1.m_fIButton, 1);
}

// The password field shows only with language 22; other languages keep the password through OK.
TEST_F(SettingsTest, AdministratorPasswordField)
{
    g_env.m_strAdminPassword = QStringLiteral("secret1");
    theApp.m_nLanguage = 18;
    open(0);
    sheet->show();
    EXPECT_FALSE(ctl<QLineEdit>(sheet->m_page1, CSettings1::IDC_PASSWORD)->isVisible());
    EXPECT_FALSE(ctl<CHeaderStatic>(sheet->m_page1, CSettings1::IDC_HEADER_PASSWORD)->isVisible());
    EXPECT_TRUE(ctl<QLineEdit>(sheet->m_page1, CSettings1::IDC_PASSWORD)->text().isEmpty());
    ok();
    EXPECT_EQ(sheet->m_page1.m_strAdminPassword, QStringLiteral("secret1"));

    theApp.m_nLanguage = 22;
    open(0);
    sheet->show();
    QLineEdit* field = ctl<QLineEdit>(sheet->m_page1, CSettings1::IDC_PASSWORD);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("secret1"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    field->setText("another");
    ok();
    EXPECT_EQ(sheet->m_page1.m_strAdminPassword, QStringLiteral("another"));
    EXPECT_EQ(g_env.m_strAdminPassword.get(), QStringLiteral("secret1"));   // the apply step's
}

// The playback list: a stored name matches regardless of case (the last match wins), else the
// telephone's own device, else the first; OK stores the chosen name; no devices leaves it alone.
TEST_F(SettingsTest, PlaybackDeviceChoice)
{
    const QStringList outputs = {"Speakers", "Drav USB Velmora Audio", "speakers"};
    struct Case {
        QStringList devices;
        QString stored;
        int selected;
    } cases[] = {
        {outputs, "SPEAKERS", 2},
        {outputs, "Headset", 1},
        {{"Speakers", "HDMI"}, "Headset", 0},
        {{}, "Headset", -1},
    };
    for (const Case& c : cases) {
        vl::wave::NullBackend::instance()->setDeviceNames({"Mic"}, c.devices);
        theApp.m_strPlayDevice = c.stored;
        open(0);
        QComboBox* list = ctl<QComboBox>(sheet->m_page1, CSettings1::IDC_PLAYDEVICE);
        EXPECT_EQ(list->count(), c.devices.size());
        EXPECT_EQ(list->currentIndex(), c.selected) << c.stored.toStdString();
        ok();
        EXPECT_EQ(theApp.m_strPlayDevice.get(), c.selected < 0 ? c.stored : c.devices[c.selected]);
    }
}

// The recording page's controls load from its members and OK reads them back; the minimum length
// and clean-up age also reach the application object from the page.
TEST_F(SettingsTest, RecordingPageLoadsAndWritesBack)
{
    theApp.m_nCodec = 1;
    theApp.m_nRecSec = 7;
    theApp.m_nAutoDeleteMonth = 2;
    theApp.m_fAutoRemove = 1;
    theApp.m_fRemoveWave = 0;
    theApp.m_strWavePath = QStringLiteral("/data/wave");
    open(2);
    CSettings2& p = sheet->m_page2;
    sheet->show();
    EXPECT_EQ(ctl<QComboBox>(p, CSettings2::IDC_CODEC)->currentText(), QStringLiteral("GSM 6.10"));
    EXPECT_EQ(ctl<QComboBox>(p, CSettings2::IDC_RECSEC)->currentText(), QStringLiteral("7"));
    EXPECT_EQ(ctl<QComboBox>(p, CSettings2::IDC_RECSEC)->count(), 21);
    EXPECT_EQ(ctl<QComboBox>(p, CSettings2::IDC_DELETEMONTH)->currentText(), QStringLiteral("2"));
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings2::IDC_WAVEPATH)->text(), QStringLiteral("/data/wave"));
    EXPECT_TRUE(ctl<QComboBox>(p, CSettings2::IDC_DELETEMONTH)->isVisible());

    ctl<QCheckBox>(p, CSettings2::IDC_AUTOREMOVE)->click();
    EXPECT_FALSE(ctl<QComboBox>(p, CSettings2::IDC_DELETEMONTH)->isVisible());
    EXPECT_FALSE(ctl<QLabel>(p, CSettings2::IDC_DELETEMONTH_LABEL)->isVisible());
    ctl<QComboBox>(p, CSettings2::IDC_CODEC)->setCurrentIndex(0);
    ctl<QComboBox>(p, CSettings2::IDC_RECSEC)->setCurrentIndex(12);
    ctl<QComboBox>(p, CSettings2::IDC_DELETEMONTH)->setCurrentIndex(2);
    ctl<QCheckBox>(p, CSettings2::IDC_REMOVEWAVE)->setChecked(true);

    // Folder pickers: a choice becomes the field's value, closing without one keeps it.
    folders = {"/data/calls", ""};
    ctl<QPushButton>(p, CSettings2::IDC_WAVEPATH_BROWSE)->click();
    ctl<QPushButton>(p, CSettings2::IDC_VOICEMAILPATH_BROWSE)->click();
    EXPECT_EQ(browseTitles, (QStringList{QString::fromUtf8("통화내용 Wave파일을 저장할 폴더를 선택하십시오."), QString::fromUtf8("보이스메일 Wave파일을 저장할 폴더를 선택하십시오.")}));
    EXPECT_EQ(ctl<QLineEdit>(p, CSettings2::IDC_WAVEPATH)->text(), QStringLiteral("/data/calls"));
    const QString voiceMail = theApp.m_strVoiceMailPath.get();
    // The hidden media-player field takes the program picked in the file-open dialog.
    QString filter;
    SetSettingsFileOpenHandler([&](const QString& f, QString* path) {
        filter = f;
        *path = QStringLiteral("/opt/player.exe");
        return true;
    });
    p.OnBrowsePlayer();
    SetSettingsFileOpenHandler(nullptr);
    EXPECT_EQ(filter, QStringLiteral("Execute files (*.exe)"));
    ok();
    EXPECT_EQ(p.m_strPlayerPath, QStringLiteral("/opt/player.exe"));
    EXPECT_EQ(p.m_nCodec, 0);
    EXPECT_EQ(p.m_nRecSec, 12);
    EXPECT_EQ(p.m_nAutoDeleteMonth, 3);
    EXPECT_EQ(p.m_fAutoRemove, 0);
    EXPECT_EQ(p.m_fRemoveWave, 1);
    EXPECT_EQ(p.m_strWavePath, QStringLiteral("/data/calls"));
    EXPECT_EQ(p.m_strVoiceMailPath, voiceMail);
    EXPECT_EQ(theApp.m_nRecSec, 12);
    EXPECT_EQ(theApp.m_nAutoDeleteMonth, 3);
    EXPECT_EQ(theApp.m_nCodec, 1);   // the apply step's
    EXPECT_EQ(theApp.m_strWavePath.get(), QStringLiteral("/data/wave"));
}

// Stored values outside the lists: a minimum length above 20 shows nothing and stores 0; a
// clean-up age outside 1 to 3 shows and stores its nearest age, never less than a month.
TEST_F(SettingsTest, RecordingPageValuesOutsideTheLists)
{
    struct Case {
        int recSec, month, shownMonth;
    } cases[] = {{25, 0, 1}, {21, 7, 3}, {-1, -4, 1}};
    for (const Case& c : cases) {
        theApp.m_nRecSec = c.recSec;
        theApp.m_nAutoDeleteMonth = c.month;
        open(2);
        EXPECT_EQ(ctl<QComboBox>(sheet->m_page2, CSettings2::IDC_RECSEC)->currentIndex(), -1);
        EXPECT_EQ(ctl<QComboBox>(sheet->m_page2, CSettings2::IDC_DELETEMONTH)->currentText(), QString::number(c.shownMonth));
        ok();
        EXPECT_EQ(theApp.m_nRecSec, 0);
        EXPECT_EQ(theApp.m_nAutoDeleteMonth, c.shownMonth);
    }
}

// Choosing DT then UN previews the date and the number's sample and stores "DT|UN|"; moving every
// element back gives the bare preview and an empty element setting.
TEST_F(SettingsTest, RecordingNameElements)
{
    theApp.m_strFileNameElement = QString();
    theApp.SetSelectedElements(QString());
    open(2);
    CSettings2& p = sheet->m_page2;
    QListWidget* pool = ctl<QListWidget>(p, CSettings2::IDC_ELEMENTS);
    QListWidget* chosen = ctl<QListWidget>(p, CSettings2::IDC_CHOSEN);
    QLineEdit* preview = ctl<QLineEdit>(p, CSettings2::IDC_PREVIEW);
    EXPECT_EQ(items(pool).size(), theApp.m_arrElements.size());
    EXPECT_EQ(preview->text(), QStringLiteral("xxxxxxxx.wav"));
    const QString date = theApp.ElementCodeToName("DT"), name = theApp.ElementCodeToName("UN");
    select(pool, date);
    p.OnMoveRight();
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    const QPoint at = pool->visualItemRect(pool->findItems(name, Qt::MatchExactly).front()).center();
    QTest::mouseClick(pool->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(pool->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(items(chosen), (QStringList{date, name}));
    const QString today = QDate::currentDate().toString(QString::fromUtf8("yyyy년MM월dd일"));
    EXPECT_EQ(preview->text(), today + QString::fromUtf8("_전화번호_xxxxxxxx.wav"));

    // Up and down: the first and last entries stay; a move keeps the selection.
    chosen->setCurrentRow(0);
    p.OnMoveUp();
    EXPECT_EQ(items(chosen), (QStringList{date, name}));
    p.OnMoveDown();
    EXPECT_EQ(items(chosen), (QStringList{name, date}));
    EXPECT_EQ(chosen->currentRow(), 1);
    p.OnMoveDown();
    EXPECT_EQ(items(chosen), (QStringList{name, date}));
    p.OnMoveUp();
    EXPECT_EQ(items(chosen), (QStringList{date, name}));
    ok();
    EXPECT_EQ(theApp.m_strFileNameElement.get(), QStringLiteral("DT|UN|"));
    EXPECT_EQ(theApp.m_arrSelectedElements, (QStringList{"DT", "UN"}));

    open(2);
    CSettings2& again = sheet->m_page2;
    chosen = ctl<QListWidget>(again, CSettings2::IDC_CHOSEN);
    EXPECT_EQ(items(chosen), (QStringList{date, name}));
    while (chosen->count() > 0) {
        chosen->setCurrentRow(0);
        again.OnMoveLeft();
    }
    again.OnMoveLeft();   // nothing selected: nothing happens
    EXPECT_EQ(ctl<QLineEdit>(again, CSettings2::IDC_PREVIEW)->text(), QStringLiteral("xxxxxxxx.wav"));
    ok();
    EXPECT_EQ(theApp.m_strFileNameElement.get(), QString());
    EXPECT_TRUE(theApp.m_arrSelectedElements.isEmpty());
}
