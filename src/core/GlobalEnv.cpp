#include "core/GlobalEnv.h"

#include "core/DebugConsole.h"
#include "core/Log.h"
#include "core/ProgramHome.h"
#include "core/ThreadMessages.h"
#include "platform/msg/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/secret/Secret.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Scrambles the administrator password's stored bytes; both directions use it.
constexpr char kScrambleKey[] = "V3lm0r4-D3sk!";
// ScramblePassword wraps its key index at a literal 13, so a key of another length needs that
// number changed too.
static_assert(sizeof(kScrambleKey) - 1 == 13, "the scramble key has 13 characters");

constexpr qint64 kStatusLogLimit = 0xFA001;   // 1,024,001 bytes
const char* const kBuiltinAdminPassword = "qorbe";
}   // namespace

CGlobalEnv::CGlobalEnv() : m_strAppPath(velmora::CurrentHome())
{
    m_strProtocolVer = QStringLiteral("1.0");
    m_strAdminPassword = QString::fromLatin1(kBuiltinAdminPassword);
}

CGlobalEnv::~CGlobalEnv() = default;

QString CGlobalEnv::DefaultAdminPassword()
{
    // The installation may set its own default in Velmora.ini; a protected value is accepted.
    QString value;
    vl::GetPrivateProfileString("Install", "Admin Password", QString::fromLatin1(kBuiltinAdminPassword), &value, 256,
                                velmora::IniPath());
    value = vl::secret::Unprotect(value);
    return value.isEmpty() ? QString::fromLatin1(kBuiltinAdminPassword) : value;
}

void CGlobalEnv::ClearCallerId()
{
    m_callerId.strDateTime = QString();
    m_callerId.strNumber = QString();
    m_callerId.strName = QString();
    m_callerId.nStatus = 0;
    // The line reversal value that LoadIni read is lost here as well.
    m_nLineReversal = 0;
}

void ResetCallState(CGlobalEnv& env)
{
    LineState& l = env.m_line;
    l.strDialNumber = QString();
    l.strDigits = QString();
    l.strDialName = QString();
    l.nDigitWanted = 0;
    l.nDigitTimeLimit = 0;
    l.nDigitTicks = 0;
    l.nHookSource = 0;
    l.nDialReason = 0;
    l.nSubState = 0;
    l.bAwaitAnswer = 0;
    l.nReportMode = 0;
    l.nRingCount = 0;
    l.nRingEndCount = 0;
    l.nRingbackTones = 0;
    env.m_dwOutcallTick = 0;
    env.m_call.bIncoming = 0;
    l.m_chStatusR = 0;
    l.m_chStatusB = 0;
    l.m_chStatusH = 0;
    l.m_chStatusT = 0;
    l.m_chStatusK = 0;
    l.nLineState = LINE_IDLE;
    env.m_call.nCallFlag = 1;
}

int ResetCallRecord(CGlobalEnv& env)
{
    CallRecord& c = env.m_call;
    c.bLogIncoming = 0;
    c.bIncoming = 0;
    c.lCustomerID = 0;
    c.strNumber = QString();
    c.strName = QString();
    return 0;
}

void CGlobalEnv::CreateFolders(const QString& path)
{
    if (!path.isEmpty())
        QDir().mkpath(path);
}

void CGlobalEnv::LoadIni()
{
    const QString ini = velmora::IniPath();
    auto text = [&](const char* section, const char* key, const char* def) {
        QString v;
        vl::GetPrivateProfileString(section, key, def, &v, 256, ini);
        return v;
    };
    auto number = [&](const char* section, const char* key, int def) {
        return static_cast<int>(vl::GetPrivateProfileInt(section, key, def, ini));
    };
    m_nLineReversal = number("Telephone", "Line Reversal", 0);
    m_bUsePrimarySound = number("Config", "Use Primary Sound", 0);
    m_nDebugLevel = number("Config", "Debug Level", 0);
    m_strCallbackMethod = text("Config", "CallBack Method", "CALLBACK_WINDOW");
    const QString detection = text("Voice-mail", "Voice Detection", "T");
    m_bVoiceDetection = detection.startsWith('T', Qt::CaseInsensitive) ? 1 : 0;
    m_nRingbackInterval = number("Voice-mail", "Ringback interval", 5);
    m_nRetryCount = number("Voice-mail", "Retry count", 3);
    m_strAdminPassword = DefaultAdminPassword();
}

void CGlobalEnv::SaveDeviceInfo()
{
    // Runs on the telephone library's thread before the report counts as answered: a synced
    // write there can outlast a command's wait for the report on a busy disk, so the writer
    // thread takes it, one write for all the keys.
    const DeviceInfo& d = m_device;
    vl::PostPrivateProfileStrings({{"Device Info", "DTMF GAIN", d.strDtmfGain},
                                   {"Device Info", "FLASH TIME", d.strFlashTime},
                                   {"Device Info", "CID MODE", d.strCidMode},
                                   {"Device Info", "Country Code", d.strCountryCode},
                                   {"Device Info", "Device Version", d.strDeviceVersion},
                                   {"Device Info", "Driver Version", d.strDriverVersion},
                                   {"Config", "Use Primary Sound", QString::number(m_bUsePrimarySound.load())},
                                   {"Config", "CallBack Method", m_strCallbackMethod}},
                                  velmora::IniPath());
}

