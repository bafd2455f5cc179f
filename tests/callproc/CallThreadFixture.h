#pragma once
// The call thread's handler with fakes around it and the manual clock: a telephone that confirms
// letters like the real one, a player and a recorder that record what they were asked, the timer
// window, the posts and the main window.
#include "DataSourceFixture.h"
#include "TestHome.h"
#include "audio/Wave.h"
#include "callproc/CallThread.h"
#include "core/GlobalEnv.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "platform/db/Database.h"
#include "platform/msg/Clock.h"
#include "platform/profile/Profile.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace calltest {

// The telephone: every frame as text ("L:P" a letter, "D1:O:fffff" letters sent as data, "D2:O:..."
// a dial frame) with the tick it was sent at. Switch letters change its state; "?" reports the
// state into its call state (g_env unless another is given) and sets the report event, as the
// report interpreter does.
class FakeDevice : public ICallDevice {
public:
    struct Frame {
        QString text;
        std::uint32_t tick;
        int lineState;
    };

    int SendCommand(char c, BYTE kind) override
    {
        record(QStringLiteral("L:") + QLatin1Char(c));
        if (kind != 1)
            return 1;
        if (c == '?') {
            LineState& l = env->m_line;
            for (const auto& [key, value] : state) {
                switch (key) {
                case 'P': l.m_chStatusP = value; break;
                case 'R': l.m_chStatusR = value; break;
                case 'B': l.m_chStatusB = value; break;
                case 'S': l.m_chStatusS = value; break;
                case 'M': l.m_chStatusM = value; break;
                case 'H': l.m_chStatusH = value; break;
                case 'N': l.m_chStatusN = value; break;
                case 'I': l.m_chStatusI = value; break;
                case 'T': l.m_chStatusT = value; break;
                case 'K': l.m_chStatusK = value; break;
                case 'U': l.m_chStatusU = value; break;
                default: break;
                }
            }
            env->m_hReportEvent.set();
        } else if (QByteArray("PBMHNITKUpbmhnitku").contains(c) && !deaf.count(c)) {
            state[char(QChar(QLatin1Char(c)).toUpper().toLatin1())] = c;
        }
        return 1;   // accepted, as the telephone library answers
    }
    int SendData(const BYTE* data, int count, BYTE kind, BYTE prefix) override
    {
        record(QStringLiteral("D%1:%2:%3").arg(kind).arg(QChar(prefix)).arg(QString::fromLatin1(reinterpret_cast<const char*>(data), data ? count : 0)));
        return dataResult;
    }
    QString GetVersion() const override { return version; }
    void QueryStatus(std::uint32_t) override { SendCommand('?', 1); }   // answers at once
    void ExpectOwnLineTaken() override {}

    // The telephone's switches as both it and g_env know them (e.g. "pbsmhnitku").
    void setState(const QString& letters)
    {
        for (QChar c : letters) {
            state[char(c.toUpper().toLatin1())] = char(c.toLatin1());
            SendCommand('?', 1);
        }
        frames.clear();
    }
    // The letters of the letter frames, in order ("n?iTK?m?").
    QString letters() const
    {
        QString out;
        for (const Frame& f : frames)
            if (f.text.startsWith("L:"))
                out += f.text.mid(2);
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Frame& f : frames)
            out << f.text;
        return out;
    }

    QString version = QStringLiteral("VLMR0804");
    std::map<char, char> state;
    std::set<char> deaf;   // letters it takes but never switches (not confirmed)
    std::vector<Frame> frames;
    int dataResult = 1;
    CGlobalEnv* env = &g_env;   // the call state its status reports go into

private:
    void record(const QString& text) { frames.push_back({text, vl::currentClock().tickCount(), env->m_line.nLineState}); }
};

