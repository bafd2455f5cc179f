#include "core/Settings.h"

#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/ProgramHome.h"
#include "core/StartupServices.h"
#include "core/VelmoraApp.h"
#include "platform/profile/Profile.h"
#include "platform/secret/Secret.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

using Scope = SettingKey::Scope;
using Type = SettingKey::Type;

// Binds an integer entry to an atomic holder. The accessors keep a reference to the holder, so it
// must outlive the entry; values cross as int and are cast to the holder's own type when stored.
template <class Atomic>
SettingKey intKey(const QString& section, const QString& key, int def, Atomic& holder, Scope scope = Scope::Always)
{
    SettingKey k;
    k.section = section;
    k.key = key;
    k.type = Type::Int;
    k.scope = scope;
    k.defaultValue = [def] { return QVariant(def); };
    k.get = [&holder] { return QVariant(static_cast<int>(holder.load())); };
    k.set = [&holder](const QVariant& v) { holder.store(static_cast<typename Atomic::value_type>(v.toInt())); };
    return k;
}

SettingKey textKey(const QString& section, const QString& key, std::function<QString()> def, LockedString& holder,
                   Scope scope = Scope::Always)
{
    SettingKey k;
    k.section = section;
    k.key = key;
    k.type = Type::Text;
    k.scope = scope;
    k.defaultValue = [def] { return QVariant(def()); };
    k.get = [&holder] { return QVariant(holder.get()); };
    k.set = [&holder](const QVariant& v) { holder.set(v.toString()); };
    return k;
}

SettingKey textKey(const QString& section, const QString& key, const QString& def, LockedString& holder,
                   Scope scope = Scope::Always)
{
    return textKey(
        section, key, [def] { return def; }, holder, scope);
}

SettingKey mailKey(
    const QString& key, int width, LockedString& holder, bool isPassword,
    std::function<QString()> def = [] { return QString(); })
{
    SettingKey k = textKey("Email", key, std::move(def), holder);
    k.width = width;
    k.isProtected = isPassword;
    return k;
}

}   // namespace

