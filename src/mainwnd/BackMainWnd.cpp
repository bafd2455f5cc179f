#include "mainwnd/BackMainWnd.h"
#include "platform/ipc/Ipc.h"
#include "mainwnd/WaveDialogSupport.h"

#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/ProgramHome.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "audio/LiveAudioSocket.h"
#include "audio/WaveOutWnd.h"
#include "data/CallHistory.h"
#include "data/CustomerSet.h"
#include "controls/HintBalloon.h"
#include "device/DeviceMessages.h"
#include "device/DeviceReport.h"
#include "device/UsbDevice.h"
#include "platform/msg/Clock.h"
#include "mainwnd/DialRequests.h"
#include "platform/msg/MessageThread.h"
#include "platform/profile/Profile.h"
#include "platform/shell/Shell.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <algorithm>
#include <iterator>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSemaphore>
#include <QSystemTrayIcon>
#include <QThread>
#include <QToolTip>

namespace {

struct CommandButton {
    const char* name;
    UINT id;
};
// Skin buttons that post a command.
const CommandButton kCommandButtons[] = {
    {"BTN_HELP", main_cmd::kHelp},
    {"BTN_MIN", main_cmd::kMinimize},
    {"BTN_LHIGH", main_cmd::kLeftUp},
    {"BTN_LLOW", main_cmd::kLeftDown},
    {"BTN_RHIGH", main_cmd::kRightUp},
    {"BTN_RLOW", main_cmd::kRightDown},
    {"BTN_ALONE", main_cmd::kListenMode},
    {"BTN_TOGETHER", main_cmd::kListenMode},
    {"BTN_SEND", main_cmd::kDial},
    {"BTN_CLR", main_cmd::kErase},
    {"BTN_PCK", main_cmd::kPickUp},
    {"BTN_FWD", main_cmd::kTransfer},
    {"BTN_INIT", main_cmd::kReset},
    {"BTN_PLAY", main_cmd::kPlay},
    {"BTN_STOP", main_cmd::kStop},
    {"BTN_RECORD", main_cmd::kRecord},
    {"BTN_VOICEMAIL", main_cmd::kVoiceMessages},
    {"BTN_SETUP", main_cmd::kSettings},
    {"BTN_ADDRBOOK", main_cmd::kAddressBook},
    {"BTN_LOG", main_cmd::kCallHistory},
    {"BTN_SEARCH", main_cmd::kSearch},
    {"BTN_ARS", main_cmd::kAnswerNow},
    {"BTN_WEBTEL", main_cmd::kWebTel},
    {"BTN_UPDATE", main_cmd::kUpdate},
};

// The skin buttons in the order of their descriptions in the string table, from 62600 on.
const char* const kDescribedButtons[] = {
    "BTN_HELP",
    "BTN_MIN",
    "BTN_EXIT",
    "BTN_1",
    "BTN_2",
    "BTN_3",
    "BTN_4",
    "BTN_5",
    "BTN_6",
    "BTN_7",
    "BTN_8",
    "BTN_9",
    "BTN_0",
    "BTN_STAR",
    "BTN_POUND",
    "BTN_SEND",
    "BTN_CLR",
    "BTN_HOOKON",
    "BTN_HOOKOFF",
    "BTN_ALONE",
    "BTN_TOGETHER",
    "BTN_PLAY",
    "BTN_STOP",
    "BTN_RECORD",
    "BTN_PCK",
    "BTN_FWD",
    "BTN_INIT",
    "BTN_VOICEMAIL",
    "BTN_SETUP",
    "BTN_ADDRBOOK",
    "BTN_LOG",
    "BTN_SEARCH",
    "BTN_ARS",
    "BTN_LHIGH",
    "BTN_LLOW",
    "BTN_RHIGH",
    "BTN_RLOW",
    "BTN_WEBTEL",
    "BTN_UPDATE",
};
constexpr UINT kFirstButtonDescription = 62600;

struct TrayItem {
    UINT text;   // item of menu 137; 0: separator
    UINT id;     // 0 with a text: a sub-menu of the items that follow
    // The number of entries right after this one that belong to its sub-menu. It has to be changed
    // together with the table, or the entries slip into the wrong menu. A sub-menu holds commands
    // only, no separators and no further menus.
    int subItems;
};
// Items of menu 137 without a command of their own: the sub-menu titles and the second
// listen-mode item (both listen-mode items carry command 310).
enum : UINT { kTrayPhoneTitle = 201,
              kTrayRecordTitle = 202,
              kTrayListenTitle = 203,
              kTrayListenTogether = 204 };
// The tray menu TRAY_MAIN by position; a sub-menu's items follow its entry.
const TrayItem kTrayItems[] = {
    {main_cmd::kShowWindow, main_cmd::kShowWindow, 0},
    {0, 0, 0},
    {kTrayPhoneTitle, 0, 4},
    {main_cmd::kPickUp, main_cmd::kPickUp, 0},
    {main_cmd::kTransfer, main_cmd::kTransfer, 0},
    {main_cmd::kReset, main_cmd::kReset, 0},
    {main_cmd::kAnswerNow, main_cmd::kAnswerNow, 0},
    {kTrayRecordTitle, 0, 3},
    {main_cmd::kPlay, main_cmd::kPlay, 0},
    {main_cmd::kStop, main_cmd::kStop, 0},
    {main_cmd::kRecord, main_cmd::kRecord, 0},
    {0, 0, 0},
    {main_cmd::kSearch, main_cmd::kSearch, 0},
    {main_cmd::kSettings, main_cmd::kSettings, 0},
    {main_cmd::kAddressBook, main_cmd::kAddressBook, 0},
    {kTrayListenTitle, 0, 2},
    {main_cmd::kListenMode, main_cmd::kListenMode, 0},
    {kTrayListenTogether, main_cmd::kListenMode, 0},
    {main_cmd::kCallHistory, main_cmd::kCallHistory, 0},
    {main_cmd::kVoiceMessages, main_cmd::kVoiceMessages, 0},
    {0, 0, 0},
    {main_cmd::kDialWindow, main_cmd::kDialWindow, 0},
    {main_cmd::kRecorder, main_cmd::kRecorder, 0},
    {main_cmd::kInternetPhone, main_cmd::kInternetPhone, 0},
    {0, 0, 0},
    {main_cmd::kExit, main_cmd::kExit, 0},
};
constexpr int kTrayRecordMenu = 3;   // "통화녹음"
// Both positions count the actions of the top menu: separators count, entries inside a sub-menu do
// not. So the main window entry is 0, the separator 1, the two sub-menus 2 and 3, the separator 4,
// three commands 5 to 7, and this one 8. Moving a table entry means adjusting these two numbers.
constexpr int kTrayListenMenu = 8;   // "듣기모드"

constexpr COLORREF kSegmentColors[10] = {
    0x26FEE2,
    0x26FEF7,
    0x26DDFE,
    0x26BEFE,
    0x26A0FE,
    0x268CFE,
    0x266DFE,
    0x264FFE,
    0x2635FE,
    0x260CDE,
};
constexpr COLORREF kMeterBackground = 0x8C9682;   // RGB(130, 150, 140)

// Red is the low byte of a COLORREF: 0x26FEE2 gives red 226, green 254 and blue 38.
QColor ToColor(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// As long as the 22 characters to which the caller's number is cut for the display.
const QString kBlankLine = QString(22, u' ');

// Icon 388: a handset on a round badge.
QIcon MakeProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 120, 84));
        p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
        p.setBrush(QColor(240, 244, 250));
        // The shapes are laid out on a grid of 16 units, scaled to each size: at 48 pixels u is 3
        // and the handset's bar is 30 pixels wide.
        const qreal u = size / 16.0;
        p.drawRoundedRect(QRectF(3 * u, 6.5 * u, 10 * u, 3 * u), 1.2 * u, 1.2 * u);
        p.drawRoundedRect(QRectF(2.5 * u, 5 * u, 3.5 * u, 6 * u), 1.5 * u, 1.5 * u);
        p.drawRoundedRect(QRectF(10 * u, 5 * u, 3.5 * u, 6 * u), 1.5 * u, 1.5 * u);
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Without a USB device the letter is dropped silently, so callers need not test for one.
void SendLetter(char c)
{
    if (CUsbDevice* usb = theApp.m_usb)
        usb->SendCommand(c, DEVCMD_LETTER);
}

void SendLetters(const QByteArray& letters)
{
    if (CUsbDevice* usb = theApp.m_usb)
        usb->SendData(reinterpret_cast<const BYTE*>(letters.constData()), int(letters.size()), DEVCMD_LETTER, 'O');
}

}   // namespace

