/*
 * Follows settings between the user's profile, Velmora.ini and the running program. A test stores
 * values through vl::Profile::user() or as a plain file, lets LoadSettings or LoadIni fill a
 * CVelmoraApp and the global g_env, and compares what arrived; the save tests then go back the
 * other way. SettingsCatalogue ties section and key to a getter, so two tests can walk through the
 * catalogue without naming fields. m_strAppPath is set before LoadSettings because default folders
 * lie below it. g_env outlives the CVelmoraApp objects, so values can remain from an earlier load.
 */
#include "OwnProcess.h"
#include "CoreFixture.h"
#include "PrivateSecretService.h"
#include "core/ProgramHome.h"
#include "core/Settings.h"
#include "platform/profile/Profile.h"
#include "platform/secret/Secret.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <map>

namespace {

struct Expected {
    const char* section;
    const char* key;
    QVariant value;   // texts: "$HOME" stands for the program folder
};

// The whole catalogue with the defaults a user gets on a new installation.
std::vector<Expected> expectedDefaults()
{
    // The fixed keys come first; the loop below adds the numbered alarm keys. The test also
    // compares the number of rows, so a key added to the catalogue needs a row here even if its
    // default is empty or zero.
    std::vector<Expected> e = {
        {"", "Language", 18},
        {"Run", "nModel", 0},
        {"Run", "nRecordMode", 0},
        {"Run", "nPlayMode", 2},
        {"Run", "BranchCode", "000001"},
        {"Run", "nPartialRec", 0},
        {"Run", "nAutoUpdate", 1},
        {"Recording", "nPortNo", 0},
        {"Recording", "fRecWindow", 1},
        {"Recording", "fAutomatic", 1},
        {"Recording", "fAutomaticRun", 0},
        {"Recording", "fStatusWindow", 0},
        {"Recording", "fCustomerWindow", 0},
        {"User", "strEmail", ""},
        {"User", "fIButton", 0},
        {"User", "strBrowser", "explorer"},
        {"User", "strSite", ""},
        {"SERVER", "bServerType", 0},
        {"Email", "fESMTPUse", 0},
        {"Email", "MailServer", "POP3"},
        {"Email", "POP3Addr", ""},
        {"Email", "POP3Id", ""},
        {"Email", "POP3Pwd", ""},
        {"Email", "SMTPAddr", ""},
        {"Email", "ESMTPId", ""},
        {"Email", "ESMTPPwd", ""},
        {"Wave", "nCodec", 1},
        {"Wave", "fUseBkCompression", 1},
        {"Wave", "strWavePath", "$HOME/Database/Wave"},
        {"Wave", "strVoiceMailPath", "$HOME/VoiceMail"},
        {"Wave", "fRemoveWave", 1},
        {"Wave", "fUseRecorder", 0},
        {"Wave", "nAutoDeleteMonth", 1},
        {"Wave", "nRecSec", 5},
        {"Wave", "fAutoRemove", 0},
        {"Ars", "fMonitorAlarm", 0},
        {"Ars", "fEmailAlarm", 0},
        {"Ars", "fHeadsetAlarm", 0},
        {"Ars", "fCallAlarm", 0},
        {"Ars", "nRingCount", 15},
        {"Ars", "strEmailID", ""},
        {"Ars", "strPasswd", "7394"},
        {"Ars", "strAlarmTelno", ""},
        {"Ars", "strGreetingFile0", "$HOME/GreetingWave/Greeting_1.wav"},
        {"Ars", "strGreetingFile1", "$HOME/GreetingWave/Greeting_2.wav"},
        {"Ars", "strGreetingFile2", "$HOME/GreetingWave/Greeting_3.wav"},
        {"Ars", "strGreetingFile3", "$HOME/GreetingWave/Greeting_4.wav"},
        {"Ars", "strGreetingFile4", "$HOME/GreetingWave/Greeting_5.wav"},
        {"Ars", "nGreetingFile", 0},
        {"Ars", "nAlarmOpt", 0},
        {"Ars", "bUseArs", 1},
        {"Ars", "nUseToneDetect", 0},
        {"Tel", "fAutocall", 0},
        {"Tel", "fMonitoNotify", 0},
        {"Tel", "fSoundNotify", 0},
        {"Tel", "fTelNotify", 0},
        {"Tel", "fHoofreshtime", 500},
        {"Tel", "fRingcount", 10},
        {"Tel", "strPrfix", ""},
        {"Tel", "strLocalNo", "02"},
        {"Tel", "strPullno", ""},
        {"Tel", "strTransferNo", ""},
        {"Tel", "strWaveNotifyFile", "$HOME/RingWave/RingIn.wav"},
        {"Tel", "nPrefix", 1},
        {"Tel", "nFwdCancel", 1},
        {"Tel", "nDTMFGain", 64},
        {"Tel", "bUseDefault", 1},
        {"Vol", "nMainVol", 9},
        {"Vol", "nMailVol", 9},
        {"Vol", "nMainMicVol", 9},
        {"Vol", "nMailMicVol", 9},
        {"VelmoraFTP", "strLogPath", "$HOME/Log"},
        {"VelmoraFTP", "strServerIPAddress", ""},
        {"VelmoraFTP", "strServerIPAddressSecondary", ""},
        {"VelmoraFTP", "nServerPortNo", 55555},
        {"VelmoraFTP", "nCenterPortNo", 55556},
        {"VelmoraFTP", "fSavePassword", 0},
        {"VelmoraFTP", "fAutoLogin", 0},
        {"VelmoraFTP", "strUsername", "DRAV"},
        {"VelmoraFTP", "strPassword", "KZWP"},
        {"Settings", "FileNameElement", ""},
        {"Settings", "playdevice", ""},
    };
    static const char* const alarmKeys[] = {"wMsgType", "wDayMode", "fSentSet", "fIsSend", "strDialNo", "strWaveFile",
                                            "uSendDate"};
    // Expected holds a bare const char*, so the names put together here need storage that lives on
    // after the return. With local arrays key would point at freed memory.
    static QByteArray names[3][7];
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 7; ++k) {
            names[i][k] = QByteArray(alarmKeys[k]) + QByteArray::number(i);
            // For i = 1 this gives 1 for wMsgType1 and wDayMode1, an empty text for strDialNo1,
            // and 0 for fSentSet1, fIsSend1 and uSendDate1; strWaveFile1 becomes
            // $HOME/RingWave/Alarm1.wav just below. Three alarms of seven keys add 21 rows.
            QVariant v = (k < 2) ? QVariant(1) : (k == 4 ? QVariant("") : QVariant(0));
            if (k == 5)
                v = QString("$HOME/RingWave/Alarm%1.wav").arg(i);
            e.push_back({"Alarm", names[i][k].constData(), v});
        }
    }
    return e;
}

