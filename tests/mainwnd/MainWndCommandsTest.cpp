// The main window's commands: what each posts to the call thread, how the hook reports drive
// the recording commands, the playback of the last recording and the exit.
#include "CallWindowFixture.h"
#include "core/ThreadMessages.h"
#include "platform/msg/MessageThread.h"
#include "platform/profile/Profile.h"
#include "platform/strings/StringTable.h"

#include <QLineEdit>
#include <QTest>
#include <QtEndian>
#include <mutex>

using namespace callwnd;

namespace {

// The window with its modal steps answered and the commands it posts to itself recorded
// (carried out only when `forward` is set).
class CmdWnd : public CBackMainWnd {
public:
    std::vector<UINT> commands;
    std::vector<DWORD> pauses;
    bool forward = false;
    bool closeOnly = false;
    int transfers = 0;
    int answer = IDNO;
    int asked = 0;
    int quits = 0;

    void OnCommandRange(UINT id) override
    {
        commands.push_back(id);
        if (forward)
            CBackMainWnd::OnCommandRange(id);
    }
    // The command under test, carried out whatever `forward` says.
    void Run(UINT id) { CBackMainWnd::OnCommandRange(id); }
    LRESULT OnShowCallerPopup(LONG) override { return 0; }

protected:
    int RunTransferDialog() override
    {
        ++transfers;
        m_transferDlg.m_bCloseOnly = closeOnly;
        return IDOK;
    }
    int AskExit() override
    {
        ++asked;
        return answer;
    }
    void QuitProgram() override { ++quits; }
    void Pause(DWORD ms) override { pauses.push_back(ms); }
};

struct Seen {
    UINT message;
    WPARAM wParam;
    bool operator==(const Seen&) const = default;
};

// A 16-bit mono PCM file of `ms` milliseconds at 8000 Hz.
void WritePcmFile(const QString& path, int ms)
{
    const quint32 bytes = quint32(8000 * 2 * ms / 1000);
    QByteArray b;
    auto u32 = [&](quint32 v) { char c[4]; qToLittleEndian(v, c); b.append(c, 4); };
    auto u16 = [&](quint16 v) { char c[2]; qToLittleEndian(v, c); b.append(c, 2); };
    b.append("RIFF");
    u32(36 + bytes);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    b.append("data");
    u32(bytes);
    for (quint32 i = 0; i < bytes / 2; ++i)
        u16(quint16(qint16((i % 16) * 1000 - 8000)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

class MainWndCommandsTest : public CallWindowTest {
protected:
    void SetUp() override
    {
        CallWindowTest::SetUp();
        g_env.m_line.nLineState = LINE_IDLE;
        g_env.m_line.nSubState = 0;
        g_env.m_line.strDialNumber = QString();
        g_env.m_tel.strPullno = QString();
        theApp.m_strRecordFile = QString();
        theApp.m_strVoiceMailFile = QString();
        ASSERT_TRUE(callThread.start([this](const vl::ThreadMessage& m) {
            std::lock_guard lock(mutex);
            seen.push_back({m.message, m.wParam});
        }));
        theApp.m_nCallThreadId = callThread.threadId();
        usb.m_strVersion = QStringLiteral("VLMR0804");
    }
    void TearDown() override
    {
        if (wnd) {
            wnd->m_wavePlay.StopAndWait();
            wnd->m_waveRecord.StopAndWait();
        }
        wnd.reset();
        theApp.m_nCallThreadId = 0;
        callThread.quit();
        callThread.wait(10000);
        theApp.m_usb = nullptr;
        CallWindowTest::TearDown();
    }
    void OpenCmd()
    {
        wnd = std::make_unique<CmdWnd>();
        wnd->Create();
        wnd->show();
        ASSERT_TRUE(PumpUntil([&] { return wnd->m_dialCombo.lineEdit()->maxLength() == 100; }, 5000));
        theApp.m_usb = &usb;
        wnd->commands.clear();
    }
    // Everything the call thread has taken so far (WM_QUIT ends the thread and is kept).
    std::vector<Seen> Taken()
    {
        if (callThread.isRunning()) {
            callThread.post(kMarker);
            PumpUntil([&] {
                std::lock_guard lock(mutex);
                return !seen.empty() && seen.back().message == kMarker;
            },
                      10000);
        }
        std::lock_guard lock(mutex);
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.message != kMarker)
                out.push_back(s);
        seen.clear();
        return out;
    }
    bool Visible(const char* name) { return wnd->FindButton(QString::fromLatin1(name))->isVisible(); }

    static constexpr UINT kMarker = WM_USER + 999;
    std::unique_ptr<CmdWnd> wnd;
    CUsbDevice usb;   // not opened: the letters go nowhere
    vl::MessageThread callThread{QStringLiteral("call")};
    std::mutex mutex;
    std::vector<Seen> seen;
};

// WHEN a line command runs in a given line state THEN the call thread gets exactly its messages
// and the line block is left as the call thread expects it.
TEST_F(MainWndCommandsTest, LineCommandsPostToTheCallThread)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmd());
    struct Case {
        const char* what;
        UINT id;
        int lineBefore;
        char p;
        std::vector<Seen> expected;
        int lineAfter;
    };
    const Case cases[] = {
        {"pick-up", main_cmd::kPickUp, LINE_IDLE, 'p', {{TM_CALL_PICKUP, 0}}, LINE_PICKUP},
        {"reset", main_cmd::kReset, LINE_DIAL, 'P', {{TM_CALL_END, 0}}, LINE_DIAL},
        {"answer now", main_cmd::kAnswerNow, LINE_IDLE, 'p', {{TM_CALL_STEP, 1}, {TM_CALL_STEP, 2}}, LINE_ARS},
        {"answer now while answering", main_cmd::kAnswerNow, LINE_ARS, 'p', {}, LINE_ARS},
        {"record while answering", main_cmd::kRecord, LINE_ARS, 'P', {}, LINE_ARS},
        {"record during an alarm call", main_cmd::kRecord, LINE_ALARM, 'P', {}, LINE_ALARM},
        {"dial in use", main_cmd::kDial, LINE_STOPPED, 'P', {{TM_CALL_DIAL_INUSE, 0}}, LINE_DIAL_INUSE},
        {"dial in another state", main_cmd::kDial, LINE_PICKUP, 'P', {}, LINE_PICKUP},
    };
    g_env.m_tel.strPullno = QStringLiteral("*8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_env.m_line.nLineState = c.lineBefore;
        g_env.m_line.m_chStatusP = c.p;
        wnd->m_dialCombo.setEditText(QStringLiteral("0212345678"));
        wnd->Run(c.id);
        EXPECT_EQ(Taken(), c.expected);
        EXPECT_EQ(g_env.m_line.nLineState.load(), c.lineAfter);
    }
    EXPECT_EQ(g_env.m_line.nSubState.load(), 2999);
    EXPECT_EQ(wnd->pauses, std::vector<DWORD>{2000});
    EXPECT_FALSE(wnd->m_bRecordRequested);
}

// WHEN the number box holds a number with a name in parentheses THEN the idle line dials the
// number's digits with the name; a "(" without ")" leaves the name empty and looks the caller up.
TEST_F(MainWndCommandsTest, DialTakesTheNameInParentheses)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmd());
    wnd->m_dialCombo.setEditText(QStringLiteral("02-123-4567(Hong Gil-dong)"));
    wnd->Run(main_cmd::kDial);
    const std::vector<Seen> dial = Taken();
    ASSERT_EQ(dial.size(), 1u);
    EXPECT_EQ(dial[0].message, TM_CALL_DIAL);
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_DIAL);
    EXPECT_EQ(g_env.m_line.strDialName.get(), "Hong Gil-dong");
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "021234567");
    EXPECT_EQ(g_env.m_call.bIncoming.load(), 0);

    EXPECT_EQ(CBackMainWnd::NameInParentheses("0212(Kim"), "");
    EXPECT_EQ(CBackMainWnd::NameInParentheses("0212)Kim("), "");
    EXPECT_EQ(CBackMainWnd::NameInParentheses("0212(Kim)(Lee)"), "Kim");
}