// Gives 0 for a name not in the table, which OnSkinButtonClicked takes as the sign to try the
// keypad.
UINT SkinButtonCommand(const QString& name)
{
    for (const CommandButton& b : kCommandButtons)
        if (name == QLatin1String(b.name))
            return b.id;
    return 0;
}

char KeypadCharacter(const QString& name)
{
    if (name == u"BTN_STAR")
        return '*';
    if (name == u"BTN_POUND")
        return '#';
    // The length test lets through one digit only: BTN_7 gives '7', while BTN_10 gives 0.
    if (name.size() == 5 && name.startsWith(u"BTN_") && name[4] >= u'0' && name[4] <= u'9')
        return char(name[4].unicode());
    return 0;
}

QByteArray HookFlashLetters(int flashMs)
{
    // Rounds up to whole steps of 100: 1 and 100 give one letter, 101 gives two, 500 gives five.
    // Zero or a negative time gives an empty array.
    const int count = flashMs > 0 ? (flashMs + 99) / 100 : 0;
    return QByteArray(count, 'f');
}

// Keeps digits and parentheses only, so "(02) 555-0100" becomes "(02)5550100". Letters are dropped
// as well, and a text without digits or parentheses gives an empty string.
QString CallerLookupNumber(const QString& number)
{
    QString out;
    for (QChar c : number) {
        if (c == u'-' || c == u'~' || c == u' ' || c == u',' || c == u'+')
            continue;
        if ((c >= u'0' && c <= u'9') || c == u'(' || c == u')')
            out += c;
    }
    return out;
}

COLORREF LevelSegmentColor(int segment)
{
    // Segments count from 1, so a level of 0 or a number above 10 falls back to the background
    // colour.
    return segment >= 1 && segment <= 10 ? kSegmentColors[segment - 1] : kMeterBackground;
}

// Segments are numbered from 1 at the bottom. With a meter 100 pixels high h is 10, and segment 1
// starts 10 pixels above the bottom and is 9 high, which leaves a gap of one pixel. The size comes
// from the left meter for both, so the two sides match. The division drops the remainder: at 95
// pixels h is 9 and the top 5 pixels stay background.
QRect LevelSegmentRect(const QRect& meter, const QRect& leftMeter, int i)
{
    const int h = leftMeter.height() / 10;
    const int w = leftMeter.width();
    const int bottom = meter.y() + meter.height();
    return QRect(meter.x(), bottom - i * h, w, h - 1);
}

// ---- construction

CBackMainWnd::CBackMainWnd(QWidget* parent)
    : CSkinDialog(IDD, parent)
{
    setObjectName(QStringLiteral("BackMainWnd"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Velmora Desk."));
    setModal(false);
    g_env.m_call.bIncoming = 0;

    // The template's own control: the prefix box, placed by the skin.
    m_prefixCombo.setParent(this);
    SetDlgCtrlID(&m_prefixCombo, CPrefixCombo::IDC);

    m_hIcon = MakeProgramIcon();
    m_timers = new vl::TimerHost([this](std::uintptr_t id) { OnTimer(UINT(id)); }, this);
    // Once the event loop ends, queued calls no longer run, so threads waiting in RunOnUiAndWait
    // have to be released here.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { EndSends(); });
}

CBackMainWnd::~CBackMainWnd()
{
    // Nobody reaches a window that is gone.
    IMainWindow* self = this;
    // The pointer is cleared only if it still names this window, so a window registered since then
    // keeps its place.
    g_env.m_pBackMainWnd.compare_exchange_strong(self, nullptr);
    QObject* me = this;
    theApp.m_pMainWnd.compare_exchange_strong(me, nullptr);
    EndSends();
    // A recording still running reports to nobody: its listener goes with the window.
    m_waveRecord.SetNotify(nullptr);
    m_timers->KillAll();
    RemoveTrayIcon();
    m_addrList.Close();
}

BOOL CBackMainWnd::OnInitDialog()
{
    // 1. Skin.
    SetSkinFile(theApp.m_strAppPath.get() + QStringLiteral("/Skin/Skin.ini"));
    SetSections(QStringLiteral("SCREEN_MAIN"), QStringLiteral("BUTTONINFO_MAIN"), QStringLiteral("TEXTINFO_MAIN"),
                QStringLiteral("CONTROLS_MAIN"), true);
    CSkinDialog::OnInitDialog();

    // 2.
    setWindowIcon(m_hIcon);
    // From here on other threads can find the window and post to it.
    g_env.m_pBackMainWnd = this;

    // 3. Number box.
    m_dialCombo.Create(GetControlRect(4), this, IDC_DIAL_COMBO);
    SetDlgCtrlID(&m_dialCombo, IDC_DIAL_COMBO);

    // 4. Caller display.
    m_scope.Create(CScopeCtrl::kStyleVisible, GetControlRect(3), this, 0);
    m_scope.show();
    m_scope.SetRange(-10.0, 10.0, 0);
    m_scope.SetBackgroundColor(0x400000);   // RGB(0, 0, 64)
    m_scope.SetGridColor(0xFFC0C0);         // RGB(192, 192, 255)
    m_scope.SetPlotColor(0xFFFFFF);

    // 5.
    SetSkinText(QStringLiteral("TITLE_PHONE"), QStringLiteral("PHONE"));
    SetSkinText(QStringLiteral("TITLE_MODE"), QStringLiteral("MODE"));
    SetSkinText(QStringLiteral("TITLE_MSG"), QStringLiteral("MSG"));

    // 6. Tooltips are Qt's own (see event()); the tray menu and its check marks.
    BuildTrayMenu();
    OnListenModeChanged();

    // 7.
    PostWindowMessage(WM_STARTUP_DONE, 1, 0);

    // 8.
    if (theApp.m_fStatusWindow) {
        if (!m_statusDlg.Create(this))
            return TRUE;
    }

    // 9.
    ShowButton(QStringLiteral("BTN_HOOKOFF"), SW_HIDE);
    ShowButton(QStringLiteral("BTN_TOGETHER"), SW_HIDE);
    // The model number serves as the show command itself: 0 equals SW_HIDE, so model 0 hides the
    // button.
    ShowButton(QStringLiteral("BTN_UPDATE"), theApp.m_nModel);

    // 10.
    SetTimer(IDT_AGENT_WATCHDOG, 60000);
    AddTrayIcon();
    return TRUE;
}

LRESULT CBackMainWnd::OnStartupDone(WPARAM, LPARAM)
{
    m_dialCombo.LoadList();
    m_dialCombo.SetLimitText(100);
    m_dialCombo.setFocus();

    m_prefixCombo.LoadList();
    // The stored prefix is put into the box after the list has been loaded, so the load cannot
    // replace it.
    m_prefixCombo.setEditText(g_env.m_tel.strPrfix.get());

    SetRecordControls(17);

    const QString rule(36, u'=');
    g_env.WriteStatusLog(rule);
    g_env.WriteStatusLog(QString());
    g_env.WriteStatusLog(rule);

    // The notifier thread gets its start message last, when the lists and the recording controls
    // are set up.
    if (const DWORD notifier = theApp.m_dwNotifyThreadId)
        vl::PostThreadMessage(notifier, TM_NOTIFIER_START, 0, 0);
    return 1;
}

// Tells the two threads to end and closes the USB device. The letter goes out first because it
// needs the device still open. OnExitProgram calls this before DestroyWindow, whose one-second
// wait gives the threads time to finish.
void CBackMainWnd::OnOK()
{
    if (g_env.m_line.m_chStatusI == 'I')
        SendLetters("i");
    if (const DWORD call = theApp.m_nCallThreadId)
        vl::PostThreadMessage(call, WM_QUIT, 0, 0);
    if (const DWORD notifier = theApp.m_dwNotifyThreadId)
        vl::PostThreadMessage(notifier, TM_THREAD_QUIT, 0, 0);
    if (CUsbDevice* usb = theApp.m_usb)
        usb->Close();
}

void CBackMainWnd::DestroyWindow()
{
    if (m_bDestroying)
        return;
    // A second call returns at once, and closeEvent accepts a close from now on instead of hiding
    // the window.
    m_bDestroying = true;
    // Waiting threads are released before the sleep, because this thread cannot run their queued
    // calls while it sleeps.
    EndSends();
    // The threads told to end in OnOK get a moment to let go of the window's objects.
    Sleep(1000);
    m_timers->KillAll();
    RemoveTrayIcon();
    IMainWindow* self = this;
    g_env.m_pBackMainWnd.compare_exchange_strong(self, nullptr);
    hide();
    // The window may be inside one of its own handlers here, so it is deleted later by the event
    // loop.
    deleteLater();
}

// ---- messages

LRESULT CBackMainWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // The command id is the low word of wParam; the high word is ignored.
        OnCommandRange(UINT(wParam & 0xFFFF));
        return 0;
    case WM_SWITCH_ONOFF:
        // A non-zero lParam starts a recording and zero ends one. wParam is not looked at.
        ProcessSwitchOnOff(lParam != 0);
        return 0;
    case WM_TRAY_NOTIFY: return OnTrayNotify(wParam, lParam);
    case WM_LISTEN_MODE_CHANGED: return OnListenModeChanged(wParam, lParam);
    case WM_STARTUP_DONE: return OnStartupDone(wParam, lParam);
    case WM_DEVICE_REMOVED: return OnDeviceRemoved(wParam, lParam);
    case WM_SHOW_CALLER_POPUP: return OnShowCallerPopup(LONG(wParam));
    case WM_SHOW_NOTICE: return OnShowNotice(wParam, lParam);
    case WM_UPDATER_NOTIFY:
        OnUpdaterNotify(wParam, lParam);
        return 0;
    case WM_TIMER:
        OnTimer(UINT(wParam));
        return 0;
    default: return 0;
    }
}