// Puts the real folder in place of $HOME: with a home of /tmp/u, $HOME/Log becomes /tmp/u/Log.
// Integers come back as they are, so the caller can choose between a numeric and a text comparison
// by the type.
QVariant resolve(QVariant v, const QString& home)
{
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ||
        v.typeId() == QMetaType::Char || v.canConvert<QString>()) {
        // An int converts to QString too, so it passes the outer condition and has to be held back
        // here; otherwise it would return as a text and the numeric comparison would be missed.
        if (v.typeId() != QMetaType::Int)
            return v.toString().replace("$HOME", home);
    }
    return v;
}

// The map points into the given vector, so the catalogue must outlive the map and must not grow
// meanwhile. The caller keeps it in a named variable; a temporary would be gone before the first
// lookup.
std::map<QString, const SettingKey*> byName(const std::vector<SettingKey>& catalogue)
{
    std::map<QString, const SettingKey*> m;
    for (const SettingKey& k : catalogue)
        m[k.section + "/" + k.key] = &k;
    return m;
}

}   // namespace

class SettingsTest : public CoreTest {};

// WHEN the profile is empty THEN every key of the catalogue reads its default, and the catalogue
// holds exactly the keys a user's profile has.
TEST_F(SettingsTest, EmptyProfileGivesTheDefaultsOfTheWholeCatalogue)
{
    CVelmoraApp app;
    app.m_strAppPath = home->home();
    app.LoadSettings();
    const auto catalogue = SettingsCatalogue(app, g_env);
    auto keys = byName(catalogue);
    const auto expected = expectedDefaults();
    // Equal counts together with the search for each expected name also catch a catalogue key that
    // the table lacks, which the loop alone would pass over.
    EXPECT_EQ(keys.size(), expected.size());
    for (const Expected& e : expected) {
        const QString name = QString(e.section) + "/" + e.key;
        auto it = keys.find(name);
        ASSERT_NE(it, keys.end()) << qPrintable(name);
        const QVariant want = resolve(e.value, home->home());
        if (want.typeId() == QMetaType::Int)
            EXPECT_EQ(it->second->get().toInt(), want.toInt()) << qPrintable(name);
        else
            EXPECT_EQ(it->second->get().toString(), want.toString()) << qPrintable(name);
    }
    // The recordings' folder and the FTP agent's log folder are made at start.
    EXPECT_TRUE(QDir(home->path("Database/Wave")).exists());
    EXPECT_TRUE(QDir(home->path("Log")).exists());
}

