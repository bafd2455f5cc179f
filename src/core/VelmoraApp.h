#pragma once
#include "core/GlobalEnv.h"
#include "core/SharedValue.h"
#include "platform/WinTypes.h"
#include "platform/msg/Sync.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class CStartupServices;
class CUsbDevice;
class CLiveAudioSocket;
class CCallInfoSet;
class CCustomerSet;
namespace search {
class CMainFrame;
}
class QObject;
namespace vl {
class MessageThread;
}

struct FileNameElement {
    QString strCode;   // two-letter code
    QString strName;   // display name
};

// The application object of the main program: start-up, shutdown, the settings holders, the
// program folders and the pieces every subsystem reaches through it. Each member has one writer;
// texts are read as whole copies.
class CVelmoraApp {
public:
    CVelmoraApp();
    ~CVelmoraApp();
    CVelmoraApp(const CVelmoraApp&) = delete;
    CVelmoraApp& operator=(const CVelmoraApp&) = delete;

    // Start-up; false ends the program. `arguments` is the command line without the program name.
    BOOL InitInstance(const QStringList& arguments, CStartupServices& services);
    int ExitInstance();
    // True when start-up created nothing and the program should just end (second copy,
    // /Embedding, /Automation); InitInstance's result then gives the exit status.
    bool EndedEarly() const { return m_bEndedEarly; }
    // The main window's exit command, for a program that runs without one: ends the threads and
    // tells the FTP agent, as the exit command does; then the event loop may end.
    void CloseForExit();
    // Shift+Ctrl+Delete: opens the debug console once.
    void OnConsoleHotkey();

    // Folders
    QString GetAppPath() const { return m_strAppPath; }
    QString GetTodayWavePath() const { return m_strTodayWavePath; }
    QString GetWavePath() const { return m_strWavePath; }
    QString GetSysMentPath() const { return m_strSysMentPath; }
    QString GetVoiceMailPath() const { return m_strVoiceMailPath; }
    QString GetRingWavePath() const { return m_strRingWavePath; }

    // The telephone's sound devices (index, -2 when none) and the playback device.
    int FindWaveOutDevice();
    int FindWaveInDevice();
    int GetPlayDevice();
    static int FindTelephoneDevice(const QStringList& names);
    static QString NormalizeDeviceName(const QString& name);
    static BOOL IsNT6OrLater();

    // Main window position kept on the screen.
    static QPoint ClampWindowPosition(QPoint saved, QSize screen, QSize window = {350, 440});

    // Settings (profile and run-at-logon).
    void LoadSettings();
    void SaveSettings();
    bool SetAutoRun();

    // FTP agent.
    static QString UpdaterMarker();
    int StartFtpAgent(const QString& parameters = {});   // the start result, > 32 on success
    void CheckFtpAgent();                                // watchdog tick: restart the agent when its window is gone
    // Whether the agent's program is there to be started; the first time in a run that it is
    // not, one log line says so.
    bool FtpAgentInstalled();
    bool SelfUpdateFtpAgent();
    void NotifyUpdater(WPARAM state);                     // WM_UPDATER_STATE to the agent
    void OnUpdaterNotify(WPARAM wParam, LPARAM lParam);   // WM_UPDATER_NOTIFY from the agent

    // Recording file names and the element table (filled by the data layer).
    QString GetWaveFileName(int mode);
    void LoadElementTable();
    void FreeElementTable();
    void SetSelectedElements(const QString& codes);
    BOOL IsElementSelected(const QString& code) const;
    QString ElementNameToCode(const QString& name) const;
    QString ElementCodeToName(const QString& code) const;
    QString GetElementValue(const QString& code, CCallInfoSet& call, CCustomerSet& customer) const;
    QString MakeRecordFileName(CCallInfoSet& call, CCustomerSet& customer) const;
    void AutoRemoveOldData();

    // ---- folders
    LockedString m_strAppPath, m_strDatabasePath, m_strSysMentPath, m_strRingWavePath;
    LockedString m_strToday, m_strTodayWavePath;

    // ---- threads and pieces
    std::atomic<DWORD> m_nCallThreadId{0};   // the call thread's id (target of its messages)
    std::unique_ptr<vl::MessageThread> m_pNotifyThread;
    std::atomic<DWORD> m_dwNotifyThreadId{0};
    std::atomic<QObject*> m_pStampMailNotifyWnd{nullptr};
    std::atomic<QObject*> m_pVmsNotifyWnd{nullptr};
    CUsbDevice* m_usb = nullptr;   // the telephone link, owned by the program
    CLiveAudioSocket* m_liveAudio = nullptr;
    std::atomic<QObject*> m_pMainWnd{nullptr};
    std::atomic<search::CMainFrame*> m_pSearchFrame{nullptr};
    AInt m_bRecording{0};
    LockedString m_strRecordFile, m_strVoiceMailFile, m_strPlayFile, m_strPlayerPath;
    std::atomic<HWND> m_hUpdaterWnd{0};
    AUInt m_dwWaveSequence{0};
    QList<FileNameElement> m_arrElements;
    QStringList m_arrSelectedElements;
    vl::CriticalSection m_cs;   // deletions of recordings in the search view

    // ---- settings (profile keys with their prefix)
    AInt m_nLanguage{18};
    AInt m_nModel{0}, m_nRecordMode{0}, m_nPlayMode{2}, m_nPartialRec{0}, m_nAutoUpdate{1};
    LockedString m_strBranchCode;
    AInt m_nPortNo{0}, m_fRecWindow{1}, m_fAutomatic{1}, m_fAutomaticRun{0}, m_fStatusWindow{0},
        m_fCustomerWindow{0};
    LockedString m_strEmail;
    AInt m_fIButton{0};
    LockedString m_strBrowser, m_strSite;
    AInt m_bServerType{0};
    AInt m_nCodec{0}, m_fUseBkCompression{1};
    LockedString m_strWavePath, m_strVoiceMailPath;
    AInt m_fRemoveWave{1}, m_fUseRecorder{0}, m_nAutoDeleteMonth{1}, m_nRecSec{5}, m_fAutoRemove{0};
    LockedString m_strLogPath, m_strServerIPAddress, m_strServerIPAddressSecondary;
    AInt m_nServerPortNo{55555}, m_nCenterPortNo{55556}, m_fSavePassword{0}, m_fAutoLogin{0};
    LockedString m_strUsername, m_strPassword;
    LockedString m_strFileNameElement, m_strPlayDevice;

private:
    bool OpenNotifierThread();
    void StopThreads();

    CStartupServices* m_services = nullptr;
    bool m_bEndedEarly = false;
    std::atomic<bool> m_bAgentMissingLogged{false};
    bool m_bStarted = false;
    int m_nSingleInstanceFd = -1;
};

extern CVelmoraApp theApp;
extern vl::CriticalSection g_csSwitchOnOff;