void CBackMainWnd::OnCommandRange(UINT id)
{
    using namespace main_cmd;
    switch (id) {
    case kHelp: OnHelp(); break;
    case kRecorder: OnShowRecorder(); break;
    case kMinimize: showMinimized(); break;
    case kExit: OnExitProgram(); break;
    case kLeftUp:
    case kLeftDown: {
        // The level stays between 0 and 10, so pressing up at 10 leaves it there. Unlike the right
        // meter, the left one also sets the output volume of the sound device.
        const int level = std::clamp(g_env.m_line.nMainVol + (id == kLeftUp ? 1 : -1), 0, 10);
        g_env.m_line.nMainVol = level;
        update(GetControlRect(1));
        SetOutputLevel(level);
        break;
    }
    case kRightUp:
    case kRightDown:
        g_env.m_line.nMainMicVol = std::clamp(g_env.m_line.nMainMicVol + (id == kRightUp ? 1 : -1), 0, 10);
        update(GetControlRect(2));
        break;
    case kListenMode: OnListenMode(); break;
    case kHookReport: OnHookReport(); break;
    case kDial: OnDialNumber(); break;
    case kErase: OnEraseCharacter(); break;
    case kPickUp: OnPickUp(); break;
    case kTransfer: OnTransfer(); break;
    case kReset: OnResetLine(); break;
    case kPlay: OnPlayLast(); break;
    case kStop: OnStopCommand(); break;
    case kRecord: OnRecordCommand(); break;
    case kVoiceMessages: OnVoiceMessages(); break;
    case kSettings: OnSettings(); break;
    case kAddressBook: OnAddressBook(); break;
    case kCallHistory: OnCallHistory(); break;
    case kSearch: OnSearch(); break;
    case kAnswerNow: OnAnswerNow(); break;
    case kWebTel: OnWebTelKey(); break;
    case kRing: OnRing(); break;
    case kDialWindow: OnDialWindow(); break;
    case kShowWindow:
        showNormal();
        raise();
        activateWindow();
        break;
    default: break;   // 329, 409 and the ids without an action
    }
}

void CBackMainWnd::OnTimer(UINT id)
{
    switch (id) {
    case IDT_OPEN_USB:
        if (!theApp.m_usb || !theApp.m_usb->Open(nullptr)) {
            WriteLog(theApp.m_strAppPath, QStringLiteral("IDT_OPEN_USB failed"));
            m_scope.ShowText(QStringLiteral("USB disconnected!"), 0, QStringLiteral("M"));
        } else {
            KillTimer(IDT_OPEN_USB);
            ClearCallerDisplay();
            SendLetter('?');   // its answer hands the telephone's line state and mode over
        }
        break;
    case IDT_AGENT_WATCHDOG:
        if (theApp.m_nModel == 0)
            theApp.CheckFtpAgent();
        break;
    case IDT_DEVCONNECT_RETRY:
        KillTimer(IDT_DEVCONNECT_RETRY);
        if (!theApp.m_usb || !theApp.m_usb->Open(nullptr)) {
            WriteLog(theApp.m_strAppPath, QStringLiteral("IDT_DEVCONNECT_RETRY failed"));
            SetTimer(IDT_DEVCONNECT_RETRY, 2000);
        } else {
            SendLetter('?');   // the telephone plugged in again tells its line state and mode
        }
        break;
    case IDT_OUTCALL_TIMER: {
        const DWORD start = g_env.m_dwOutcallTick;
        if (start == 0)
            break;
        const DWORD deadline = start + DWORD(g_env.m_nRingbackInterval * 5 + 5) * 200;
        const DWORD now = GetTickCount();
        g_env.WriteStatusLog(QStringLiteral("IDT_OUTCALL_TIMER - [%1:%2]").arg(deadline).arg(now));
        // Compared as a difference, so the wrap of the tick count does not matter.
        if (std::int32_t(now - deadline) > 0)
            g_deviceReport.OnOutcallConnected(g_env.m_line.nLineState);
        break;
    }
    case IDT_RING_END: OnRingEnd(); break;
    case IDT_INARS_TIMER:
        g_env.WriteStatusLog(QStringLiteral("IDT_INARS_TIMER - [%1]").arg(g_env.m_nArsSeconds.load()));
        if (g_env.m_nArsSeconds != 0 && g_env.m_nArsSeconds.fetch_add(1) + 1 > 600)
            PostCommand(main_cmd::kReset);
        break;
    default: break;
    }
}

void CBackMainWnd::OnRing()
{
    CallRecord& call = g_env.m_call;
    const LineState& line = g_env.m_line;
    call.bLogIncoming = 1;
    call.bIncoming = 1;
    const int rings = line.nRingCount;
    if (rings == 1) {
        ClearCallerDisplay();
        if (theApp.m_nLanguage != 22)
            g_env.ClearCallerId();
    }
    if (g_env.m_tel.fMonitoNotify)
        m_scope.SetLevel(rings);
    const QString shown = g_env.m_callerId.strNumber.get();
    if (!shown.isEmpty())
        m_scope.ShowText(shown.left(22), 0, QStringLiteral("B"));
    // The caller ID may have arrived in pieces between the rings: decode what is held now.
    g_deviceReport.ParseCallerId(g_deviceReport.HeldLength());
    if (rings >= 2)
        OnCallerID(g_deviceReport.m_strDateTime.get(), g_deviceReport.m_strNumber.get(), g_deviceReport.m_strName.get());
    m_dtLastRing = vl::currentClock().localNow();
    // From this ring's start: its own length (a few seconds at most) and the gap after it.
    SetTimer(IDT_RING_END, kNewCallGapMs + kLongestRingMs);
}

void CBackMainWnd::OnRingEnd()
{
    KillTimer(IDT_RING_END);
    CallRecord& call = g_env.m_call;
    const LineState& line = g_env.m_line;
    if (line.m_chStatusR == 'R') {
        SetTimer(IDT_RING_END, kNewCallGapMs + kLongestRingMs);
        return;
    }
    // Answered by the user or the answering machine: that path writes the row when it ends.
    const int state = line.nLineState;
    const bool answered = line.bAnswered || line.m_chStatusP == 'P' || line.m_chStatusS == 'S' || m_nRecordState == kRecording || (state != LINE_IDLE && state != LINE_RINGING);
    if (!call.bHistoryDue || line.nRingCount == 0 || answered)
        return;
    if (call.strNumber.get().isEmpty())
        call.strNumber = line.strDialNumber.get();   // what the display showed: a withheld call's reason
    call.tmEnd = m_dtLastRing;
    call.bLogIncoming = 1;
    WriteCallHistory(TRUE);
}

// Takes the mouse message in lParam, in the manner of a native tray icon; AddTrayIcon translates
// Qt's activation reasons into the same messages.
LRESULT CBackMainWnd::OnTrayNotify(WPARAM, LPARAM lParam)
{
    switch (UINT(lParam)) {
    case WM_RBUTTONUP:
        if (QMenu* menu = GetTrayMenu()) {
            // A native tray menu closes on a click elsewhere only if its owner window is active,
            // so the window is activated before the menu opens.
            activateWindow();
            menu->popup(QCursor::pos());
        }
        PostWindowMessage(WM_NULL, 0, 0);
        break;
    case WM_LBUTTONDBLCLK: PostCommand(main_cmd::kShowWindow); break;
    default: break;
    }
    return 0;
}

