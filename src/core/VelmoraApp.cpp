#include "core/VelmoraApp.h"

#include "core/Log.h"
#include "core/ProgramHome.h"
#include "core/ProgramLanguage.h"
#include "core/SingleInstance.h"
#include "core/StartupServices.h"
#include "core/ThreadMessages.h"
#include "platform/ipc/Ipc.h"
#include "platform/msg/Clock.h"
#include "platform/msg/MessageThread.h"
#include "platform/profile/Profile.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

CVelmoraApp::CVelmoraApp() = default;

CVelmoraApp::~CVelmoraApp()
{
    // The two failure values, -1 and -2, are no descriptors, so there is nothing to close for
    // them. A lock that was obtained is held until this point.
    if (m_nSingleInstanceFd >= 0)
        ::close(m_nSingleInstanceFd);
}

BOOL CVelmoraApp::IsNT6OrLater()
{
    // The sound devices and codecs here are those of a current system.
    return TRUE;
}

QString CVelmoraApp::NormalizeDeviceName(const QString& name)
{
    if (!IsNT6OrLater())
        return name;
    // "Speakers (USB Audio Device)" becomes "USB Audio Device". Without a closing bracket the rest
    // of the name is taken, and without an opening one the name stays whole.
    const int open = name.indexOf('(');
    if (open < 0)
        return name;
    const int close = name.indexOf(')', open + 1);
    return close < 0 ? name.mid(open + 1) : name.mid(open + 1, close - open - 1);
}

// The order of the devices decides, not the order of the wanted names: the first device that
// contains one of them wins. Both sides are upper-cased, so case does not matter, and -2 means no
// match.
int CVelmoraApp::FindTelephoneDevice(const QStringList& names)
{
    static const char* const kTelephoneNames[] = {"USB 오디오 장치", "USB Audio Device", "Drav USB Velmora Audio",
                                                  "Drav USB Velmora KD Audio", "Lumio Tel USB Audio"};
    for (int i = 0; i < names.size(); ++i) {
        const QString name = NormalizeDeviceName(names[i]).toUpper();
        for (const char* wanted : kTelephoneNames) {
            if (name.contains(QString::fromUtf8(wanted).toUpper()))
                return i;
        }
    }
    return -2;
}

int CVelmoraApp::FindWaveOutDevice()
{
    // Missing services and a missing device list both turn into an empty list, which gives -2.
    auto names = m_services ? m_services->WaveOutDeviceNames() : std::nullopt;
    return FindTelephoneDevice(names.value_or(QStringList()));
}

int CVelmoraApp::FindWaveInDevice()
{
    auto names = m_services ? m_services->WaveInDeviceNames() : std::nullopt;
    return FindTelephoneDevice(names.value_or(QStringList()));
}

// The configured device must match a full name, apart from case; it is not normalised as in
// FindTelephoneDevice. If it is unset or absent, the telephone's own device is used, so the result
// can still be -2.
int CVelmoraApp::GetPlayDevice()
{
    const QString wanted = m_strPlayDevice;
    if (!wanted.isEmpty() && m_services) {
        if (auto names = m_services->WaveOutDeviceNames()) {
            for (int i = 0; i < names->size(); ++i) {
                if (names->at(i).compare(wanted, Qt::CaseInsensitive) == 0)
                    return i;
            }
        }
    }
    return FindWaveOutDevice();
}

// With a 1920x1080 screen and a 350x440 window, a saved 1800,900 becomes 1570,640. The zero bound
// comes last, so a window larger than the screen keeps its top left corner visible. An invalid
// screen size leaves only the zero bound.
QPoint CVelmoraApp::ClampWindowPosition(QPoint saved, QSize screen, QSize window)
{
    int x = saved.x();
    int y = saved.y();
    if (screen.isValid()) {
        if (x + window.width() > screen.width())
            x = screen.width() - window.width();
        if (y + window.height() > screen.height())
            y = screen.height() - window.height();
    }
    return {std::max(x, 0), std::max(y, 0)};
}