// Builds a fresh list on each call, and its entries refer to app and env without owning them. A
// setting added here is loaded and saved without further code. Its place matters: an entry with a
// scope other than Always must come after nModel.
std::vector<SettingKey> SettingsCatalogue(CVelmoraApp& app, CGlobalEnv& env)
{
    // A copy taken now: path defaults are joined from it here, so a later change of the
    // application path shows only in a newly built catalogue.
    const QString home = app.m_strAppPath.get();
    std::vector<SettingKey> c;

    SettingKey language = intKey(QString(), "Language", 18, app.m_nLanguage);
    language.readOnly = true;
    c.push_back(language);

    // Decides the scope test of the entries below, so it stands ahead of nAutoUpdate and the
    // VelmoraFTP block.
    c.push_back(intKey("Run", "nModel", 0, app.m_nModel));
    c.push_back(intKey("Run", "nRecordMode", 0, app.m_nRecordMode));
    c.push_back(intKey("Run", "nPlayMode", 2, app.m_nPlayMode));
    c.push_back(textKey("Run", "BranchCode", "000001", app.m_strBranchCode));
    c.push_back(intKey("Run", "nPartialRec", 0, app.m_nPartialRec));
    c.push_back(intKey("Run", "nAutoUpdate", 1, app.m_nAutoUpdate, Scope::OtherModels));

    c.push_back(intKey("Recording", "nPortNo", 0, app.m_nPortNo));
    c.push_back(intKey("Recording", "fRecWindow", 1, app.m_fRecWindow));
    c.push_back(intKey("Recording", "fAutomatic", 1, app.m_fAutomatic));
    c.push_back(intKey("Recording", "fAutomaticRun", 0, app.m_fAutomaticRun));
    c.push_back(intKey("Recording", "fStatusWindow", 0, app.m_fStatusWindow));
    c.push_back(intKey("Recording", "fCustomerWindow", 0, app.m_fCustomerWindow));

    // This platform keeps no system-wide default mail account, so the defaults stay empty.
    c.push_back(textKey("User", "strEmail", QString(), app.m_strEmail));
    c.push_back(intKey("User", "fIButton", 0, app.m_fIButton));
    c.push_back(textKey("User", "strBrowser", "explorer", app.m_strBrowser));
    c.push_back(textKey("User", "strSite", QString(), app.m_strSite));
    c.push_back(intKey("SERVER", "bServerType", 0, app.m_bServerType));

    MailSettings& m = env.m_mail;
    c.push_back(intKey("Email", "fESMTPUse", 0, m.fESMTPUse));
    c.push_back(mailKey("MailServer", MailSettings::kMailServerWidth, m.MailServer, false, [] { return QStringLiteral("POP3"); }));
    c.push_back(mailKey("POP3Addr", MailSettings::kAddrWidth, m.POP3Addr, false));
    c.push_back(mailKey("POP3Id", MailSettings::kIdWidth, m.POP3Id, false));
    c.push_back(mailKey("POP3Pwd", MailSettings::kPwdWidth, m.POP3Pwd, true));
    c.push_back(mailKey("SMTPAddr", MailSettings::kAddrWidth, m.SMTPAddr, false));
    c.push_back(mailKey("ESMTPId", MailSettings::kIdWidth, m.ESMTPId, false));
    c.push_back(mailKey("ESMTPPwd", MailSettings::kPwdWidth, m.ESMTPPwd, true));

    c.push_back(intKey("Wave", "nCodec", CVelmoraApp::IsNT6OrLater() ? 1 : 0, app.m_nCodec));
    c.push_back(intKey("Wave", "fUseBkCompression", 1, app.m_fUseBkCompression));
    c.push_back(textKey("Wave", "strWavePath", home + "/Database/Wave", app.m_strWavePath));
    c.push_back(textKey("Wave", "strVoiceMailPath", home + "/VoiceMail", app.m_strVoiceMailPath));
    c.push_back(intKey("Wave", "fRemoveWave", 1, app.m_fRemoveWave));
    c.push_back(intKey("Wave", "fUseRecorder", 0, app.m_fUseRecorder));
    c.push_back(intKey("Wave", "nAutoDeleteMonth", 1, app.m_nAutoDeleteMonth));
    c.push_back(intKey("Wave", "nRecSec", 5, app.m_nRecSec));
    c.push_back(intKey("Wave", "fAutoRemove", 0, app.m_fAutoRemove));

    ArsSettings& a = env.m_ars;
    c.push_back(intKey("Ars", "fMonitorAlarm", 0, a.fMonitorAlarm));
    c.push_back(intKey("Ars", "fEmailAlarm", 0, a.fEmailAlarm));
    c.push_back(intKey("Ars", "fHeadsetAlarm", 0, a.fHeadsetAlarm));
    c.push_back(intKey("Ars", "fCallAlarm", 0, a.fCallAlarm));
    c.push_back(intKey("Ars", "nRingCount", 15, a.nRingCount));
    c.push_back(textKey("Ars", "strEmailID", QString(), a.strEmailID));
    // The remote-access PIN is a setting like the others (factory value "7394"), stored protected.
    SettingKey pin = textKey("Ars", "strPasswd", "7394", a.strPasswd);
    // textKey has no argument for protection, so the flag is set on the entry before it is added;
    // push_back stores a copy, and a later change here would not reach the list.
    pin.isProtected = true;
    c.push_back(pin);
    c.push_back(textKey("Ars", "strAlarmTelno", QString(), a.strAlarmTelno));
    // Keys count from 0 and file names from 1: strGreetingFile0 defaults to Greeting_1.wav and
    // strGreetingFile4 to Greeting_5.wav.
    for (int i = 0; i < 5; ++i)
        c.push_back(textKey("Ars", QString("strGreetingFile%1").arg(i),
                            home + QString("/GreetingWave/Greeting_%1.wav").arg(i + 1), a.strGreetingFile[i]));
    c.push_back(intKey("Ars", "nGreetingFile", 0, a.nGreetingFile));
    c.push_back(intKey("Ars", "nAlarmOpt", 0, a.nAlarmOpt));
    c.push_back(intKey("Ars", "bUseArs", 1, a.bUseArs));
    c.push_back(intKey("Ars", "nUseToneDetect", 0, a.nUseToneDetect));

    TelSettings& t = env.m_tel;
    c.push_back(intKey("Tel", "fAutocall", 0, t.fAutocall));
    c.push_back(intKey("Tel", "fMonitoNotify", 0, t.fMonitoNotify));
    c.push_back(intKey("Tel", "fSoundNotify", 0, t.fSoundNotify));
    c.push_back(intKey("Tel", "fTelNotify", 0, t.fTelNotify));
    c.push_back(intKey("Tel", "fHoofreshtime", 500, t.fHoofreshtime));
    c.push_back(intKey("Tel", "fRingcount", 10, t.fRingcount));
    c.push_back(textKey("Tel", "strPrfix", QString(), t.strPrfix));
    c.push_back(textKey("Tel", "strLocalNo", "02", t.strLocalNo));
    c.push_back(textKey("Tel", "strPullno", QString(), t.strPullno));
    c.push_back(textKey("Tel", "strTransferNo", QString(), t.strTransferNo));
    c.push_back(textKey("Tel", "strWaveNotifyFile", home + "/RingWave/RingIn.wav", t.strWaveNotifyFile));
    c.push_back(intKey("Tel", "nPrefix", 1, t.nPrefix));
    c.push_back(intKey("Tel", "nFwdCancel", 1, t.nFwdCancel));
    c.push_back(intKey("Tel", "nDTMFGain", 64, t.nDTMFGain));
    c.push_back(intKey("Tel", "bUseDefault", 1, t.bUseDefault));

    for (int i = 0; i < 3; ++i) {
        AlarmEntry& e = env.m_alarm[i];
        // The index becomes the key's suffix, so the second alarm is stored as wMsgType1,
        // wDayMode1 and so on, and its default wave is Alarm1.wav. Here keys and files both count
        // from 0.
        const QString n = QString::number(i);
        c.push_back(intKey("Alarm", "wMsgType" + n, 1, e.wMsgType));
        c.push_back(intKey("Alarm", "wDayMode" + n, 1, e.wDayMode));
        c.push_back(intKey("Alarm", "fSentSet" + n, 0, e.fSentSet));
        c.push_back(intKey("Alarm", "fIsSend" + n, 0, e.fIsSend));
        c.push_back(textKey("Alarm", "strDialNo" + n, QString(), e.strDialNo));
        c.push_back(textKey("Alarm", "strWaveFile" + n, home + "/RingWave/Alarm" + n + ".wav", e.strWaveFile));
        c.push_back(intKey("Alarm", "uSendDate" + n, 0, e.uSendDate));
    }

    LineState& l = env.m_line;
    c.push_back(intKey("Vol", "nMainVol", 9, l.nMainVol));
    c.push_back(intKey("Vol", "nMailVol", 9, l.nMailVol));
    c.push_back(intKey("Vol", "nMainMicVol", 9, l.nMainMicVol));
    c.push_back(intKey("Vol", "nMailMicVol", 9, l.nMailMicVol));

    // The FTP agent reads its ports from the same section, so both ports live in VelmoraFTP.
    c.push_back(textKey("VelmoraFTP", "strLogPath", home + "/Log", app.m_strLogPath, Scope::FtpModel));
    c.push_back(textKey("VelmoraFTP", "strServerIPAddress", QString(), app.m_strServerIPAddress, Scope::FtpModel));
    c.push_back(textKey("VelmoraFTP", "strServerIPAddressSecondary", QString(), app.m_strServerIPAddressSecondary,
                        Scope::FtpModel));
    c.push_back(intKey("VelmoraFTP", "nServerPortNo", 55555, app.m_nServerPortNo, Scope::FtpModel));
    c.push_back(intKey("VelmoraFTP", "nCenterPortNo", 55556, app.m_nCenterPortNo, Scope::FtpModel));
    c.push_back(intKey("VelmoraFTP", "fSavePassword", 0, app.m_fSavePassword, Scope::FtpModel));
    c.push_back(intKey("VelmoraFTP", "fAutoLogin", 0, app.m_fAutoLogin, Scope::FtpModel));
    c.push_back(textKey("VelmoraFTP", "strUsername", "DRAV", app.m_strUsername, Scope::FtpModel));
    SettingKey ftpPassword = textKey("VelmoraFTP", "strPassword", "KZWP", app.m_strPassword, Scope::FtpModel);
    ftpPassword.isProtected = true;
    c.push_back(ftpPassword);

    c.push_back(textKey("Settings", "FileNameElement", QString(), app.m_strFileNameElement));
    c.push_back(textKey("Settings", "playdevice", QString(), app.m_strPlayDevice));
    return c;
}