// Brings the two marks of the listen sub-menu in line with m_bListenAlone: entry 0 for alone,
// entry 1 for together. If the menu has not been built, nothing happens.
LRESULT CBackMainWnd::OnListenModeChanged(WPARAM, LPARAM)
{
    QMenu* tray = GetTrayMenu();
    if (!tray)
        return 0;
    const QList<QAction*> items = tray->actions();
    if (items.size() <= kTrayListenMenu || !items[kTrayListenMenu]->menu())
        return 0;
    const QList<QAction*> modes = items[kTrayListenMenu]->menu()->actions();
    for (QAction* a : modes)
        a->setChecked(false);
    const int checked = m_bListenAlone ? 0 : 1;
    if (checked < modes.size())
        modes[checked]->setChecked(true);
    return 0;
}

LRESULT CBackMainWnd::OnDeviceRemoved(WPARAM, LPARAM)
{
    WriteLog(theApp.m_strAppPath, QStringLiteral("OnDeviceRemoved Called"));
    ShowMessageById(IDS_DEVICE_DISCONNECTED, MB_OK);
    SetTimer(IDT_DEVCONNECT_RETRY, 2000);
    return 0;
}

// The string id travels in wParam. The balloon window is created at its first use and used again
// afterwards.
LRESULT CBackMainWnd::OnShowNotice(WPARAM stringId, LPARAM)
{
    const QPoint at = m_rcHintAnchor.topLeft();
    if (!g_hint.IsWindow())
        g_hint.Create(QStringLiteral("Velmora"), at);
    g_hint.ShowText(at, UINT(stringId), TRUE);
    return 0;
}

void CBackMainWnd::OnUpdaterNotify(WPARAM wParam, LPARAM lParam) { theApp.OnUpdaterNotify(wParam, lParam); }

// ---- skin buttons

QString CBackMainWnd::ButtonDescription(const QString& name) const
{
    for (UINT i = 0; i < std::size(kDescribedButtons); ++i)
        if (name == QLatin1String(kDescribedButtons[i]))
            return vl::strings::LoadString(kFirstButtonDescription + i);
    return {};
}

void CBackMainWnd::OnSkinButtonClicked(const QString& name)
{
    if (name == u"BTN_HOOKON" || name == u"BTN_HOOKOFF") {
        OnHookButton(name);
        return;
    }
    // The exit button only puts the window away; the program ends through the kExit command of the
    // tray menu.
    if (name == u"BTN_EXIT") {
        HideToTray();
        return;
    }
    if (const UINT id = SkinButtonCommand(name)) {
        // Recording is the one command tested here for being enabled, since OnPlayLast and
        // OnStopCommand test their own flags. The command is posted, so it runs after the click
        // has been handled.
        if (id != main_cmd::kRecord || m_bRecordEnabled)
            PostCommand(id);
        return;
    }
    if (const char ch = KeypadCharacter(name))
        m_dialCombo.TypeKey(ch);
}

void CBackMainWnd::OnSkinButtonDown(const QString& name)
{
    // The press is timed only while the line status is 'P', as OnHookButton needs the time held to
    // tell a flash from hanging up.
    if (name == u"BTN_HOOKOFF" && g_env.m_line.m_chStatusP == 'P') {
        m_bHookPressed = true;
        m_dwHookPressTick = GetTickCount();
    }
}

// After a timed press, a short one sends a hook flash and a longer one sends 'p'. The limit is
// twice the flash time and includes the 100 ms pause: with a flash time of 300 the button has to
// come up within about 500 ms. A flash time of 0 makes the limit 0, so 'p' is always sent. Without
// a timed press the method sends 'P'.
void CBackMainWnd::OnHookButton(const QString& name)
{
    LineState& line = g_env.m_line;
    if (m_bHookPressed) {
        Sleep(100);
        const int flash = g_env.m_tel.fHoofreshtime;
        if (GetTickCount() - m_dwHookPressTick < DWORD(2 * std::max(flash, 0)))
            SendLetters(HookFlashLetters(flash));
        else
            SendLetter('p');
        if (name == u"BTN_HOOKOFF" && line.m_chStatusP == 'p') {
            ShowButton(QStringLiteral("BTN_HOOKOFF"), SW_HIDE);
            ShowButton(QStringLiteral("BTN_HOOKON"), SW_SHOW);
        }
    } else {
        if (name == u"BTN_HOOKON" && line.m_chStatusP == 'P') {
            ShowButton(QStringLiteral("BTN_HOOKOFF"), SW_SHOW);
            ShowButton(QStringLiteral("BTN_HOOKON"), SW_HIDE);
        }
        SendLetter('P');
    }
    m_bHookPressed = false;
}

// ---- call recording