BOOL CVelmoraApp::InitInstance(const QStringList& arguments, CStartupServices& services)
{
    m_services = &services;
    m_bEndedEarly = false;

    // 1. Program folder; an installed program's first start makes the user's home.
    m_strAppPath = velmora::ProgramFolder(QCoreApplication::applicationDirPath());
    QString homeError;
    if (!velmora::PrepareProgramFolder(QCoreApplication::applicationDirPath(), m_strAppPath, &homeError)) {
        ShowMessageBox(QStringLiteral("Velmora Desk: ") + homeError);
        m_bEndedEarly = true;
        return FALSE;
    }

    // 2. One copy per program home; a second one ends at once, without a message.
    m_nSingleInstanceFd = AcquireSingleInstance(m_strAppPath);
    if (m_nSingleInstanceFd == -1) {
        m_bEndedEarly = true;
        return FALSE;
    }

    // 3. The automation switches end start-up with nothing created.
    for (const QString& arg : arguments) {
        const QString a = arg.mid(1);
        if ((arg.startsWith('/') || arg.startsWith('-')) &&
            (a.compare("Embedding", Qt::CaseInsensitive) == 0 || a.compare("Automation", Qt::CaseInsensitive) == 0)) {
            m_bEndedEarly = true;
            return TRUE;
        }
    }

    // 4. The profile lives under organisation "DRAV" (string 61272), application "Velmora Desk".
    // 5. Folders.
    m_strAppPath = velmora::CutBuildFolder(m_strAppPath);
    const QString home = m_strAppPath;
    m_strDatabasePath = home + "/Database";
    m_strSysMentPath = home + "/SysMent";
    m_strRingWavePath = home + "/RingWave";
    g_env.m_strAppPath = home;
    WriteLog(home, "Velmora Desk starting");
    if (m_nSingleInstanceFd == -2)
        WriteLog(home, "single-instance lock not available");

    // 6. Settings.
    LoadSettings();
    g_env.LoadIni();
    m_bStarted = true;   // from here on, an ending start-up runs the shutdown sequence

    // 7. Language pack.
    LoadProgramLanguage(m_nLanguage, home, QStringLiteral("Rc"));

    // 8. Sockets.
    if (!services.InitSockets()) {
        WriteLog(home, "sockets cannot be initialised");
        ShowMessageById(IDS_SOCKETS_INIT_FAILED);
        return FALSE;
    }

    // 9. Day folder of the start date; it stays for the whole run.
    m_strToday = vl::currentClock().localNow().toString("yyyy_MM_dd");
    m_strTodayWavePath = m_strWavePath.get() + "/" + m_strToday.get();
    QDir().mkdir(m_strTodayWavePath);

    // 10. Old recordings.
    services.CheckDatabase(*this);
    if (m_fAutoRemove)
        services.AutoRemoveOldData(*this);
    services.AdoptRecordings(*this);

    // 11. Self-update of the FTP agent.
    if (arguments.join(' ').trimmed() == UpdaterMarker())
        SelfUpdateFtpAgent();

    // 12. The information-search window's template.
    services.RegisterSearchTemplate(*this);

    // 13. The telephone's sound devices.
    auto outNames = services.WaveOutDeviceNames();
    auto inNames = services.WaveInDeviceNames();
    if (outNames && inNames) {
        if (FindTelephoneDevice(*outNames) == -2 || FindTelephoneDevice(*inNames) == -2) {
            WriteLog(home, QString("the telephone's sound devices were not found (output: %1; input: %2)").arg(outNames->join(", "), inNames->join(", ")));
            ShowMessageById(IDS_AUDIO_DEVICE_ERROR);
            return FALSE;
        }
    } else {
        WriteLog(home, "sound devices: no sound layer in this program");
    }

    // 14. Codec test.
    if (auto prepared = services.CodecTest(m_nCodec); prepared && !*prepared)
        ShowMessageById(IDS_NO_DRIVER_SELECTED);

    // 15.
    ResetCallState();
    services.LoadElementTable(*this);

    // 16. Main window at the saved position, kept on the screen.
    const vl::Profile& profile = vl::Profile::user();
    const QPoint saved(profile.GetProfileInt("UI", "nStartXPos", 100), profile.GetProfileInt("UI", "nStartYPos", 100));
    services.CreateMainWindow(*this, ClampWindowPosition(saved, services.ScreenSize()));

    // 17. Call thread.
    m_nCallThreadId = services.StartCallThread(*this);

    // 18. Telephone.
    if (auto opened = services.OpenTelephone(*this)) {
        if (*opened) {
            if (g_env.m_tel.bUseDefault == 0)
                services.SendDtmfGain(*this, g_env.m_tel.nDTMFGain);
        } else {
            WriteLog(home, "m_usb.Open failed");
            ShowMessageById(IDS_CONNECTION_FAILED);
            services.StartOpenRetryTimer(*this);
        }
    }

    // 19. Alarm timer.
    for (const AlarmEntry& alarm : g_env.m_alarm) {
        if (alarm.fSentSet) {
            if (m_nCallThreadId)
                vl::PostThreadMessage(m_nCallThreadId, TM_ALARM_TIMER_ON, 0, 0);
            break;
        }
    }

    // 20. Notifier thread.
    if (!OpenNotifierThread()) {
        WriteLog(home, "the notifier thread cannot be started");
        return FALSE;
    }

    // 21. FTP agent.
    // An agent that is not installed is only noted in the log: an office without the server
    // transfer has none. One that is there and does not start is reported.
    if (m_nModel == 0 && FtpAgentInstalled() && StartFtpAgent() <= 32)
        ShowMessageById(IDS_FTP_AGENT_FAILED);

    // 22. Live audio.
    services.OpenLiveAudio(*this, m_bRecording);

    WriteLog(home, "Velmora Desk started");
    return TRUE;
}