namespace {

// With model 0 the VelmoraFTP entries are in and nAutoUpdate is out; with any other value it is
// the reverse.
bool inScope(const SettingKey& k, int model)
{
    switch (k.scope) {
    case Scope::FtpModel: return model == 0;
    case Scope::OtherModels: return model != 0;
    case Scope::Always: return true;
    }
    return true;
}

QVariant readKey(const vl::Profile& profile, const SettingKey& k)
{
    if (k.type == Type::Int)
        return profile.GetProfileInt(k.section, k.key, k.defaultValue().toInt());
    // The default is handed over as the fallback text, so it takes the same unsealing or cutting
    // step below as a stored value.
    QString value = profile.GetProfileString(k.section, k.key, k.defaultValue().toString());
    // A protected value is unsealed and not cut here. Other fixed-width fields are cut: a width of
    // 32 turns 40 characters into 31.
    if (k.isProtected)
        value = vl::secret::Unprotect(value);
    else if (k.width > 0)
        value = value.left(k.width - 1);   // the fixed field keeps width - 1 characters
    return value;
}

}   // namespace

// Each value goes into its holder as soon as it is read, so the model test sees the stored nModel
// from the next entry on. The services come last because they use loaded values such as
// FileNameElement. m_services may be null; then the recording counter stays as it was.
void CVelmoraApp::LoadSettings()
{
    vl::Profile& profile = vl::Profile::user();
    for (const SettingKey& k : SettingsCatalogue(*this, g_env)) {
        // nModel is read before the keys whose presence depends on it.
        if (!inScope(k, m_nModel))
            continue;
        k.set(readKey(profile, k));
        // The folder is made while its key is being handled. A relative wave path would depend on
        // the working directory, so it gives way to the default; the stored text changes only at
        // the next save.
        if (k.section == "Wave" && k.key == "strWavePath") {
            if (!QDir::isAbsolutePath(m_strWavePath.get()))
                m_strWavePath = k.defaultValue().toString();
            CGlobalEnv::CreateFolders(m_strWavePath);
        } else if (k.section == "VelmoraFTP" && k.key == "strLogPath") {
            CGlobalEnv::CreateFolders(m_strLogPath);
        }
    }
    if (m_services) {
        m_services->SetSelectedElements(*this, m_strFileNameElement);
        // The test is for presence, not for value: a counter of 0 is taken over. When no counter
        // comes back, the log line is written only if the services report a database, so a program
        // without one starts quietly.
        if (auto sequence = m_services->ReadWaveSequence(*this)) {
            m_dwWaveSequence = *sequence;
        } else if (m_services->HasDatabase()) {
            // Recordings are numbered from the database; without it each recording's own step
            // reports the failure, so start-up reports it once and goes on.
            WriteLog(m_strAppPath, "CSystemInfoSet open failed: recording numbers are not available");
        }
    }
}