namespace {

// Holds the section for the whole of a start or stop, on every path.
class CScopedLock {
public:
    CScopedLock(vl::CriticalSection* cs, const char* name) : m_cs(cs), m_name(name) { m_cs->enter(); }
    ~CScopedLock() { m_cs->leave(); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    vl::CriticalSection* m_cs;
    const char* m_name;
};

}   // namespace

void CBackMainWnd::ProcessSwitchOnOff(BOOL on)
{
    CScopedLock lock(&g_csSwitchOnOff, "CBackMainWnd::ProcessSwitchOnOff");
    if (on) {
        if (m_nRecordState != kStopped) {
            m_nRecordState = kStartFailed;
            SendCommand(main_cmd::kStop);
        }
        m_wavePlay.Close();
        m_waveRecord.SetNotify(nullptr);
        m_waveRecord.StopAndWait();

        const QString name = theApp.GetWaveFileName(4);
        if (name.isEmpty()) {
            // No recording number (the database did not give one): nothing is recorded, nothing
            // is written anywhere, and the call itself goes on.
            WriteLog(theApp.m_strAppPath, QStringLiteral("RECORD CALL - no recording number, the call is not recorded"));
            ShowHint(vl::strings::LoadString(IDS_NO_RECORDING_NUMBER));
            m_nRecordState = kStartFailed;
            PostCommand(main_cmd::kStop);
            return;
        }
        const QString file = theApp.m_strTodayWavePath.get() + QStringLiteral("/") + name;
        theApp.m_strRecordFile = file;
        if (QFile::exists(file))
            QFile::rename(file, file + QStringLiteral(".bak"));   // a failure: the recording overwrites it
        m_waveRecord.m_Writer.m_bCompress = m_waveRecord.SetFormat(theApp.m_nCodec, 1500) ? 1 : 0;
        const DWORD buffer = m_waveRecord.m_nCodecBlockSize > 0 ? m_waveRecord.m_nCodecBlockSize : 1024;
        m_waveRecord.m_Writer.m_strFileName = file;

        theApp.m_bRecording = 1;
        if (CLiveAudioSocket* live = theApp.m_liveAudio)
            live->SendStatus(1);
        m_bStreamBound = false;
        const DWORD callback = g_env.m_strCallbackMethod.get() == u"CALLBACK_THREAD" ? CALLBACK_THREAD : CALLBACK_WINDOW;
        if (!m_waveRecord.Record(nullptr, buffer, &m_recordListener, UINT(TelephoneWaveInDevice()), callback)) {
            m_nRecordState = kStartFailed;
            PostCommand(main_cmd::kStop);
            return;
        }
        m_nRecordState = kRecording;
        m_bCallInfoShown = FALSE;
        if (!m_callInfo.IsWindow())
            m_callInfo.Create(this);
        if (theApp.m_fRecWindow) {
            m_callInfo.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            m_callInfo.showNormal();
            m_bCallInfoShown = TRUE;
        } else {
            m_callInfo.hide();
            m_bCallInfoShown = FALSE;   // its creation counts as shown; hidden it is not
        }
        m_dtRecordStart = vl::currentClock().localNow();
        m_callInfo.SetMode(CCallInfoPage::kModeRecording);
        theApp.NotifyUpdater(2);
        return;
    }

    if (m_nRecordState != kRecording) {
        m_waveRecord.SetNotify(nullptr);
        m_waveRecord.StopAndWait();
        return;
    }
    if (g_hint.IsWindow())
        g_hint.DestroyWindow();
    m_nRecordState = kStopped;
    m_bCallInfoShown = FALSE;
    if (!m_callInfo.IsWindow())
        m_callInfo.Create(this);
    if (theApp.m_fRecWindow) {
        m_callInfo.showNormal();
        m_callInfo.raise();
        m_callInfo.activateWindow();
        m_bCallInfoShown = TRUE;
    } else {
        m_callInfo.hide();
        m_bCallInfoShown = FALSE;
    }
    m_dtRecordEnd = vl::currentClock().localNow();
    m_callInfo.SetMode(CCallInfoPage::kModeStopped);
    if (!m_bListenAlone)
        PostCommand(main_cmd::kListenMode);
    theApp.NotifyUpdater(WPARAM(theApp.m_fAutomatic ? 1 : 0));
}

void CBackMainWnd::OnRecordBuffer(CWave* wave, const BYTE* buffer, DWORD bytes)
{
    WORD h = 0, m = 0, s = 0;
    // Without a recorder the time stays at 00 : 00 : 00.
    if (wave && wave->m_pRecordWnd)
        wave->m_pRecordWnd->GetPosition(wave, &h, &m, &s);
    SetSkinText(QStringLiteral("TEXT_TIME"), QString::asprintf("%02d : %02d : %02d", h, m, s));
    const int bits = wave ? wave->m_pwfxSource.wBitsPerSample : 16;
    const QByteArray copy(reinterpret_cast<const char*>(buffer), qsizetype(bytes));
    // The chart draws on the UI thread; the buffer is the recorder's and is reused at once.
    RunOnUi([this, copy, bits] {
        m_scopeBlock.data = reinterpret_cast<const BYTE*>(copy.constData());
        m_scopeBlock.length = DWORD(copy.size());
        m_scopeBlock.bitsPerSample = bits;
        m_scopeBlock.active = TRUE;
        m_scope.AppendPoint(m_scopeBlock);
        // The block pointed into the copy, which goes away with this call.
        m_scopeBlock.data = nullptr;
    });
}

void CBackMainWnd::OnRecordData(CWave* wave, const BYTE* data, DWORD count)
{
    CLiveAudioSocket* live = theApp.m_liveAudio;
    if (!live)
        return;
    // exchange returns the old value, so the recorder is bound once for each recording, at its
    // first block, whichever thread delivers it.
    if (!m_bStreamBound.exchange(true))
        live->BindRecorder(wave);
    live->SendAudio(wave, data, count);
}

// Ends the live stream, then waits while ProcessSwitchOnOff closes the recording on the UI thread.
// The message to the call thread comes after that wait, and the buttons are set last.
void CBackMainWnd::OnRecordDone()
{
    if (CLiveAudioSocket* live = theApp.m_liveAudio)
        live->EndStream();
    theApp.m_bRecording = 0;
    // The socket's status is sent on its own (the UI) thread.
    RunOnUi([] {
        if (CLiveAudioSocket* live = theApp.m_liveAudio)
            live->SendStatus(0);
    });
    SendWindowMessage(WM_SWITCH_ONOFF, 106, 0);
    // The end of call processing belongs to the call thread.
    if (const DWORD call = theApp.m_nCallThreadId)
        vl::PostThreadMessage(call, TM_CALL_END, 0, 0);
    RunOnUi([this] {
        SetRecordControls(18);
        ClearCallerDisplay();
    });
}

void CBackMainWnd::RecordCallHistory()
{
    CallRecord& call = g_env.m_call;
    if (theApp.m_fAutomatic) {
        call.strName = m_callInfo.m_strName;
        call.strNumber = m_callInfo.m_strPhone;
    } else {
        // Outside automatic mode the number is worked out from the one dialled and the prefix, as
        // no call window supplies it.
        call.strNumber = CCallInfoPage::CallNumber(g_env.m_line.strDialNumber.get(), g_env.m_tel.strPrfix.get());
    }
    if (call.bIncoming)
        call.bLogIncoming = 1;
    // A call without a number leaves no entry in the history.
    if (!call.strNumber.get().isEmpty())
        WriteCallHistory(call.bLogIncoming);
}

// ---- recording controls and level

void CBackMainWnd::SetRecordControls(int state)
{
    ShowButton(QStringLiteral("BTN_UPDATE"), SW_HIDE);
    bool play = false, stop = false, record = false;
    switch (state) {
    case 17: record = true; break;
    case 18: play = record = true; break;
    case 9:
    case 15: stop = true; break;
    default: break;
    }
    const LineState& line = g_env.m_line;
    if (theApp.m_fAutomatic || (line.m_chStatusP == 'p' && line.m_chStatusS == 's'))
        record = false;
    else if ((line.m_chStatusP == 'P' || line.m_chStatusS == 'S') && state != 9)
        record = true;

    EnableButton(QStringLiteral("BTN_PLAY"), play);
    EnableButton(QStringLiteral("BTN_STOP"), stop);
    EnableButton(QStringLiteral("BTN_RECORD"), record);
    m_bPlayEnabled = play;
    m_bStopEnabled = stop;
    m_bRecordEnabled = record;
    if (QMenu* tray = GetTrayMenu()) {
        const QList<QAction*> items = tray->actions();
        if (items.size() > kTrayRecordMenu && items[kTrayRecordMenu]->menu()) {
            for (QAction* a : items[kTrayRecordMenu]->menu()->actions()) {
                const UINT id = a->data().toUInt();
                a->setEnabled(id == main_cmd::kPlay ? play : id == main_cmd::kStop ? stop
                                                                                   : record);
            }
        }
    }
}

BOOL CBackMainWnd::SetOutputLevel(int level)
{
    // Spreads the levels 0 to 10 over 16 bits: 10 gives 65530, just below the limit of 65535.
    const DWORD volume = DWORD(level) * 6553;
    const UINT device = g_env.m_bUsePrimarySound ? UINT(-1) : UINT(theApp.FindWaveOutDevice());
    CWaveOutWnd::SetVolume(volume, device);
    return TRUE;
}

void CBackMainWnd::ShowNotice(UINT stringId) { setToolTip(vl::strings::LoadString(stringId)); }

void CBackMainWnd::ClearCallerDisplay()
{
    // An inactive block is set before the repaint is asked for.
    m_scopeBlock.active = FALSE;
    m_scope.InvalidateCtrl();
}

// ---- tray

void CBackMainWnd::BuildTrayMenu()
{
    if (m_menuPopup)
        return;
    m_menuPopup = new QMenu(this);
    m_menuPopup->setObjectName(QStringLiteral("TRAY_MAIN"));
    const int count = int(std::size(kTrayItems));
    for (int i = 0; i < count; ++i) {
        const TrayItem& item = kTrayItems[i];
        if (!item.text) {
            m_menuPopup->addSeparator();
            continue;
        }
        QMenu* target = m_menuPopup;
        int n = 1;
        if (item.id == 0) {
            target = m_menuPopup->addMenu(vl::strings::MenuText(IDR_TRAY_MENU, item.text));
            n = item.subItems;
            ++i;
        }
        for (int k = 0; k < n; ++k, ++i) {
            const TrayItem& entry = kTrayItems[i];
            QAction* a = target->addAction(vl::strings::MenuText(IDR_TRAY_MENU, entry.text));
            a->setData(entry.id);
            const UINT id = entry.id;
            if (target != m_menuPopup && id == main_cmd::kListenMode) {
                a->setCheckable(true);
                // The marks show the mode, not the click: the command decides whether it changes.
                connect(a, &QAction::triggered, this, [this, id] {
                    OnListenModeChanged();
                    OnCommandRange(id);
                });
                continue;
            }
            connect(a, &QAction::triggered, this, [this, id] { OnCommandRange(id); });
        }
        --i;
    }
}

QMenu* CBackMainWnd::GetTrayMenu() const { return m_menuPopup; }

void CBackMainWnd::AddTrayIcon()
{
    if (m_nid)
        return;
    m_nid = new QSystemTrayIcon(m_hIcon, this);
    // A native tray tip has room for 128 characters with its end mark, so the text is cut to 127.
    m_nid->setToolTip(vl::strings::LoadString(kTipString).left(127));
    connect(m_nid, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Context)
            OnTrayNotify(IDC_TRAY, WM_RBUTTONUP);
        else if (reason == QSystemTrayIcon::DoubleClick)
            OnTrayNotify(IDC_TRAY, WM_LBUTTONDBLCLK);
    });
    m_nid->show();
}

void CBackMainWnd::RemoveTrayIcon()
{
    if (!m_nid)
        return;
    m_nid->hide();
    delete m_nid;
    // DestroyWindow and the destructor both call this method; the null pointer makes the second
    // call do nothing.
    m_nid = nullptr;
}

bool CBackMainWnd::HasTray() const { return m_nid && QSystemTrayIcon::isSystemTrayAvailable(); }

void CBackMainWnd::HideToTray()
{
    // Without a tray there would be no icon to bring a hidden window back, so it is minimised
    // instead.
    if (HasTray())
        hide();
    else
        showMinimized();
}

// ---- Qt events

void CBackMainWnd::paintEvent(QPaintEvent* event)
{
    // The skin's background first: the meters lie on it.
    CSkinDialog::paintEvent(event);
    const QRect left = GetControlRect(1);
    const QRect right = GetControlRect(2);
    QPainter p(this);
    const QColor back = ToColor(kMeterBackground);
    p.fillRect(left, back);
    p.fillRect(right, back);
    // The levels are limited here again, so a stored value out of range cannot draw segments
    // beyond the meter.
    const int mainVol = std::clamp(int(g_env.m_line.nMainVol), 0, 10);
    const int micVol = std::clamp(int(g_env.m_line.nMainMicVol), 0, 10);
    for (int i = 1; i <= mainVol; ++i)
        p.fillRect(LevelSegmentRect(left, left, i), ToColor(LevelSegmentColor(i)));
    for (int i = 1; i <= micVol; ++i)
        p.fillRect(LevelSegmentRect(right, left, i), ToColor(LevelSegmentColor(i)));
}