// WHEN each key holds a value of its own THEN loading reads it, and saving and loading again
// gives the same value back for every key.
TEST_F(SettingsTest, EveryKeyReadsBackWhatWasWritten)
{
    vl::Profile& profile = vl::Profile::user();
    std::map<QString, QVariant> written;
    {
        CVelmoraApp probe;
        probe.m_strAppPath = home->home();
        // The running number makes the values differ from key to key, so a value read from a
        // neighbour's key shows. If the fifth key is an Int it gets 1005; if it is a text it gets
        // v5값, whose last letter also tries text beyond ASCII. strWavePath needs a full path, as
        // loading would replace a relative one by the default folder.
        int n = 0;
        for (const SettingKey& k : SettingsCatalogue(probe, g_env)) {
            ++n;
            const QString name = k.section + "/" + k.key;
            QVariant v;
            if (k.key == "nModel")
                v = 0;   // keeps the FTP agent's keys in play
            else if (k.type == SettingKey::Type::Int)
                v = 1000 + n;
            else if (k.key == "strWavePath")
                v = home->path(QString("rec%1").arg(n));
            else
                v = QString("v%1값").arg(n);
            if (v.typeId() == QMetaType::Int)
                profile.WriteProfileInt(k.section, k.key, v.toInt());
            else
                profile.WriteProfileString(k.section, k.key, v.toString());
            written[name] = v;
        }
        profile.Sync();
    }
    // Loads into a new CVelmoraApp on both calls and compares with the same map, so a value lost
    // or changed by saving shows in the second pass.
    auto check = [&](const char* when) {
        CVelmoraApp app;
        app.m_strAppPath = home->home();
        app.LoadSettings();
        for (const SettingKey& k : SettingsCatalogue(app, g_env)) {
            const QString name = k.section + "/" + k.key;
            if (k.key == "nAutoUpdate")
                continue;   // read only for the models without the FTP agent
            const QVariant want = written[name];
            if (want.typeId() == QMetaType::Int)
                EXPECT_EQ(k.get().toInt(), want.toInt()) << when << " " << qPrintable(name);
            else
                EXPECT_EQ(k.get().toString(), want.toString()) << when << " " << qPrintable(name);
        }
        return true;
    };
    check("first load");
    {
        CVelmoraApp app;
        app.m_strAppPath = home->home();
        app.LoadSettings();
        app.SaveSettings();
    }
    // The second pass is meant to read what was saved, not what a profile object still holds, so
    // the user's profile is reset first. The reference taken at the top is not used after this.
    vl::Profile::resetUser();
    check("after save");
    // The protected keys are not in the clear in the profile file.
    const QByteArray file = velmora::test::readFile(vl::Profile::user().fileName());
    // The probe stored these four in the clear, so their absence shows that SaveSettings replaced
    // them. The v in front and the 값 behind keep one value from being found inside another: v7값 is
    // not part of v17값.
    for (const char* key : {"Email/POP3Pwd", "Email/ESMTPPwd", "VelmoraFTP/strPassword", "Ars/strPasswd"}) {
        const QString clear = written[key].toString();
        EXPECT_FALSE(file.contains(clear.toUtf8())) << key;
    }
}