class FakePlayer : public ICallPlayer {
public:
    void Stop() override
    {
        log << "stop";
        if (playing && attached)
            endPending = true;
        playing = false;
    }
    bool IsPlaying() const override { return playing; }
    void BeginQueue() override
    {
        log << "begin";
        queue.clear();
        mode = WAVE_MODE_LOAD;
    }
    bool Queue(const QString& path) override
    {
        if (missing.contains(path.section('/', -1)) || path.isEmpty())
            return false;
        queue << path;
        return true;
    }
    bool Play() override
    {
        if (queue.isEmpty() || failPlay)
            return false;
        played.push_back(queue);
        log << "play";
        playing = true;
        attached = true;
        endPending = false;
        return true;
    }
    void EndQueue() override { mode = WAVE_MODE_STREAM; }
    void DetachListener() override
    {
        log << "detach";
        attached = false;
        endPending = false;
    }
    void FreeBlocks() override { queue.clear(); }
    void SetMode(int m) override { mode = m; }

    // The names (without folder) of the last played queue.
    QStringList lastNames() const
    {
        QStringList out;
        if (!played.empty())
            for (const QString& p : played.back())
                out << p.section('/', -1);
        return out;
    }

    bool playing = false, attached = false, endPending = false, failPlay = false;
    int mode = WAVE_MODE_STREAM;
    QStringList queue, log, missing;
    std::vector<QStringList> played;
};

class FakeRecorder : public ICallRecorder {
public:
    bool IsRecording() const override { return recording; }
    bool Start(const QString& path, bool, bool) override
    {
        log << "start " + path;
        recording = !failStart;
        return !failStart;
    }
    void Stop() override
    {
        log << "stop";
        recording = false;
    }
    void StopAndFinish() override
    {
        log << "finish";
        recording = false;
    }
    void DetachListener() override { log << "detach"; }
    void FreeBlocks() override { log << "free"; }

    bool recording = false, failStart = false;
    QStringList log;
};

class FakeTimers : public CCallProcessWnd {
public:
    void SetTimer(UINT id, UINT ms) override { timers[id] = ms; }
    void KillTimer(UINT id) override
    {
        timers.erase(id);
        killed.push_back(id);
    }
    bool IsTimerSet(UINT id) const override { return timers.count(id) != 0; }
    std::map<UINT, UINT> timers;
    std::vector<UINT> killed;
};

struct Post {
    bool toNotifier;
    UINT message;
    WPARAM wParam;
    bool operator==(const Post&) const = default;
};

// The deferred writer posts from its own thread when a row is written, as the call thread's
// handler does from the test's thread.
class FakePoster : public ICallPoster {
public:
    void PostCallThread(UINT message, WPARAM wParam) override { add({false, message, wParam}); }
    void PostNotifier(UINT message, WPARAM wParam) override { add({true, message, wParam}); }
    std::vector<Post> posts;

private:
    void add(const Post& post)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        posts.push_back(post);
    }
    std::mutex m_lock;
};

class FakeWindow : public IMainWindow {
public:
    void SetPhoneText(const QString& text) override { phoneTexts << text; }
    QString GetPhoneText() const override { return phoneTexts.isEmpty() ? QString() : phoneTexts.back(); }
    void SetModeText(const QString&) override {}
    void SetMessageCount(int count) override { messageCounts.push_back(count); }
    void OnCallerID(const QString&, const QString&, const QString&) override {}
    void PostCommand(UINT id) override { posted.push_back(id); }
    void SendCommand(UINT id) override { sent.push_back(id); }
    void PostWindowMessage(UINT, WPARAM, LPARAM) override {}
    void SetTimer(UINT id, UINT) override { timersSet.push_back(id); }
    void KillTimer(UINT id) override { timersKilled.push_back(id); }
    BOOL IsListenAlone() const override { return listenAlone; }
    int GetRecordState() const override { return recordState; }
    BOOL IsCallInfoShown() const override { return callInfoShown; }
    void ShowHint(const QString& text) override { hints << text; }
    void AddStatusEvent(const QString& mode, const QString& status, const QStringList& texts) override
    {
        statusRows << (mode + "/" + status + (texts.isEmpty() ? QString() : " " + texts.join('|')));
    }