bool CBackMainWnd::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The tool is the window's direct child under the pointer.
        QWidget* tool = childAt(help->pos());
        // childAt gives the innermost widget, such as the edit field inside the number box, so the
        // loop climbs to the child that carries the control id.
        while (tool && tool->parentWidget() != this)
            tool = tool->parentWidget();
        QString text;
        if (tool && GetToolTipText(tool, &text)) {
            // An empty text counts as an answer: it hides a tip still showing, and the event goes
            // no further.
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text, this);
            return true;
        }
    }
    return CSkinDialog::event(event);
}

BOOL CBackMainWnd::GetToolTipText(const QWidget* tool, QString* text)
{
    const int id = GetDlgCtrlID(tool);
    if (id == 0)
        return FALSE;
    // The number box shows its own text as the tip, which helps when a long entry does not fit;
    // the other controls take the string whose id equals their control id.
    if (id == IDC_DIAL_COMBO)
        m_strToolTipText = m_dialCombo.currentText().left(255);
    else
        m_strToolTipText = vl::strings::LoadString(UINT(id));
    *text = m_strToolTipText;
    return TRUE;
}

void CBackMainWnd::closeEvent(QCloseEvent* event)
{
    if (m_bDestroying) {
        event->accept();
        return;
    }
    // The system's close only hides: the program keeps running in the tray.
    event->ignore();
    HideToTray();
}

void CBackMainWnd::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = GetTrayMenu();
    if (HasTray() || !menu) {
        event->ignore();
        return;
    }
    menu->popup(event->globalPos());
    event->accept();
}

void CBackMainWnd::changeEvent(QEvent* event)
{
    // The parent is tested because an activation can arrive before OnInitDialog has placed the
    // number box in this window.
    if (event->type() == QEvent::ActivationChange && m_dialCombo.parentWidget() == this)
        m_dialCombo.setFocus();
    CSkinDialog::changeEvent(event);
}

// ---- the link of the other threads

void CBackMainWnd::RunOnUi(std::function<void()> work)
{
    // On another thread the work is queued and the caller goes on at once, so the work must own
    // copies of what it uses. On the UI thread it has run by the time the call returns.
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void CBackMainWnd::SetPhoneText(const QString& text)
{
    const QString shown = g_env.m_line.m_chStatusP == 'P' ? vl::strings::LoadString(IDS_PHONE_HOOK_OFF) : text;
    m_strPhoneText = shown;
    SetSkinText(QStringLiteral("TEXT_PHONE"), shown);
}

void CBackMainWnd::SetPhoneText(UINT stringId) { SetPhoneText(vl::strings::LoadString(stringId)); }

void CBackMainWnd::SetModeText(const QString& text) { SetSkinText(QStringLiteral("TEXT_MODE"), text); }

void CBackMainWnd::SetMessageCount(int count)
{
    const QString text = QString::number(count);
    // The device learns only whether there are messages: a count of 0 sends 'n', a count of 12
    // sends 'N'.
    SendLetter(text.startsWith(u'0') ? 'n' : 'N');
    SetSkinText(QStringLiteral("TEXT_MSG"), text);
}

// The shared caller data is set at once on the calling thread, while the display and the customer
// lookup follow on the UI thread with their own copies.
void CBackMainWnd::OnCallerID(const QString& dateTime, const QString& number, const QString& name)
{
    CallerIdInfo& id = g_env.m_callerId;
    id.strDateTime = dateTime;
    id.strNumber = number;
    id.strName = name;
    RunOnUi([this, number, name] { ShowCallerId(true, number, name); });
}

void CBackMainWnd::ShowCallerId(bool withRecord, const QString& number, const QString& name)
{
    if (name.isEmpty() && number.isEmpty()) {
        m_scope.ShowText(kBlankLine, 0, QStringLiteral("T"));
        m_scope.ShowText(kBlankLine, 0, QStringLiteral("B"));
        return;
    }
    m_scope.ShowText(number.left(22), 0, QStringLiteral("B"));
    const QString text = vl::strings::LoadString(IDS_CALLER_ID_NAME) + QStringLiteral(" : ") + name + QStringLiteral("  ") +
        vl::strings::LoadString(IDS_CALLER_ID_NUMBER) + QStringLiteral(" : ") + number;
    const bool type1 = g_env.m_line.m_chCallerIdType == '1';
    if (withRecord && m_statusDlg.IsWindow())
        m_statusDlg.AddEvent(IDS_CALLER_ID_NAME, type1 ? IDS_CALLER_ID_TYPE1 : IDS_CALLER_ID_TYPE2, {text});
    if (withRecord && type1) {
        g_env.m_call.strNumber = number;
        const QString lookup = CallerLookupNumber(number);
        g_env.m_call.strNumber = lookup;
        LookupCaller(lookup);
    }
}

LONG CBackMainWnd::LookupCaller(const QString& number)
{
    if (m_bPopupPending && IsCallerPopupShown(number))
        return 1;
    m_bPopupPending = TRUE;

    // The caller is found as every number lookup finds a customer: by the digits of Phone, Mobile
    // or HomePhone, in key order, so "02-555-1234" is the caller 025551234.
    const QString digits = CCustomerSet::StripNonDigits(number);
    bool read = false;
    if (!digits.isEmpty()) {
        m_addrList.m_strFilter = CCustomerSet::NumberDigitsFilter();
        m_addrList.m_params = {digits};
        m_addrList.m_strSort = QStringLiteral("CustomerID");
        read = m_addrList.IsOpen() ? m_addrList.Requery() : m_addrList.Open();
        if (!read)
            m_addrList.LogError(QStringLiteral("CBackMainWnd::LookupCaller"));
    }
    if (!read || m_addrList.IsEOF()) {
        m_addrList.Close();
        g_env.m_call.strNumber = number;
        if (theApp.m_fCustomerWindow)
            PostWindowMessage(WM_SHOW_CALLER_POPUP, 0, 0);
        else
            m_bPopupPending = FALSE;
        return 0;
    }

    LONG id = 0;
    QString greeting, customerName;
    bool first = true;
    for (m_addrList.MoveFirst(); !m_addrList.IsEOF(); m_addrList.MoveNext()) {
        const QString trimmed = m_addrList.m_Name.trimmed();
        if (first) {
            greeting = m_addrList.m_GreetingFile;
            first = false;
        }
        if (!trimmed.isEmpty() && trimmed.compare(QLatin1String("[Noname]"), Qt::CaseInsensitive) != 0) {
            id = m_addrList.m_CustomerID;
            greeting = m_addrList.m_GreetingFile;
            customerName = m_addrList.m_Name;
            break;
        }
    }
    g_env.m_call.lCustomerID = id;
    g_env.m_line.strCallerGreeting = greeting;
    if (id != 0)
        g_env.m_line.strDialName = customerName;
    if (theApp.m_fCustomerWindow)
        PostWindowMessage(WM_SHOW_CALLER_POPUP, WPARAM(id), LPARAM(id));
    else
        m_bPopupPending = FALSE;
    m_addrList.Close();
    return id;
}

void CBackMainWnd::PostCommand(UINT id)
{
    QMetaObject::invokeMethod(
        this, [this, id] { OnCommandRange(id); }, Qt::QueuedConnection);
}

// Runs the work on the UI thread and waits for it. On that thread it runs directly, since waiting
// for its own queue would never end. False means the wait was given up because the window is
// closing, so the caller cannot count on the work having run.
bool CBackMainWnd::RunOnUiAndWait(std::function<void()> work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return true;
    }
    // The thread holds its own share of the flag, because the window may be deleted while it
    // waits.
    const std::shared_ptr<std::atomic<bool>> ended = m_sendsEnded;
    if (*ended)
        return false;
    auto done = std::make_shared<QSemaphore>();
    // A window deleted before the call runs drops it; its destruction ends the wait.
    QMetaObject::invokeMethod(
        this,
        [work = std::move(work), done] {
            work();
            done->release();
        },
        Qt::QueuedConnection);
    // The wait wakes every 100 ms to look at the flag, as a queued call that was dropped never
    // releases the semaphore.
    while (!done->tryAcquire(1, 100)) {
        if (*ended)
            return false;
    }
    return true;
}

void CBackMainWnd::SendCommand(UINT id)
{
    RunOnUiAndWait([this, id] { OnCommandRange(id); });
}

