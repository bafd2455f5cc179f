#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/ProgramHome.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "platform/ipc/Ipc.h"
#include "platform/msg/Clock.h"
#include "platform/shell/Shell.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const kAgentTitle = "VelmoraFTP - CLIENT";

QString agentPath(const QString& home) { return velmora::ProgramFile(home, vl::strings::LoadString(IDS_FTP_AGENT_PROGRAM)); }

// Copies `source` to `target` by writing a file beside the target and renaming it over, so the
// agent is never seen half-written. Only a regular file of this user is taken.
bool replaceAgent(const QString& source, const QString& target, QString* error)
{
    const QByteArray src = QFile::encodeName(source);
    const int in = ::open(src.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        *error = QString("cannot open %1: %2").arg(source, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(in);
        *error = source + " is not a regular file of this user";
        return false;
    }
    const QString temp = target + ".new";
    const QByteArray tmp = QFile::encodeName(temp);
    ::unlink(tmp.constData());
    const int out = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (out < 0) {
        ::close(in);
        *error = QString("cannot write %1: %2").arg(temp, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 || ::write(out, buffer, static_cast<size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    ok = ok && ::fchmod(out, st.st_mode & 07755) == 0 && ::fsync(out) == 0;
    ::close(in);
    ok = (::close(out) == 0) && ok;
    if (ok)
        ok = ::rename(tmp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        *error = QString("cannot replace %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(tmp.constData());
    }
    return ok;
}
}   // namespace

QString CVelmoraApp::UpdaterMarker()
{
    return QStringLiteral("7C3E9A2B-4D1F-4A8E-9B6C-2F5D8E1A3C07");
}

int CVelmoraApp::StartFtpAgent(const QString& parameters)
{
    return vl::shell::ShellExecute("open", agentPath(m_strAppPath), parameters, QString(), vl::shell::SW_SHOWNORMAL);
}

bool CVelmoraApp::FtpAgentInstalled()
{
    const QString path = agentPath(m_strAppPath);
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable())
        return true;
    if (!m_bAgentMissingLogged.exchange(true))
        WriteLog(m_strAppPath, QStringLiteral("FTP agent %1 is not installed; it is not started").arg(path));
    return false;
}

void CVelmoraApp::CheckFtpAgent()
{
    // An agent that is not there is not tried every minute; one installed later is started.
    if (m_nModel == 0 && !vl::ipc::FindWindow(kAgentTitle) && FtpAgentInstalled())
        StartFtpAgent("RESTART");
}

bool CVelmoraApp::SelfUpdateFtpAgent()
{
    const QString home = m_strAppPath;
    if (HWND agent = vl::ipc::FindWindow(kAgentTitle)) {
        // Only an agent of this user is asked to quit and then ended.
        if (vl::ipc::WindowBelongsToCurrentUser(agent)) {
            const pid_t pid = vl::ipc::GetWindowProcessId(agent);
            vl::ipc::PostMessage(agent, WM_QUIT, 0, 0);
            Sleep(50);
            if (pid > 0)
                ::kill(pid, SIGKILL);
        } else {
            WriteLog(home, "FTP agent update: the agent's window belongs to another user; not ended");
        }
    }
    Sleep(1000);
    QString error;
    if (!replaceAgent(home + "/Update/" + vl::strings::LoadString(IDS_FTP_AGENT_PROGRAM), agentPath(home), &error)) {
        WriteLog(home, "FTP agent update failed: " + error);
        return false;
    }
    return true;
}

void CVelmoraApp::NotifyUpdater(WPARAM state)
{
    HWND agent = m_hUpdaterWnd;
    if (!agent) {
        agent = vl::ipc::FindWindow(kAgentTitle);
        m_hUpdaterWnd = agent;
    }
    if (!agent)
        return;
    if (!vl::ipc::PostMessage(agent, WM_UPDATER_STATE, state, 0))
        m_hUpdaterWnd = 0;   // the agent went away; look it up again next time
}

void CVelmoraApp::OnUpdaterNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 2)
        return;
    HWND announced = static_cast<HWND>(lParam);
    // A handle that is no window of this user is not kept.
    if (announced && !(vl::ipc::IsWindow(announced) && vl::ipc::WindowBelongsToCurrentUser(announced)))
        announced = 0;
    // If the search finds nothing either, the handle stays 0 and NotifyUpdater searches again.
    m_hUpdaterWnd = announced ? announced : vl::ipc::FindWindow(kAgentTitle);
}