// WHEN the listen mode is toggled THEN alone needs a taken line, a recording blocks it, and each
// change goes to the call thread with the other button shown.
TEST_F(MainWndCommandsTest, ListenModeToggle)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmd());
    g_env.m_line.m_chStatusP = 'p';
    wnd->Run(main_cmd::kListenMode);
    EXPECT_TRUE(Taken().empty());
    EXPECT_TRUE(wnd->m_bListenAlone);
    EXPECT_EQ(wnd->toolTip(), vl::strings::LoadString(61552));
    EXPECT_FALSE(wnd->toolTip().isEmpty());

    g_env.m_line.m_chStatusP = 'P';
    wnd->Run(main_cmd::kListenMode);
    EXPECT_EQ(Taken(), (std::vector<Seen>{{TM_LISTEN_TOGETHER, 0}}));
    EXPECT_FALSE(wnd->m_bListenAlone);
    EXPECT_TRUE(Visible("BTN_TOGETHER"));
    EXPECT_FALSE(Visible("BTN_ALONE"));

    wnd->m_nRecordState = CBackMainWnd::kRecording;
    wnd->Run(main_cmd::kListenMode);
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(wnd->toolTip(), vl::strings::LoadString(61511));
    wnd->m_nRecordState = CBackMainWnd::kStopped;

    wnd->Run(main_cmd::kListenMode);
    EXPECT_EQ(Taken(), (std::vector<Seen>{{TM_LISTEN_ALONE, 0}}));
    EXPECT_TRUE(wnd->m_bListenAlone);
    EXPECT_TRUE(Visible("BTN_ALONE"));
}