// Writes the holders back to the profile one entry at a time. An entry that is skipped keeps what
// the profile already holds, and one that cannot be sealed does not stop the others.
void CVelmoraApp::SaveSettings()
{
    vl::Profile& profile = vl::Profile::user();
    // Read once, so a change of model from another thread cannot split one save between two
    // scopes.
    const int model = m_nModel;
    for (const SettingKey& k : SettingsCatalogue(*this, g_env)) {
        if (k.readOnly || !inScope(k, model))
            continue;
        if (k.type == Type::Int) {
            profile.WriteProfileInt(k.section, k.key, k.get().toInt());
            continue;
        }
        QString value = k.get().toString();
        // An empty password is written as empty text without sealing, so clearing one does not
        // depend on the protection key.
        if (k.isProtected && !value.isEmpty()) {
            bool ok = false;
            const QString sealed = vl::secret::Protect(value, &ok);
            if (!ok) {
                // Never fall back to the clear text: keep what is stored.
                WriteLog(m_strAppPath, QString("%1 %2 not saved: the protection key is not available").arg(k.section, k.key));
                continue;
            }
            value = sealed;
        }
        profile.WriteProfileString(k.section, k.key, value);
    }
    profile.Sync();
}

bool CVelmoraApp::SetAutoRun()
{
    QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        program = m_strAppPath.get() + "/velmora-desk";
    // An installed program starts at logon as its launcher does: by name, with its theme icon.
    QString icon;
    if (!velmora::InstalledDataFolder(QCoreApplication::applicationDirPath()).isEmpty()) {
        icon = QStringLiteral("velmora-desk");
        const QString name = QFileInfo(program).fileName();
        if (QStandardPaths::findExecutable(name) == program)
            program = name;
    }
    QString error;
    if (!vl::SetAutostart(m_fAutomaticRun != 0, "velmora-desk", "Velmora Desk", program, icon, &error)) {
        WriteLog(m_strAppPath, "run at logon not applied: " + error);
        return false;
    }
    return true;
}