// XOR with a repeating key undoes itself, so a second pass over the same bytes restores them. Byte
// 13 uses key position 0 again, and a count beyond the array is cut to its size.
void CGlobalEnv::ScramblePassword(QByteArray& bytes, int count)
{
    const int n = std::min<int>(count, bytes.size());
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ kScrambleKey[i % 13]);
}

QString CGlobalEnv::LoadAdminPassword()
{
    const QVariant raw = vl::Profile::user().GetRaw("User", "Admin Password");
    QString value;
    // The stored type tells the two forms apart: a byte array is scrambled, any other valid value
    // is read as protected text. SaveAdminPassword still writes the byte form when Protect fails.
    if (raw.typeId() == QMetaType::QByteArray) {
        // Written by an older version: the scrambled bytes, one per character.
        QByteArray bytes = raw.toByteArray().left(200);
        ScramblePassword(bytes, static_cast<int>(bytes.size()));
        value = QString::fromLatin1(bytes);
    } else if (raw.isValid()) {
        value = vl::secret::Unprotect(raw.toString());
    }
    return value.isEmpty() ? DefaultAdminPassword() : value;
}

bool CGlobalEnv::SaveAdminPassword()
{
    // An empty password is not stored; the default takes its place in memory too.
    if (m_strAdminPassword.get().isEmpty())
        m_strAdminPassword = DefaultAdminPassword();
    bool ok = false;
    const QString sealed = vl::secret::Protect(m_strAdminPassword, &ok);
    vl::Profile& profile = vl::Profile::user();
    if (ok) {
        ok = profile.WriteProfileString("User", "Admin Password", sealed);
    } else {
        // Without a protection key the scrambled form is still better than clear text.
        QByteArray bytes = m_strAdminPassword.get().toLatin1();
        ScramblePassword(bytes, static_cast<int>(bytes.size()));
        ok = profile.WriteProfileBinary("User", "Admin Password", bytes);
    }
    // Sync stands first so that it runs even when the write failed.
    return profile.Sync() && ok;
}

void CGlobalEnv::WriteStatusLog(const QString& text)
{
    if (!m_bConsoleCreated)
        return;
    QString body = text.isEmpty() ? QStringLiteral("\n") : text.left(255);
    QString line = body + "\r\n";
    // "START x" leaves the time stamp alone on its line with the text below it; "END x" is
    // followed by an empty line.
    if (body.startsWith("START"))
        line.prepend("\r\n");
    else if (body.startsWith("END"))
        line.append("\r\n");
    const QString stamp = vl::currentClock().localNow().toString("yyyy/MM/dd HH:mm:ss") + "  ";
    AppendStatusLog(stamp, line);
    if (m_console) {
        m_console->SetColor(12);
        m_console->Write(stamp);
        m_console->SetColor(7);
        m_console->Write(line);
    }
}

void CGlobalEnv::AppendStatusLog(const QString& timeStamp, const QString& line)
{
    // One lock covers both the opening and the writing, so threads cannot open the file twice or
    // mix their entries.
    std::lock_guard<std::mutex> lock(m_statusLogLock);
    if (!m_hStatusLog) {
        if (m_bStatusLogFailed)
            return;
        const QString dir = m_strAppPath.get() + "/Log";
        QDir().mkpath(dir);
        auto file = std::make_unique<QFile>(dir + "/VLDStatus.log");
        // The size is tested only at this first opening, so the file may grow past the limit
        // during a run and is started afresh in a later one.
        if (QFileInfo(file->fileName()).size() >= kStatusLogLimit)
            file->remove();
        if (!file->open(QIODevice::ReadWrite)) {
            // A trace that cannot be written must not take a running call down with it.
            // Tried once per run, like the size check: later traces are dropped without retrying.
            WriteLog(m_strAppPath, "status log cannot be opened: " + file->errorString());
            m_bStatusLogFailed = true;
            return;
        }
        m_hStatusLog = std::move(file);
    }
    // The file is not opened in append mode, so the position must be moved to the end before
    // writing.
    m_hStatusLog->seek(m_hStatusLog->size());
    m_hStatusLog->write((timeStamp + line).toUtf8());
    m_hStatusLog->flush();
}

BOOL CGlobalEnv::CreateConsole()
{
    if (!m_console)
        m_console = std::make_unique<CDebugConsole>();
    // Create also fails when a console already exists, so a second call returns FALSE and leaves
    // the first console in use.
    if (!m_console->Create())
        return FALSE;
    m_console->SetColor(10);
    m_console->Write("Console created!\n");
    m_console->SetColor(7);
    // Set last, because WriteStatusLog takes this flag as its permission to go ahead.
    m_bConsoleCreated = 1;
    return TRUE;
}