void CBackMainWnd::PostWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { WindowProc(message, wParam, lParam); },
        Qt::QueuedConnection);
}

LRESULT CBackMainWnd::SendWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The result is shared with the queued call, which may still run after the wait has been given
    // up, when a local variable would be gone. In that case the caller gets 0.
    auto result = std::make_shared<std::atomic<LRESULT>>(0);
    RunOnUiAndWait([this, message, wParam, lParam, result] { *result = WindowProc(message, wParam, lParam); });
    return result->load();
}

void CBackMainWnd::SetTimer(UINT id, UINT ms) { m_timers->SetTimer(id, ms); }
void CBackMainWnd::KillTimer(UINT id) { m_timers->KillTimer(id); }

BOOL CBackMainWnd::IsCallInfoShown() const { return m_bCallInfoShown.load(); }

void CBackMainWnd::ShowHint(const QString& text)
{
    const QPoint at = m_rcHintAnchor.topLeft();
    if (!g_hint.IsWindow())
        g_hint.Create(QStringLiteral("Velmora"), at);
    g_hint.ShowString(at, text, FALSE);
}

void CBackMainWnd::ShowDialingHint(WPARAM)
{
    if (!g_hint.IsWindow())
        g_hint.Create(QStringLiteral("Velmora"), QCursor::pos());
}

void CBackMainWnd::AddStatusEvent(const QString& mode, const QString& status, const QStringList& texts)
{
    m_statusDlg.AddEventTexts(mode, status, texts);
}

void CBackMainWnd::SetPrefixes(const QStringList& prefixes) { m_arrPrefixes = prefixes; }

void CBackMainWnd::FocusNumberBox() { m_dialCombo.setFocus(); }

// ---- the commands

namespace {

void PostToCallThread(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    // A thread id of 0 means there is no call thread, and the message is dropped.
    if (const DWORD call = theApp.m_nCallThreadId)
        vl::PostThreadMessage(call, message, wParam, lParam);
}

bool ShowAndRaise(QWidget* w)
{
    w->showNormal();
    w->raise();
    w->activateWindow();
    return true;
}

}   // namespace

bool CBackMainWnd::IsNewerModel()
{
    CUsbDevice* usb = theApp.m_usb;
    // The scope operator picks the free function, which the member of the same name would
    // otherwise hide. Without a device the answer is false.
    return usb && ::IsNewerModel(usb->GetVersion());
}

QString CBackMainWnd::NameInParentheses(const QString& text)
{
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')');
    // Uses the first parenthesis of each kind: "5550100(Office)" has them at 7 and 14 and gives
    // the 6 characters "Office". A missing one, or a closing one that comes first, gives an empty
    // string.
    if (open < 0 || close < 0 || close < open)
        return QString();
    return text.mid(open + 1, close - open - 1);
}

void CBackMainWnd::OnHelp()
{
    const QString title = vl::strings::LoadString(IDS_HELP_WINDOW);
    const QString file = vl::strings::LoadString(IDS_HELP_FILE);
    const QString folder = theApp.m_strAppPath.get() + QStringLiteral("/hlp");
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title) {
            ShowAndRaise(w);
            return;
        }
    }
    if (vl::shell::ShellExecute(QStringLiteral("open"), folder + u'/' + file, QString(), folder) <= 32)
        ShowMessageById(IDS_HELP_MISSING, MB_OK);
}

void CBackMainWnd::OnShowRecorder()
{
    // Set before the window is created, so it holds from the first time the recorder is shown.
    m_recorder.m_bAllowRecord = TRUE;
    if (!m_recorder.IsWindow())
        m_recorder.Create(this);
    ShowAndRaise(&m_recorder);
}

int CBackMainWnd::AskExit() { return ShowMessageById(IDS_ASK_EXIT, MB_YESNO); }

void CBackMainWnd::QuitProgram()
{
    // exit, not quit: quit would ask the windows to close, and this one only hides.
    QCoreApplication::exit(0);
}

void CBackMainWnd::OnExitProgram()
{
    if (m_nRecordState == kRecording || m_bPlaying) {
        ShowNotice(IDS_FINISH_RECORDING_FIRST);
        return;
    }
    if (AskExit() != IDYES)
        return;
    if (CLiveAudioSocket* live = theApp.m_liveAudio)
        live->SendStatus(2);
    if (isVisible()) {
        const QRect frame = frameGeometry();
        vl::Profile::user().WriteProfileInt(QStringLiteral("UI"), QStringLiteral("nStartXPos"), frame.left());
        vl::Profile::user().WriteProfileInt(QStringLiteral("UI"), QStringLiteral("nStartYPos"), frame.top());
    }
    OnOK();
    theApp.NotifyUpdater(9);
    if (theApp.m_hUpdaterWnd)
        Pause(1000);
    DestroyWindow();
    QuitProgram();
}

void CBackMainWnd::OnListenMode()
{
    const LineState& line = g_env.m_line;
    if (m_bListenAlone && line.m_chStatusP != 'P') {
        ShowNotice(IDS_PRESS_TELEPHONE_TO_LISTEN);
        ShowButton(QStringLiteral("BTN_ALONE"), SW_SHOW);
        ShowButton(QStringLiteral("BTN_TOGETHER"), SW_HIDE);
        return;
    }
    if (m_nRecordState == kRecording) {
        ShowNotice(IDS_LISTEN_MODE_WHILE_RECORDING);
        return;
    }
    const bool alone = m_bListenAlone;
    PostToCallThread(alone ? TM_LISTEN_TOGETHER : TM_LISTEN_ALONE);
    ShowButton(QStringLiteral("BTN_ALONE"), alone ? SW_HIDE : SW_SHOW);
    ShowButton(QStringLiteral("BTN_TOGETHER"), alone ? SW_SHOW : SW_HIDE);
    m_bListenAlone = !alone;
    PostWindowMessage(WM_LISTEN_MODE_CHANGED, 0, 0);
}

void CBackMainWnd::OnHookReport()
{
    if (!IsNewerModel())
        return;
    const LineState& line = g_env.m_line;
    if (line.m_chStatusP == 'P' || line.m_chStatusS == 'S') {
        ShowButton(QStringLiteral("BTN_HOOKOFF"), SW_SHOW);
        ShowButton(QStringLiteral("BTN_HOOKON"), SW_HIDE);
        m_bHookOff = TRUE;
        SetPhoneText(IDS_PHONE_HOOK_OFF);
        if (theApp.m_fAutomatic) {
            // A recording that runs, or is asked for, is not started again over itself.
            if (m_bPlaying)
                PostCommand(main_cmd::kStop);
            else if (m_nRecordState != kRecording && !m_bRecordRequested)
                PostCommand(main_cmd::kRecord);
        } else {
            if (!m_bPlaying)
                m_bCallPending = TRUE;
            SetRecordControls(18);
        }
        return;
    }

    ShowButton(QStringLiteral("BTN_HOOKOFF"), SW_HIDE);
    ShowButton(QStringLiteral("BTN_HOOKON"), SW_SHOW);
    m_bHookOff = FALSE;
    if (theApp.m_fAutomatic) {
        PostCommand(main_cmd::kStop);
    } else {
        const int state = m_nRecordState;
        if (state == kRecording || state == kStartFailed) {
            m_bRecordRequested = FALSE;
            PostToCallThread(TM_CALLREC_STOP);
            if (state == kStartFailed) {
                m_nRecordState = kStopped;
                if (theApp.m_strVoiceMailFile.get().isEmpty()) {
                    SetRecordControls(17);
                    return;
                }
            } else {
                m_waveRecord.Stop(FALSE);
            }
        } else {
            if (m_bCallPending) {
                m_bCallPending = FALSE;
                RecordCallHistory();
            }
            SetRecordControls(18);
        }
    }
    if (!m_bListenAlone)
        PostCommand(main_cmd::kListenMode);
    SetPhoneText(IDS_PHONE_WAITING);
}

void CBackMainWnd::OnDialNumber()
{
    g_env.m_call.bIncoming = 0;
    g_env.m_tel.strPrfix = m_prefixCombo.currentText();
    const QString text = m_dialCombo.currentText();
    if (!m_dialCombo.AddNumber(text))
        return;
    LineState& line = g_env.m_line;
    if (IsWebtelDialMode()) {
        SendWebtelDialRequest(CDialNumberCombo::GetDialString(text, TRUE));
        return;
    }
    const int state = line.nLineState;
    if (state != LINE_IDLE && state != LINE_DIAL && state != LINE_STOPPED)
        return;
    if (line.m_chStatusI == 'I')
        ShowNotice(IDS_WEBTEL_MAY_FAIL);
    line.strDialName = NameInParentheses(text);
    line.strDialNumber = CDialNumberCombo::GetDialString(text, TRUE);
    if (line.strDialName.get().isEmpty())
        LookupCaller(text);
    if (state == LINE_IDLE) {
        line.nLineState = LINE_DIAL;
        PostToCallThread(TM_CALL_DIAL, WPARAM(reinterpret_cast<std::uintptr_t>(static_cast<IMainWindow*>(this))), 0);
    } else {
        line.nLineState = LINE_DIAL_INUSE;
        PostToCallThread(TM_CALL_DIAL_INUSE);
    }
}