// WHEN the desktop's Secret Service runs THEN the saved mail password, the remote-access PIN and
// the administrator password are protected under its key, with no key file beside the settings;
// a PIN and a password stored in the clear before are read and protected at the next save.
TEST_F(SettingsTest, SecretsAreProtectedUnderTheSecretServiceKey)
{
    if (!velmora::test::RunsInItsOwnProcess())
        return;
    velmora::test::PrivateSecretService service;
    ASSERT_TRUE(service.start()) << qPrintable(service.error());
    vl::Profile& profile = vl::Profile::user();
    profile.WriteProfileString("Ars", "strPasswd", "0123");
    profile.WriteProfileString("Email", "ESMTPPwd", "smtp-secret");
    profile.Sync();
    {
        CVelmoraApp app;
        app.m_strAppPath = home->home();
        app.LoadSettings();
        EXPECT_EQ(g_env.m_ars.strPasswd.get(), "0123");
        EXPECT_EQ(g_env.m_mail.ESMTPPwd.get(), "smtp-secret");
        app.SaveSettings();
        g_env.m_strAdminPassword = QStringLiteral("admin-secret");
        ASSERT_TRUE(g_env.SaveAdminPassword());
    }
    vl::Profile::resetUser();
    const QByteArray file = velmora::test::readFile(vl::Profile::user().fileName());
    for (const char* clear : {"0123", "smtp-secret", "admin-secret"})
        EXPECT_FALSE(file.contains(clear)) << clear;
    // A file without the clear PIN could also mean that nothing was stored; this shows that a
    // protected value is there.
    EXPECT_TRUE(vl::secret::IsProtected(vl::Profile::user().GetProfileString("Ars", "strPasswd", QString())));
    EXPECT_FALSE(QFile::exists(home->configHome() + "/DRAV/velmora.key"));

    CVelmoraApp app;
    app.m_strAppPath = home->home();
    // g_env is the same object as in the block above and still holds both values. Without emptying
    // them the checks after loading would pass even if nothing was read.
    g_env.m_ars.strPasswd = QString();
    g_env.m_mail.ESMTPPwd = QString();
    app.LoadSettings();
    EXPECT_EQ(g_env.m_ars.strPasswd.get(), "0123");
    EXPECT_EQ(g_env.m_mail.ESMTPPwd.get(), "smtp-secret");
    EXPECT_EQ(g_env.LoadAdminPassword(), "admin-secret");
}

// Stored texts that do not fit are handled field by field: a relative recordings folder gives way
// to the default, an over-long mail id is cut, here from 30 letters to 19, and a password is taken
// whole even when it is long and stored in the clear.
TEST_F(SettingsTest, StoredValuesAreTakenAsThePlatformNeeds)
{
    vl::Profile& profile = vl::Profile::user();
    profile.WriteProfileString("Wave", "strWavePath", "Recordings");                   // not absolute
    profile.WriteProfileString("Email", "POP3Id", QString(30, 'u'));                   // too wide for its field
    profile.WriteProfileString("Email", "ESMTPPwd", "a-clear-password-of-28-chars");   // clear, by hand, long
    profile.Sync();
    CVelmoraApp app;
    app.m_strAppPath = home->home();
    app.LoadSettings();
    EXPECT_EQ(app.m_strWavePath.get(), home->path("Database/Wave"));
    EXPECT_EQ(g_env.m_mail.POP3Id.get(), QString(19, 'u'));
    // A password is kept whole: a cut password would be another password.
    EXPECT_EQ(g_env.m_mail.ESMTPPwd.get(), "a-clear-password-of-28-chars");

    // The same app loads again, so an accepted folder has to replace the default put in by the
    // first load, and LoadSettings makes the folder.
    profile.WriteProfileString("Wave", "strWavePath", home->path("D/Rec"));
    profile.Sync();
    app.LoadSettings();
    EXPECT_EQ(app.m_strWavePath.get(), home->path("D/Rec"));
    EXPECT_TRUE(QDir(home->path("D/Rec")).exists());
}

// WHEN the model has no FTP agent THEN the profile gets no FTP keys but the update switch.
TEST_F(SettingsTest, ModelWithoutFtpAgentKeepsNoAgentKeys)
{
    vl::Profile::user().WriteProfileInt("Run", "nModel", 1);
    vl::Profile::user().Sync();
    CVelmoraApp app;
    app.m_strAppPath = home->home();
    app.LoadSettings();
    app.SaveSettings();
    // Reads the file directly, past vl::Profile and the catalogue, so that defaults filled in on
    // reading cannot hide whether a key was written.
    QSettings raw(vl::Profile::user().fileName(), QSettings::IniFormat);
    EXPECT_TRUE(raw.childGroups().contains("Run"));
    EXPECT_FALSE(raw.childGroups().contains("VelmoraFTP"));
    EXPECT_TRUE(raw.contains("Run/nAutoUpdate"));
    EXPECT_FALSE(raw.contains("Language"));   // read, never written
}