// WHEN the telephone reports the hook THEN only newer models act: taking the line records (or
// first stops a playback) with automatic recording, else marks the call pending; releasing it
// stops, writes a pending call or ends a failed start.
TEST_F(MainWndCommandsTest, HookReports)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmd());
    struct Case {
        const char* what;
        const char* version;
        char p;
        int automatic;
        bool playing;
        bool listenAlone;
        int recordState;
        std::vector<UINT> posted;
        BOOL hookOff;
        BOOL pending;
        std::vector<Seen> toCallThread;
    };
    const Case cases[] = {
        {"older model", "VLMR0801", 'P', 1, false, true, 10, {}, FALSE, FALSE, {}},
        {"taken, automatic", "VLMR0802", 'P', 1, false, true, 10, {main_cmd::kRecord}, TRUE, FALSE, {}},
        {"taken while playing", "VLMR0503", 'P', 1, true, true, 10, {main_cmd::kStop}, TRUE, FALSE, {}},
        {"taken, manual", "VLMR0804", 'P', 0, false, true, 10, {}, TRUE, TRUE, {}},
        {"released, automatic", "VLMR0804", 'p', 1, false, true, 10, {main_cmd::kStop}, FALSE, FALSE, {}},
        {"released, together", "VLMR0804", 'p', 0, false, false, 10, {main_cmd::kListenMode}, FALSE, FALSE, {}},
        {"released after a failed start", "VLMR0804", 'p', 0, false, false, 11, {}, FALSE, FALSE, {{TM_CALLREC_STOP, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        usb.m_strVersion = QString::fromLatin1(c.version);
        g_env.m_line.m_chStatusP = c.p;
        g_env.m_line.m_chStatusS = 's';
        theApp.m_fAutomatic = c.automatic;
        wnd->m_bPlaying = c.playing;
        wnd->m_bListenAlone = c.listenAlone;
        wnd->m_nRecordState = c.recordState;
        wnd->m_bHookOff = FALSE;
        wnd->m_bCallPending = FALSE;
        wnd->commands.clear();
        wnd->Run(main_cmd::kHookReport);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(wnd->commands, c.posted);
        EXPECT_EQ(wnd->m_bHookOff, c.hookOff);
        EXPECT_EQ(wnd->m_bCallPending, c.pending);
        EXPECT_EQ(Taken(), c.toCallThread);
        if (c.hookOff) {
            EXPECT_TRUE(Visible("BTN_HOOKOFF"));
            EXPECT_FALSE(Visible("BTN_HOOKON"));
        }
    }
    // The failed start ended without voice mail: ready to record, nothing to play.
    EXPECT_EQ(wnd->m_nRecordState.load(), CBackMainWnd::kStopped);
    EXPECT_FALSE(wnd->m_bPlayEnabled);
}

// WHEN record is pressed twice before the line is taken THEN the second press only clears the
// request; WHEN the transfer dialog closes THEN only its close-only button keeps the call.
TEST_F(MainWndCommandsTest, RecordTwiceAndTransfer)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmd());
    wnd->m_bRecordRequested = TRUE;
    wnd->Run(main_cmd::kRecord);
    EXPECT_FALSE(wnd->m_bRecordRequested);
    EXPECT_TRUE(Taken().empty());

    wnd->closeOnly = true;
    wnd->Run(main_cmd::kTransfer);
    EXPECT_TRUE(Taken().empty());
    wnd->closeOnly = false;
    wnd->m_bRecordRequested = TRUE;
    wnd->Run(main_cmd::kTransfer);
    EXPECT_EQ(Taken(), (std::vector<Seen>{{TM_CALL_END, 0}}));
    EXPECT_FALSE(wnd->m_bRecordRequested);
    EXPECT_EQ(wnd->transfers, 2);
}