void CBackMainWnd::OnEraseCharacter()
{
    m_dialCombo.setFocus();
    if (QLineEdit* edit = m_dialCombo.lineEdit()) {
        // With a selection, backspace would delete all of it instead of one character. The posted
        // key event belongs to Qt's queue, which deletes it.
        edit->deselect();
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
    }
}

void CBackMainWnd::OnPickUp()
{
    LineState& line = g_env.m_line;
    // The number and the line state are set before the message is posted, so the call thread finds
    // them ready.
    line.strDialNumber = g_env.m_tel.strPullno.get();
    line.nLineState = LINE_PICKUP;
    m_bRecordRequested = FALSE;
    if (m_nRecordState == kRecording)
        m_waveRecord.Stop(FALSE);
    if (m_bPlaying)
        m_wavePlay.Stop(FALSE);
    m_bPlaying = FALSE;
    PostToCallThread(TM_CALL_PICKUP);
}

void CBackMainWnd::OnTransfer()
{
    m_transferDlg.m_bTransferring = FALSE;
    RunTransferDialog();
    // If the dialog was just closed, the line, the recording and the playback stay as they are.
    if (m_transferDlg.m_bCloseOnly)
        return;
    m_bRecordRequested = FALSE;
    m_bPlaying = FALSE;
    if (m_nRecordState == kRecording)
        m_waveRecord.Stop(FALSE);
    OnResetLine();
}

void CBackMainWnd::OnResetLine()
{
    m_bRecordRequested = FALSE;
    m_waveRecord.Stop(FALSE);
    m_wavePlay.Stop(FALSE);
    m_bPlaying = FALSE;
    PostToCallThread(TM_CALL_END);
}

void CBackMainWnd::OnPlayLast()
{
    const QString file = theApp.m_strRecordFile.get();
    if (file.isEmpty() || !QFile::exists(file))
        return;
    const LineState& line = g_env.m_line;
    // Read before 'I' is sent below, so OnPlayDone can give the device back the status it had
    // before playing.
    m_chPlaySavedI = line.m_chStatusI;
    if (!m_bPlayEnabled)
        return;
    if (line.m_chStatusP != 'P' && line.m_chStatusI != 'I')
        SendLetter('I');
    if (!QFileInfo(file).isReadable() || m_bPlaying)
        return;
    m_wavePlay.FreeBlocks();
    m_wavePlay.Close();
    if (!m_wavePlay.Open(file, 0))
        return;
    if (m_wavePlay.Play(nullptr, &m_playListener, UINT(PlayerWaveOutDevice()))) {
        // Set only once playing has begun; a failed start leaves the controls unchanged.
        m_bPlaying = TRUE;
        SetRecordControls(15);
    }
}

void CBackMainWnd::OnPlayProgress(CWave* wave, BYTE* buffer, int, DWORD length)
{
    WORD h = 0, m = 0, s = 0;
    if (wave && wave->m_pPlayWnd)
        wave->m_pPlayWnd->GetPosition(wave, &h, &m, &s);
    SetSkinText(QStringLiteral("TEXT_TIME"), QString::asprintf("%02d : %02d : %02d", h, m, s));
    // The block keeps pointing at the wave object's buffer after this call, until the next one or
    // OnPlayDone replaces the pointer.
    m_scopeBlock.data = buffer;
    m_scopeBlock.length = length;
    m_scopeBlock.bitsPerSample = wave ? wave->m_pwfxSource.wBitsPerSample : 16;
    m_scopeBlock.active = TRUE;
    m_scope.AppendPoint(m_scopeBlock);
}

void CBackMainWnd::OnPlayDone(CWave*)
{
    const LineState& line = g_env.m_line;
    // The saved status is sent back only if the line is not 'P', the device is not already at 'i'
    // and a status was saved.
    if (line.m_chStatusP != 'P' && line.m_chStatusI != 'i' && m_chPlaySavedI)
        SendLetter(m_chPlaySavedI);
    m_bPlaying = FALSE;
    // In automatic mode a call still in progress is recorded once playing has ended, provided no
    // recording is under way and the mode is alone. m_bPlaying is cleared before this.
    if (theApp.m_fAutomatic && line.m_chStatusP == 'P' && m_nRecordState == kStopped && m_bListenAlone)
        PostCommand(main_cmd::kRecord);
    SetRecordControls(18);
    // The buffer goes back to the wave object: the display keeps no pointer to it.
    m_scopeBlock.data = nullptr;
    ClearCallerDisplay();
}

void CBackMainWnd::OnStopCommand()
{
    // Without an enabled stop the command does nothing, so a start has to call
    // SetRecordControls(9) first for its own kStop to work.
    if (!m_bStopEnabled)
        return;
    if (m_bPlaying) {
        m_wavePlay.Stop(FALSE);
        m_bPlaying = FALSE;
        SetRecordControls(18);
    }
    const int state = m_nRecordState;
    if (state == kRecording || state == kStartFailed) {
        m_bRecordRequested = FALSE;
        PostToCallThread(TM_CALLREC_STOP);
        if (state == kRecording) {
            // The recorder is only asked to stop; the state changes later, when OnRecordDone sends
            // WM_SWITCH_ONOFF.
            m_waveRecord.Stop(FALSE);
        } else {
            m_nRecordState = kStopped;
            if (theApp.m_strVoiceMailFile.get().isEmpty())
                SetRecordControls(17);
        }
    }
}

void CBackMainWnd::OnRecordCommand()
{
    // A second command while a request is open only withdraws the request flag and starts nothing.
    if (m_bRecordRequested) {
        m_bRecordRequested = FALSE;
        return;
    }
    const int state = g_env.m_line.nLineState;
    // No recording starts while the line is in one of these four states.
    if (state == LINE_ARS || state == LINE_ALARM || state == LINE_STAMPMAIL || state == LINE_NOTIFY)
        return;
    SetRecordControls(9);
    PostToCallThread(TM_CALLREC_START);
    m_bRecordRequested = TRUE;
    // The recorder is started from the queue by ProcessSwitchOnOff, after the controls are set and
    // the call thread has its message.
    PostWindowMessage(WM_SWITCH_ONOFF, 106, 1);
}

void CBackMainWnd::OnCallHistory()
{
    const QString viewer = velmora::ProgramFile(theApp.m_strAppPath.get(), vl::strings::LoadString(IDS_VIEWER_PROGRAM));
    // The viewer finds this window again by the handle of the program's endpoint.
    HWND self = vl::ipc::FindWindow(QStringLiteral("Velmora Desk."));
    vl::shell::ShellExecute(QStringLiteral("open"), viewer, QString::number(self ? self : HWND(winId())));
}

void CBackMainWnd::OnAnswerNow()
{
    LineState& line = g_env.m_line;
    if (line.nLineState == LINE_ARS)
        return;
    line.nRingEndCount = 0;
    line.nLineState = LINE_ARS;
    line.nSubState = STEP_ARS_START;
    PostToCallThread(TM_CALL_STEP, CALLSTEP_RING_STOP_ONLY, 0);
    Pause(2000);
    PostToCallThread(TM_CALL_STEP, CALLSTEP_TAKE_LINE, 0);
}

void CBackMainWnd::OnWebTelKey()
{
    const LineState& line = g_env.m_line;
    if (line.m_chStatusP == 'P' || line.m_chStatusH == 'H') {
        if (IMainWindow* main = g_env.m_pBackMainWnd)
            main->PostWindowMessage(WM_SHOW_NOTICE, IDS_WEBTEL_AFTER_CALL, 0);
        return;
    }
    SendLetters(line.m_chStatusI == 'I' ? "i" : "I");
}

void CBackMainWnd::OnDialWindow()
{
    // The first use creates the window and shows it if that works; later uses bring the existing
    // one to the front.
    if (!m_dialWnd.IsWindow()) {
        if (m_dialWnd.Create())
            m_dialWnd.show();
        return;
    }
    ShowAndRaise(&m_dialWnd);
}

// Blocks the calling thread: on the UI thread no events or queued calls run meanwhile.
void CBackMainWnd::Pause(DWORD ms) { Sleep(ms); }
