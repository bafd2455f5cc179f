#pragma once
// The main window: the user's telephone (caller display, keypad and number box, hook, listen
// mode, levels, record and play) and the entry to the program's other windows. Skin buttons,
// tray-menu items and requests of other threads become WM_COMMAND ids 300 to 511 that one
// dispatcher carries out.
//
// Threads: the window lives on the UI thread. The IMainWindow methods may be called from any
// thread; called elsewhere they hand their work to the UI thread in call order (SendCommand
// waits for it). Everything else is UI thread only.
#include "audio/Wave.h"
#include "controls/ScopeCtrl.h"
#include "core/MainWindowLink.h"
#include "core/SharedValue.h"
#include "data/GroupSet.h"
#include "mainwnd/CallInfoPage.h"
#include "mainwnd/DialNumberCombo.h"
#include "mainwnd/DialWnd.h"
#include "mainwnd/PrefixCombo.h"
#include "mainwnd/RecorderDlg.h"
#include "mainwnd/StatusDlg.h"
#include "mainwnd/TransferDlg.h"
#include "skin/SkinDialog.h"

#include <QDateTime>
#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;
namespace vl {
class TimerHost;
}

// Window messages of the main window.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_SWITCH_ONOFF = WM_USER + 10;
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 15;
constexpr UINT WM_LISTEN_MODE_CHANGED = WM_USER + 16;
constexpr UINT WM_STARTUP_DONE = WM_USER + 31;
constexpr UINT WM_SHOW_CALLER_POPUP = WM_USER + 40;
// WM_DEVICE_REMOVED and WM_SHOW_NOTICE: device/DeviceMessages.h; WM_UPDATER_NOTIFY: core/ThreadMessages.h.

// Mouse messages of the tray icon's notification.
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONUP = 0x0205;

// Commands (WM_COMMAND ids) with an action.
namespace main_cmd {
constexpr UINT kHelp = 302, kRecorder = 303, kMinimize = 304, kExit = 305;
constexpr UINT kLeftUp = 306, kLeftDown = 307, kRightUp = 308, kRightDown = 309;
constexpr UINT kListenMode = 310, kHookReport = 312;
constexpr UINT kDial = 314, kErase = 315, kPickUp = 316, kTransfer = 317, kReset = 318;
constexpr UINT kPlay = 319, kStop = 320, kRecord = 321, kVoiceMessages = 322, kSettings = 323;
constexpr UINT kAddressBook = 324, kCallHistory = 325, kSearch = 326, kAnswerNow = 327, kWebTel = 328;
constexpr UINT kUpdate = 329, kRing = 364, kInternetPhone = 409, kDialWindow = 500, kShowWindow = 511;
constexpr UINT kFirst = 300, kLast = 511;
}   // namespace main_cmd

// The command a skin button posts; 0 for a name without one.
UINT SkinButtonCommand(const QString& name);
// The character a keypad button types; 0 for any other name.
char KeypadCharacter(const QString& name);
// The hook flash: 'f' once for every started 100 ms of the hook-flash time.
QByteArray HookFlashLetters(int flashMs);
// The number a type-1 caller ID is looked up by: without '-', '~', ' ', ',' and '+', and then
// only the digits and parentheses kept.
QString CallerLookupNumber(const QString& number);
// Colour of level-meter segment 1 (bottom) to 10, 0x00BBGGRR.
COLORREF LevelSegmentColor(int segment);
// Segment i (1 = bottom) of a meter at `meter`, with the left meter's segment height and width.
QRect LevelSegmentRect(const QRect& meter, const QRect& leftMeter, int i);

class CBackMainWnd : public CSkinDialog, public IMainWindow {
    Q_OBJECT
public:
    enum { IDD = 374,
           IDR_TRAY_MENU = 137,
           IDI_MAIN = 388,
           IDC_TRAY = 109,
           IDC_DIAL_COMBO = 401 };
    // Record states besides IMainWindow::kRecording.
    enum { kStopped = 10,
           kStartFailed = 11 };
    // Timers of the window besides IMainWindow's IDT_OUTCALL_TIMER and IDT_INARS_TIMER, which the
    // call thread sets and kills.
    enum {
        IDT_OPEN_USB = 507,
        IDT_AGENT_WATCHDOG = 508,
        IDT_DEVCONNECT_RETRY = 509,
        IDT_RING_END = 512,   // a ringing call that nobody answered has ended
    };
    static constexpr UINT kTipString = 57344;   // "Velmora Desk"

    explicit CBackMainWnd(QWidget* parent = nullptr);
    ~CBackMainWnd() override;

    // ---- dialog
    BOOL OnInitDialog() override;
    virtual void OnOK();
    virtual void OnCancel() {}   // Escape and the close box do nothing
    void OnSkinButtonClicked(const QString& name) override;
    QString ButtonDescription(const QString& name) const override;
    void OnSkinButtonDown(const QString& name) override;

