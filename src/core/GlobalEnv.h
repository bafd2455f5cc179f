#pragma once
#include "core/SharedValue.h"
#include "platform/WinTypes.h"
#include "platform/msg/Sync.h"

#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

class CDebugConsole;
class QFile;

// Shared call state. Writers set the fields first and post the thread message last; readers
// take the fields when the message arrives. Texts and times sit behind a lock (each read is a
// whole copy), numbers and flags are atomic.
using AInt = std::atomic<std::int32_t>;
using AUInt = std::atomic<std::uint32_t>;
using AShort = std::atomic<std::int16_t>;
using AChar = std::atomic<char>;

struct CallRecord {
    AInt bLogIncoming{0};
    AInt bIncoming{0};
    AInt lCustomerID{0};
    LockedString strNumber;
    LockedString strName;
    LockedTime tmStart;
    LockedTime tmEnd;
    AInt nCallFlag{0};   // CallerLog.CallFlag: 0 talked, 1 not answered, 3 answering machine
    // Set when a call begins (a first ring, a dial); its history row clears it, so a call whose
    // end several paths see is written once.
    AInt bHistoryDue{0};
    AInt lArsCallInfoID{0};
    AShort nArsMessageCount{0};
    AShort nArsMessageIndex{0};
    AShort bArsMoved{0};
    AChar chArsKey{0};
};

struct TelSettings {
    AInt fTelNotify{0}, fSoundNotify{0}, fMonitoNotify{0}, fAutocall{0};
    AShort fRingcount{0}, nFwdCancel{0};
    LockedString strTransferNo, strPullno;
    AShort fHoofreshtime{0};   // hook-flash time, ms
    LockedString strPrfix, strLocalNo, strWaveNotifyFile;
    AInt nPrefix{0}, bUseDefault{0};
    AShort nDTMFGain{0};
};

struct LineState {
    AInt nMailMicVol{0}, nMainMicVol{0}, nMailVol{0}, nMainVol{0};
    AInt nDigitWanted{0}, nDigitTimeLimit{0}, nDigitTicks{0};
    LockedString strDigits;
    AInt nHookSource{0};
    LockedString strDialNumber;
    LockedString strTransferNumber;
    LockedString strNewPassword, strNewPasswordConfirm;
    LockedString strDialName, strDialJuminID;
    LockedString strCallerGreeting;
    AInt nDialReason{0};
    AInt nLineState{0};
    AInt nSubState{0};
    AInt bAwaitAnswer{0};
    AInt nDigitMode{0};
    AInt nReportMode{0};
    // Status letters: upper case = on, lower case = off, 0 = no report yet.
    AChar m_chStatusP{0}, m_chStatusR{0}, m_chStatusB{0}, m_chStatusS{0}, m_chStatusM{0}, m_chStatusH{0},
        m_chStatusN{0};
    AShort nPendingVoiceMail{0};
    AChar m_chStatusI{0}, m_chStatusT{0}, m_chStatusK{0}, m_chStatusQ{0}, m_chStatusU{0};
    AChar m_chCallerIdType{0};
    AInt bAnswered{0};
    AChar m_chSavedStatusI{0};
    AShort nRingCount{0}, nRingEndCount{0};
    AShort nRingbackTones{0}, nRingbackReports{0};
    AShort nAlarmIndex{0};
    AInt nWrongEntries{0};   // wrong or missing key entries in a row (remote menus)
};

struct AlarmEntry {
    AShort wMsgType{0};
    AInt fSentSet{0};
    AInt fIsSend{0};
    AShort wDayMode{0};
    LockedString strDialNo;
    LockedString strWaveFile;
    AUInt uSendDate{0};   // seconds since 1970
};