// Shows how lines are read: spaces round the equals sign do not count, 3x gives its leading number
// 3, a minus sign is kept, t counts as true, and abc gives 0 and not the 3 that a missing key
// gets.
TEST_F(SettingsTest, HandWrittenIniIsReadWithItsOwnRules)
{
    velmora::test::writeFile(home->path("Velmora.ini"),
                             "[telephone]\nline reversal = 2\n"
                             "[Config]\nDebug Level=3x\nUse Primary Sound=1\nCallBack Method=CALLBACK_THREAD\n"
                             "[Voice-mail]\nVoice Detection=t\nRingback interval=-7\nRetry count=abc\n");
    g_env.LoadIni();
    EXPECT_EQ(g_env.m_nLineReversal.load(), 2);
    EXPECT_EQ(g_env.m_nDebugLevel.load(), 3);
    EXPECT_EQ(g_env.m_bUsePrimarySound.load(), 1);
    EXPECT_EQ(g_env.m_strCallbackMethod.get(), "CALLBACK_THREAD");
    EXPECT_EQ(g_env.m_bVoiceDetection.load(), 1);
    EXPECT_EQ(g_env.m_nRingbackInterval.load(), -7);
    EXPECT_EQ(g_env.m_nRetryCount.load(), 0);

    // Each round replaces the whole file. An empty value means 0 here, while a missing key means
    // 1, as the next test shows, so the two must not be treated alike.
    for (auto [text, want] : std::vector<std::pair<const char*, int>>{{"true", 1}, {"F", 0}, {"", 0}}) {
        velmora::test::writeFile(home->path("Velmora.ini"), QByteArray("[Voice-mail]\nVoice Detection=") + text + "\n");
        g_env.LoadIni();
        EXPECT_EQ(g_env.m_bVoiceDetection.load(), want) << text;
    }
}

TEST_F(SettingsTest, MissingIniGivesDefaultsAndDeviceInfoCreatesIt)
{
    g_env.LoadIni();
    EXPECT_EQ(g_env.m_nLineReversal.load(), 0);
    EXPECT_EQ(g_env.m_strCallbackMethod.get(), "CALLBACK_WINDOW");
    EXPECT_EQ(g_env.m_bVoiceDetection.load(), 1);
    EXPECT_EQ(g_env.m_nRingbackInterval.load(), 5);
    EXPECT_EQ(g_env.m_nRetryCount.load(), 3);

    g_env.m_device.strDeviceVersion = "VLMR0802";
    g_env.m_device.strDtmfGain = "64";
    g_env.SaveDeviceInfo();
    QString v;
    // The fallback is an empty text, so only a value present in the file can pass. Finding the
    // callback method too shows that SaveDeviceInfo writes more than the device's own section.
    vl::GetPrivateProfileString("Device Info", "Device Version", "", &v, 256, velmora::IniPath());
    EXPECT_EQ(v, "VLMR0802");
    vl::GetPrivateProfileString("Config", "CallBack Method", "", &v, 256, velmora::IniPath());
    EXPECT_EQ(v, "CALLBACK_WINDOW");
}

// The flag decides the direction: SetAutoRun writes the entry for 1 and deletes it for 0, and both
// count as success. A folder that cannot be made gives false and a line in the log.
TEST_F(SettingsTest, RunAtLogonWritesAndRemovesTheAutostartEntry)
{
    CVelmoraApp app;
    app.m_strAppPath = home->home();
    app.m_fAutomaticRun = 1;
    ASSERT_TRUE(app.SetAutoRun());
    const QString entry = vl::AutostartFile("velmora-desk");
    EXPECT_TRUE(QFile::exists(entry));
    app.m_fAutomaticRun = 0;
    ASSERT_TRUE(app.SetAutoRun());
    EXPECT_FALSE(QFile::exists(entry));

    // An autostart folder that cannot be made (a plain file stands in its place) is reported.
    QDir(QFileInfo(entry).absolutePath()).removeRecursively();
    velmora::test::writeFile(QFileInfo(entry).absolutePath(), "not a folder");
    app.m_fAutomaticRun = 1;
    EXPECT_FALSE(app.SetAutoRun());
    EXPECT_TRUE(todaysLog().contains("run at logon not applied"));
}