    BOOL listenAlone = TRUE, callInfoShown = FALSE;
    int recordState = 0;
    QStringList phoneTexts, hints, statusRows;
    std::vector<UINT> posted, sent, timersSet, timersKilled;
    std::vector<int> messageCounts;
};

// A fresh call state, the fakes and the manual clock (every pause of the handler moves it).
class CallThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<velmora::test::TestHome>();
        vl::Profile::resetUser();
        // The data source lives in the test's home. The ODBC layer remembers a failed look-up of it
        // for a while, so a test that reaches the database (ending an answering-machine call counts
        // the voice mail) uses DatabaseCallTest, which installs one.
        dataSource = std::make_unique<datatest::OwnDataSource>(home->path("odbc"));
        g_env.m_strAppPath = home->home();
        theApp.m_strAppPath = home->home();
        theApp.m_strSysMentPath = home->path("SysMent");
        theApp.m_strRingWavePath = home->path("RingWave");
        theApp.m_strVoiceMailPath = home->path("VoiceMail");
        theApp.m_nLanguage = 18;
        ResetCallState();
        ResetCallRecord();
        LineState& l = g_env.m_line;
        for (AChar* c : {&l.m_chStatusP, &l.m_chStatusR, &l.m_chStatusB, &l.m_chStatusS, &l.m_chStatusM, &l.m_chStatusH,
                         &l.m_chStatusN, &l.m_chStatusI, &l.m_chStatusT, &l.m_chStatusK, &l.m_chStatusQ, &l.m_chStatusU,
                         &l.m_chSavedStatusI})
            *c = 0;
        l.nDigitMode = 0;
        l.nWrongEntries = 0;
        l.nPendingVoiceMail = 0;
        l.strCallerGreeting = QString();
        l.strTransferNumber = QString();
        g_env.m_strProtocolVer = QStringLiteral("3.1");
        g_env.m_tel.nFwdCancel = 1;
        g_env.m_tel.fHoofreshtime = 500;
        g_env.m_tel.strWaveNotifyFile = QString();
        g_env.m_nArsSeconds = 0;
        for (AlarmEntry& a : g_env.m_alarm)
            a.fSentSet = 0;
        g_env.m_hReportEvent.reset();
        g_env.m_pBackMainWnd = &window;
        g_pStampMailSender = nullptr;
        g_pVoiceMailNotifier = nullptr;
        device.setState("pbsmhnitku");
        call = std::make_unique<CCallThread>(g_env, device, player, recorder, timers, poster);
    }
    void TearDown() override
    {
        call.reset();
        g_env.m_pBackMainWnd = nullptr;
        dataSource.reset();
        vl::Profile::resetUser();
        home.reset();
    }

    // Every letter the handler sent since the last call.
    QString take()
    {
        const QString out = device.letters();
        device.frames.clear();
        return out;
    }

    vl::ManualClock clock;
    vl::ScopedClock scopedClock{clock};
    std::unique_ptr<velmora::test::TestHome> home;
    std::unique_ptr<datatest::OwnDataSource> dataSource;
    FakeDevice device;
    FakePlayer player;
    FakeRecorder recorder;
    FakeTimers timers;
    FakePoster poster;
    FakeWindow window;
    std::unique_ptr<CCallThread> call;
};

// The same with the installed database of the test's home (the real ODBC stack).
class DatabaseCallTest : public CallThreadTest {
protected:
    void SetUp() override
    {
        CallThreadTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(datatest::InstallDatabase(home->home()));
    }
    void TearDown() override
    {
        call.reset();   // its record set closes on this thread
        CallThreadTest::TearDown();
    }
    // Runs one statement on a connection of the test's own.
    void exec(const QString& sql, const QVariantList& params = {}) { datatest::Exec(sql, params); }
};

}   // namespace calltest