// WHEN the last recording is played THEN play turns into stop until the playback ends, the time
// runs, and the end gives play back; a missing recording plays nothing.
TEST_F(MainWndCommandsTest, PlayTheLastRecording)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmd());
    theApp.m_strRecordFile = home->path("Wave/today/missing.wav");
    wnd->SetRecordControls(18);
    wnd->Run(main_cmd::kPlay);
    EXPECT_FALSE(wnd->m_bPlaying);

    const QString file = home->path("Wave/today/last.wav");
    ASSERT_NO_FATAL_FAILURE(WritePcmFile(file, 3000));
    theApp.m_strRecordFile = file;
    wnd->Run(main_cmd::kPlay);
    ASSERT_TRUE(wnd->m_bPlaying);
    EXPECT_TRUE(wnd->m_bStopEnabled);
    EXPECT_FALSE(wnd->m_bPlayEnabled);
    ASSERT_TRUE(PumpUntil([&] { return !wnd->m_bPlaying; }, 30000));
    EXPECT_TRUE(wnd->m_bPlayEnabled);
    EXPECT_FALSE(wnd->m_bStopEnabled);
    EXPECT_TRUE(wnd->GetSkinText(QStringLiteral("TEXT_TIME")).startsWith("00 : 00 : 0"));

    // Stop ends a playback at once.
    wnd->Run(main_cmd::kPlay);
    ASSERT_TRUE(wnd->m_bPlaying);
    wnd->Run(main_cmd::kStop);
    EXPECT_FALSE(wnd->m_bPlaying);
    EXPECT_TRUE(wnd->m_bPlayEnabled);
}

// WHEN exit is chosen THEN a recording or playback refuses it, No keeps the program, and Yes
// saves the position, tells the call thread to quit and ends the program.
TEST_F(MainWndCommandsTest, ExitConfirmsSavesThePositionAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmd());
    wnd->m_bPlaying = TRUE;
    wnd->Run(main_cmd::kExit);
    EXPECT_EQ(wnd->asked, 0);
    EXPECT_EQ(wnd->toolTip(), vl::strings::LoadString(61466));
    wnd->m_bPlaying = FALSE;

    wnd->answer = IDNO;
    wnd->Run(main_cmd::kExit);
    EXPECT_EQ(wnd->asked, 1);
    EXPECT_EQ(wnd->quits, 0);
    EXPECT_TRUE(Taken().empty());

    wnd->move(123, 45);
    ASSERT_TRUE(PumpUntil([&] { return wnd->frameGeometry().topLeft() == QPoint(123, 45); }, 5000));
    wnd->answer = IDYES;
    wnd->Run(main_cmd::kExit);
    EXPECT_EQ(wnd->quits, 1);
    EXPECT_EQ(vl::Profile::user().GetProfileInt(QStringLiteral("UI"), QStringLiteral("nStartXPos"), -1), 123);
    EXPECT_EQ(vl::Profile::user().GetProfileInt(QStringLiteral("UI"), QStringLiteral("nStartYPos"), -1), 45);
    ASSERT_TRUE(callThread.wait(10000));   // WM_QUIT ended it
    EXPECT_EQ(g_env.m_pBackMainWnd.load(), nullptr);
    // The window deletes itself.
    QPointer<CmdWnd> gone(wnd.release());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

// WHEN the recorder and the dial window are asked for twice THEN each is one window, shown.
TEST_F(MainWndCommandsTest, RecorderAndDialWindowOpenOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmd());
    wnd->Run(main_cmd::kRecorder);
    ASSERT_TRUE(wnd->m_recorder.IsWindow());
    EXPECT_TRUE(wnd->m_recorder.isVisible());
    EXPECT_TRUE(wnd->m_recorder.m_bAllowRecord);
    wnd->m_recorder.hide();
    wnd->Run(main_cmd::kRecorder);
    EXPECT_TRUE(wnd->m_recorder.isVisible());

    wnd->Run(main_cmd::kDialWindow);
    ASSERT_TRUE(wnd->m_dialWnd.IsWindow());
    EXPECT_TRUE(wnd->m_dialWnd.isVisible());
    wnd->m_dialWnd.hide();
    wnd->Run(main_cmd::kDialWindow);
    EXPECT_TRUE(wnd->m_dialWnd.isVisible());
    wnd->m_dialWnd.DestroyWindow();
}

// WHEN erase, help and the internet-phone key are used THEN erase takes one character before the
// caret, a missing help file is reported, and the key waits while a call is in progress.
TEST_F(MainWndCommandsTest, EraseHelpAndInternetPhoneKey)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmd());
    wnd->m_dialCombo.setEditText(QStringLiteral("02123"));
    wnd->m_dialCombo.lineEdit()->selectAll();
    wnd->Run(main_cmd::kErase);
    ASSERT_TRUE(PumpUntil([&] { return wnd->m_dialCombo.currentText() == "0212"; }, 5000))
        << wnd->m_dialCombo.currentText().toStdString();

    messages.clear();
    wnd->Run(main_cmd::kHelp);
    EXPECT_EQ(messages, QStringList{vl::strings::LoadString(61594)});

    g_env.m_line.m_chStatusP = 'P';
    wnd->Run(main_cmd::kWebTel);
    ASSERT_TRUE(PumpUntil([] { return g_hint.IsWindow() && g_hint.GetWindow() && g_hint.GetWindow()->isVisible(); }, 5000));
    EXPECT_EQ(g_hint.GetText(), vl::strings::LoadString(61741));
}

}   // namespace