bool CVelmoraApp::OpenNotifierThread()
{
    if (!m_services->CanStartNotifierThread())
        return false;
    auto thread = std::make_unique<vl::MessageThread>("Notifier");
    CStartupServices* services = m_services;
    // This handler runs on the notifier thread and uses the raw this pointer, so the object must
    // outlive the thread. The quit message is turned into WM_QUIT for the thread's own id;
    // StopThreads posts it only after m_pNotifyThread is set, by which time the id is stored.
    const bool started = thread->start([this, services](const vl::ThreadMessage& msg) {
        if (msg.message == TM_THREAD_QUIT) {
            vl::PostThreadMessage(m_dwNotifyThreadId, WM_QUIT, 0, 0);
            return;
        }
        services->OnNotifierMessage(*this, msg.message, msg.wParam, msg.lParam);
    });
    if (!started)
        return false;
    m_dwNotifyThreadId = thread->threadId();
    m_pNotifyThread = std::move(thread);
    return true;
}

void CVelmoraApp::StopThreads()
{
    // The threads may be waiting for a box on this thread while it waits for them.
    SetMessageBoxWaitsEnded(true);
    if (m_services)
        m_services->StopCallThread(*this);
    // CloseForExit and ExitInstance both come through here; the reset pointer makes the second
    // pass skip the notifier. The wait for the thread is limited to 5000 ms.
    if (m_pNotifyThread) {
        m_pNotifyThread->post(TM_THREAD_QUIT);
        m_pNotifyThread->wait(5000);
        m_pNotifyThread.reset();
        m_dwNotifyThreadId = 0;
    }
}

void CVelmoraApp::CloseForExit()
{
    StopThreads();
    NotifyUpdater(9);
}

void CVelmoraApp::OnConsoleHotkey()
{
    if (!g_env.m_bConsoleCreated)
        g_env.CreateConsole();
}

int CVelmoraApp::ExitInstance()
{
    // A program that ends without the exit command still ends its threads first.
    StopThreads();
    if (m_services)
        m_services->FreeElementTable(*this);
    // The viewer's two windows.
    for (unsigned list : {IDS_VIEWER_OUTGOING, IDS_VIEWER_INCOMING}) {
        const QString title = vl::strings::LoadString(IDS_VIEWER_TITLE) + " - " + vl::strings::LoadString(list);
        if (HWND viewer = vl::ipc::FindWindow(title))
            vl::ipc::PostMessage(viewer, WM_QUIT, 0, 0);
    }
    if (m_services)
        m_services->CloseTelephone(*this);
    Sleep(500);
    if (m_bStarted)
        SaveSettings();
    // What the telephone last reported about itself, still on its way to Velmora.ini.
    vl::FlushPrivateProfileWrites();
    if (m_services && m_pMainWnd)
        m_services->DestroyMainWindow(*this);
    m_pMainWnd = nullptr;
    if (m_bStarted)
        WriteLog(m_strAppPath, "Velmora Desk ended");
    m_bStarted = false;
    return 0;
}