struct ArsSettings {
    AInt bUseArs{0};
    AShort nRingCount{0};
    LockedString strPasswd;
    LockedString strGreetingFile[5];
    AShort nGreetingFile{0};
    LockedString strEmailID, strAlarmTelno;
    AInt fEmailAlarm{0}, fCallAlarm{0}, fMonitorAlarm{0}, fHeadsetAlarm{0}, nAlarmOpt{0}, nUseToneDetect{0};
};

// The mail account. Widths are those of the stored fields (the terminating NUL included): a text
// read from the profile is cut to width - 1, except the passwords, which are kept whole.
struct MailSettings {
    static constexpr int kMailServerWidth = 10, kAddrWidth = 50, kIdWidth = 20, kPwdWidth = 20;
    LockedString MailServer;
    LockedString POP3Addr;
    LockedString SMTPAddr;
    LockedString POP3Id;
    LockedString POP3Pwd;
    AInt fESMTPUse{0};
    LockedString ESMTPId;
    LockedString ESMTPPwd;
};

struct CallerIdInfo {
    LockedString strDateTime, strNumber, strName;
    AInt nStatus{0};
};

// What the telephone reported about itself, in the order of its query report.
struct DeviceInfo {
    LockedString strDtmfGain, strFlashTime, strCidMode, strCountryCode, strDeviceVersion, strDriverVersion;
};

class IMainWindow;
class CCustomerInfoDlg;

class CGlobalEnv {
public:
    CGlobalEnv();
    virtual ~CGlobalEnv();
    CGlobalEnv(const CGlobalEnv&) = delete;
    CGlobalEnv& operator=(const CGlobalEnv&) = delete;

    LockedString m_strError;
    CallRecord m_call;
    TelSettings m_tel;
    LineState m_line;
    ArsSettings m_ars;
    AlarmEntry m_alarm[3];
    MailSettings m_mail;
    CallerIdInfo m_callerId;
    DeviceInfo m_device;
    LockedString m_strProtocolVer;
    LockedString& m_strAppPath;   // the program home, kept by the base (CurrentHome)
    AInt m_nLineReversal{0};
    LockedString m_strRingbackMarks;
    AInt m_bUsePrimarySound{0};
    LockedString m_strCallbackMethod;
    LockedString m_strAdminPassword;
    AInt m_bVoiceDetection{0};
    AInt m_nRingbackInterval{0};
    AInt m_nRetryCount{0};
    AUInt m_dwOutcallTick{0};
    AInt m_nDebugLevel{0};
    AInt m_nArsSeconds{0};
    vl::Event m_hReportEvent{false, false};   // auto-reset, set after every telephone report
    AInt m_bConsoleCreated{0};
    std::atomic<IMainWindow*> m_pBackMainWnd{nullptr};   // the main window, once it exists
    std::unique_ptr<CDebugConsole> m_console;
    QList<CCustomerInfoDlg*> m_arrCallerPopups;   // the open customer pop-ups; UI thread only

    // The administrator password used until one is loaded (an installation setting).
    static QString DefaultAdminPassword();

    void ClearCallerId();

    // Ini file (Velmora.ini in the home).
    void LoadIni();
    void SaveDeviceInfo();

    // Administrator password.
    static void ScramblePassword(QByteArray& bytes, int count);
    QString LoadAdminPassword();
    bool SaveAdminPassword();

    // Status log and debug console (only after Shift+Ctrl+Delete).
    void WriteStatusLog(const QString& text);
    void AppendStatusLog(const QString& timeStamp, const QString& line);
    BOOL CreateConsole();

    // Creates every level of the folder path; existing folders and failures are ignored.
    static void CreateFolders(const QString& path);

private:
    std::mutex m_statusLogLock;
    std::unique_ptr<QFile> m_hStatusLog;
    bool m_bStatusLogFailed = false;
};

extern CGlobalEnv g_env;

// The resets of a call's state and record (those of g_env unless another is given).
void ResetCallState(CGlobalEnv& env = g_env);
int ResetCallRecord(CGlobalEnv& env = g_env);