    // One window message, as the window's procedure would see it (UI thread).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The dispatcher of WM_COMMAND ids 300 to 511 (UI thread).
    virtual void OnCommandRange(UINT id);
    void OnTimer(UINT id);
    // The ringing stopped long enough ago that a ring now would be a new call: a call that nobody
    // and nothing answered leaves its history row (not answered).
    void OnRingEnd();
    LRESULT OnStartupDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnListenModeChanged(WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT OnDeviceRemoved(WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT OnShowNotice(WPARAM stringId, LPARAM lParam = 0);

    // ---- IMainWindow (any thread)
    void SetPhoneText(const QString& text) override;
    QString GetPhoneText() const override { return m_strPhoneText.get(); }
    void SetModeText(const QString& text) override;
    void SetMessageCount(int count) override;
    void OnCallerID(const QString& dateTime, const QString& number, const QString& name) override;
    void PostCommand(UINT id) override;
    void SendCommand(UINT id) override;
    void PostWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetTimer(UINT id, UINT ms) override;
    void KillTimer(UINT id) override;
    BOOL IsListenAlone() const override { return m_bListenAlone.load(); }
    int GetRecordState() const override { return m_nRecordState.load(); }
    BOOL IsCallInfoShown() const override;
    void ShowHint(const QString& text) override;
    void ShowDialingHint(WPARAM owner) override;
    void AddStatusEvent(const QString& mode, const QString& status, const QStringList& texts) override;
    void SetPrefixes(const QStringList& prefixes) override;
    void FocusNumberBox() override;
    QStringList GetPrefixes() const override { return m_arrPrefixes; }
    BOOL AddRecentNumber(const QString& number) override { return m_dialCombo.AddNumber(number); }

    // The phone text by string id: "Hook-Off     " instead while the line is taken.
    void SetPhoneText(UINT stringId);
    // Sends a window message and returns its result (from another thread: waits for the UI thread).
    LRESULT SendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // From here on, sends of other threads no longer wait (and are dropped): the UI thread may be
    // waiting for those very threads to end. Called when the event loop ends and on destruction.
    void EndSends() { *m_sendsEnded = true; }

    // ---- operations of the other windows
    // Starts (TRUE) or completes the stop of (FALSE) the call recording; WM_SWITCH_ONOFF.
    virtual void ProcessSwitchOnOff(BOOL on);
    // The finished call into the call history (CallerLog or Dialbook).
    void RecordCallHistory();
    // Address-book lookup of a caller: customer id, 0 when not found, 1 when already shown.
    LONG LookupCaller(const QString& number);
    void SetRecordControls(int state);
    BOOL SetOutputLevel(int level);
    // A short notice: the window's own tooltip becomes that string.
    void ShowNotice(UINT stringId);
    // The caller display back to its background.
    void ClearCallerDisplay();

    // The tooltip text of a child control (the need-text request). FALSE: not handled.
    BOOL GetToolTipText(const QWidget* tool, QString* text);

    // Ends the window: its destruction steps, then the object deletes itself.
    void DestroyWindow();

    // Hides the window to the notification area; without one it is minimised, so that the
    // window stays reachable.
    void HideToTray();
    virtual bool HasTray() const;

    QMenu* GetTrayMenu() const;   // sub-menu 1 "TRAY_MAIN" of menu 137
    QSystemTrayIcon* GetTrayIcon() const { return m_nid; }
    vl::TimerHost* GetTimerHost() const { return m_timers; }

    // ---- members (the window owns them all)
    CPrefixCombo m_prefixCombo;
    QMenu* m_menuPopup = nullptr;   // menu 137; sub-menu 1 is the tray menu
    CDialNumberCombo m_dialCombo;
    CScopeCtrl m_scope;
    ScopeSampleBlock m_scopeBlock;
    QDateTime m_dtRecordStart, m_dtRecordEnd;
    QDateTime m_dtLastRing;   // start of the last ring of the ringing call
    static constexpr UINT kLongestRingMs = 3000;
    CAddrListSet m_addrList;
    QSystemTrayIcon* m_nid = nullptr;   // the tray icon, while it is added
    std::atomic<BOOL> m_bRecordRequested{FALSE};
    std::atomic<BOOL> m_bPlaying{FALSE};
    std::atomic<BOOL> m_bListenAlone{TRUE};
    BOOL m_bPlayEnabled = FALSE, m_bRecordEnabled = FALSE, m_bStopEnabled = FALSE;
    BOOL m_bHookOff = FALSE;
    char m_chPlaySavedI = 0;
    QStringList m_arrPrefixes;
    CStatusDlg m_statusDlg;
    BOOL m_bCallPending = FALSE;
    QRect m_rcHintAnchor;   // stays empty
    CWave m_waveRecord;
    CWave m_wavePlay;
    QIcon m_hIcon;
    std::atomic<BOOL> m_bPopupPending{FALSE};
    std::atomic<int> m_nRecordState{kStopped};
    CCallInfoPage m_callInfo;   // the call-recording window, made on first use
    std::atomic<BOOL> m_bCallInfoShown{FALSE};

    // The listeners of the two wave objects, forwarding to the window.
    class RecordListener : public CWaveNotify {
    public:
        explicit RecordListener(CBackMainWnd& w) : m_wnd(w) {}
        void OnRecordBuffer(CWave* wave, const BYTE* buffer, DWORD bytes) override { m_wnd.OnRecordBuffer(wave, buffer, bytes); }
        void OnRecordData(CWave* wave, const BYTE* data, DWORD count) override { m_wnd.OnRecordData(wave, data, count); }
        void OnRecordDone() override { m_wnd.OnRecordDone(); }

    private:
        CBackMainWnd& m_wnd;
    };
    class PlayListener : public CWaveNotify {
    public:
        explicit PlayListener(CBackMainWnd& w) : m_wnd(w) {}
        void OnPlayProgress(CWave* wave, BYTE* buffer, int block, DWORD length) override { m_wnd.OnPlayProgress(wave, buffer, block, length); }
        void OnPlayDone(CWave* wave) override { m_wnd.OnPlayDone(wave); }

    private:
        CBackMainWnd& m_wnd;
    };
    RecordListener m_recordListener{*this};
    PlayListener m_playListener{*this};

    // The listener events (call recording and playback).
    virtual void OnRecordBuffer(CWave* wave, const BYTE* buffer, DWORD bytes);
    virtual void OnRecordData(CWave* wave, const BYTE* data, DWORD count);
    virtual void OnRecordDone();
    virtual void OnPlayProgress(CWave* wave, BYTE* buffer, int block, DWORD length);
    virtual void OnPlayDone(CWave* wave);

    // The windows the commands open.
    CRecorderDlg m_recorder;   // modeless, made on first use
    CDialWnd m_dialWnd;
    CTransferDlg m_transferDlg;   // run modally

    // Whether the telephone is a newer model (hook reports act only for those).
    static bool IsNewerModel();
    // The text between the first "(" and the first ")"; empty when either is missing or ")" comes first.
    static QString NameInParentheses(const QString& text);

protected:
    // The commands' actions, one hook per id (their work is the commands' own).
    virtual void OnHelp();              // 302
    virtual void OnShowRecorder();      // 303
    virtual void OnExitProgram();       // 305
    virtual void OnListenMode();        // 310
    virtual void OnHookReport();        // 312
    virtual void OnDialNumber();        // 314
    virtual void OnEraseCharacter();    // 315
    virtual void OnPickUp();            // 316
    virtual void OnTransfer();          // 317
    virtual void OnResetLine();         // 318
    virtual void OnPlayLast();          // 319
    virtual void OnStopCommand();       // 320
    virtual void OnRecordCommand();     // 321
    virtual void OnVoiceMessages() {}   // 322
    virtual void OnSettings() {}        // 323
    virtual void OnAddressBook() {}     // 324
    virtual void OnCallHistory();       // 325
    virtual void OnSearch() {}          // 326
    virtual void OnAnswerNow();         // 327
    virtual void OnWebTelKey();         // 328
    virtual void OnRing();              // 364
    virtual void OnDialWindow();        // 500
    // The modal dialogs of the commands (tests answer them without a modal loop).
    virtual int RunTransferDialog() { return m_transferDlg.DoModal(); }
    // Asks whether to exit (IDS_ASK_EXIT, Yes/No).
    virtual int AskExit();
    // Ends the program's event loop once the window is destroyed by the exit command.
    virtual void QuitProgram();
    // The UI thread's pause inside a command (the exit's agent wait, the answer-now step).
    virtual void Pause(DWORD ms);
    // A customer pop-up for a looked-up caller (0: the call's own number and name).
    virtual LRESULT OnShowCallerPopup(LONG customerId)
    {
        (void)customerId;
        return 0;
    }
    // Whether an open customer pop-up shows exactly this number.
    virtual bool IsCallerPopupShown(const QString& number) const
    {
        (void)number;
        return false;
    }
    virtual void OnUpdaterNotify(WPARAM wParam, LPARAM lParam);

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Without a notification area the tray menu is offered on the window itself.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void reject() override { OnCancel(); }
    // Enter is no exit: only the exit command reaches OnOK.
    void accept() override {}

private:
    void BuildTrayMenu();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void OnHookButton(const QString& name);
    void ShowCallerId(bool withRecord, const QString& number, const QString& name);
    // Runs `work` on the UI thread: at once when called there, else queued in call order.
    void RunOnUi(std::function<void()> work);
    // Runs `work` on the UI thread and waits for it; false when it was dropped at shutdown.
    bool RunOnUiAndWait(std::function<void()> work);

    vl::TimerHost* m_timers = nullptr;
    LockedString m_strPhoneText;
    bool m_bHookPressed = false;   // the hook-off button was pressed while the line was taken
    DWORD m_dwHookPressTick = 0;
    QString m_strToolTipText;   // lives until the next tooltip request
    bool m_bDestroying = false;
    std::atomic<bool> m_bStreamBound{false};   // the live-audio stream has this recording
    // Shared with the threads waiting in a send, which may outlive the window.
    std::shared_ptr<std::atomic<bool>> m_sendsEnded = std::make_shared<std::atomic<bool>>(false);
};
