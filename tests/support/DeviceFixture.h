#pragma once
// Shared pieces of the telephone tests: a recording main window, a recording call thread, a
// fake call-thread object, a fresh call state, and the simulated telephone in this process.
#include "TestHome.h"
#include "Wait.h"
#include "core/GlobalEnv.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "device/CallThreadLink.h"
#include "device/DeviceMessages.h"
#include "device/DeviceReport.h"
#include "device/UsbDevice.h"
#include "phonesim/PhoneServer.h"
#include "platform/msg/MessageThread.h"
#include "platform/msg/Sync.h"
#include "platform/profile/Profile.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace devtest {

// Waits in real time for a condition another thread makes true (generous bound, polled).
// The telephone's answers come from its own thread: a generous limit for loaded machines.
inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) { return velmora::test::WaitFor(done, ms); }

struct CallerShown {
    QString dateTime, number, name;
};

class FakeMainWindow : public IMainWindow {
public:
    void SetPhoneText(const QString&) override {}
    QString GetPhoneText() const override { return {}; }
    void SetModeText(const QString& text) override
    {
        add([&] { modeTexts.push_back(text); });
    }
    void SetMessageCount(int) override {}
    void OnCallerID(const QString& d, const QString& n, const QString& m) override
    {
        add([&] { callers.push_back({d, n, m}); });
    }
    void PostCommand(UINT id) override
    {
        // Posted and sent commands share one list: a test sees their order, but not which way they
        // came.
        add([&] { commands.push_back(id); });
    }
    void SendCommand(UINT id) override
    {
        add([&] { commands.push_back(id); });
    }
    void PostWindowMessage(UINT message, WPARAM w, LPARAM) override
    {
        // The last parameter is not kept.
        add([&] { windowMessages.push_back({message, w}); });
    }
    void SetTimer(UINT, UINT) override {}
    void KillTimer(UINT) override {}

    // Copies the member under the lock, so the test looks at a list that no other thread can
    // change meanwhile, as in read(&FakeMainWindow::callers).
    template <class T>
    T read(T FakeMainWindow::*member)
    {
        std::lock_guard<std::mutex> g(lock);
        return this->*member;
    }
    int countCommand(UINT id)
    {
        std::lock_guard<std::mutex> g(lock);
        return static_cast<int>(std::count(commands.begin(), commands.end(), id));
    }
    int countWindowMessage(UINT message)
    {
        std::lock_guard<std::mutex> g(lock);
        int n = 0;
        for (auto& m : windowMessages)
            n += m.first == message;
        return n;
    }

    // Not recursive: a test that holds it must not call read or the count functions, which take it
    // themselves.
    std::mutex lock;
    std::vector<QString> modeTexts;
    std::vector<CallerShown> callers;
    std::vector<UINT> commands;
    std::vector<std::pair<UINT, WPARAM>> windowMessages;

private:
    // f runs with the lock held, so it should do no more than append.
    void add(const std::function<void()>& f)
    {
        std::lock_guard<std::mutex> g(lock);
        f();
    }
};

class FakeCallThread : public ICallThreadLink {
public:
    void SendDeviceCommand(const QString& letters, BOOL) override
    {
        std::lock_guard<std::mutex> g(lock);
        sent << letters;
    }
    LONG LookupCustomer(const QString& number) override
    {
        std::lock_guard<std::mutex> g(lock);
        lookedUp << number;
        // Every number is answered with the same customer, 42, so a test can recognise the result
        // of a lookup.
        return 42;
    }
    void KillCallTimer(UINT id) override
    {
        std::lock_guard<std::mutex> g(lock);
        killed.push_back(id);
    }
    std::mutex lock;
    QStringList sent, lookedUp;
    std::vector<UINT> killed;
};

// The call thread's id: a message thread that records every message it gets.
class RecordingThread {
public:
    RecordingThread()
    {
        // The handler runs on the message thread. It stores the message under the lock and then
        // wakes a settle() that may be waiting.
        m_thread.start([this](const vl::ThreadMessage& m) {
            std::lock_guard<std::mutex> g(m_lock);
            m_messages.push_back(m);
            m_cv.notify_all();
        });
    }
    // The thread still takes what was posted to it (the reports' call messages) until it is
    // joined; that must happen while the list it writes to exists.
    ~RecordingThread()
    {
        m_thread.quit();
        m_thread.wait(vl::INFINITE_WAIT);
    }
    RecordingThread(const RecordingThread&) = delete;
    RecordingThread& operator=(const RecordingThread&) = delete;
    DWORD id() const { return m_thread.threadId(); }
    // Everything posted so far by this thread (a marker message is posted and awaited).
    std::vector<vl::ThreadMessage> settle()
    {
        // Messages posted from one thread are handled in order, so once the marker is recorded
        // everything this thread posted before it is too. The marker is filtered from the result,
        // so no real message may use this number.
        constexpr UINT kMarker = 0x7FFF;
        m_thread.post(kMarker);
        std::unique_lock<std::mutex> g(m_lock);
        // The condition is checked before waiting, so a marker that was already recorded is not
        // missed. After 5 seconds the wait ends anyway and what has arrived is returned.
        m_cv.wait_for(g, std::chrono::seconds(5), [&] { return !m_messages.empty() && m_messages.back().message == kMarker; });
        std::vector<vl::ThreadMessage> out;
        for (auto& m : m_messages)
            if (m.message != kMarker)
                out.push_back(m);
        // Emptying the list makes the next settle() return only later messages; snapshot() neither
        // waits nor empties it.
        m_messages.clear();
        return out;
    }
    std::vector<vl::ThreadMessage> snapshot()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_messages;
    }

private:
    vl::MessageThread m_thread;
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<vl::ThreadMessage> m_messages;
};

inline std::vector<UINT> Ids(const std::vector<vl::ThreadMessage>& ms)
{
    std::vector<UINT> ids;
    for (auto& m : ms)
        ids.push_back(m.message);
    return ids;
}

// A fresh call state and the program's links pointed at the fakes.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<velmora::test::TestHome>();
        vl::Profile::resetUser();
        g_env.m_strAppPath = home->home();
        ResetCallState();
        ResetCallRecord();
        // g_env outlives the single test, so the line's state is set back by hand; otherwise one
        // test's status letters would reach the next.
        LineState& l = g_env.m_line;
        for (AChar* c : {&l.m_chStatusP, &l.m_chStatusR, &l.m_chStatusB, &l.m_chStatusS, &l.m_chStatusM, &l.m_chStatusH,
                         &l.m_chStatusN, &l.m_chStatusI, &l.m_chStatusT, &l.m_chStatusK, &l.m_chStatusQ, &l.m_chStatusU,
                         &l.m_chSavedStatusI, &l.m_chCallerIdType})
            *c = 0;
        l.nDigitMode = 0;
        l.nRingbackReports = 0;
        g_env.m_strProtocolVer = QStringLiteral("1.0");
        g_env.m_nLineReversal = 0;
        g_env.m_bVoiceDetection = 0;
        g_env.m_strRingbackMarks = QString();
        g_env.m_ars.bUseArs = 0;
        g_env.m_ars.nRingCount = 0;
        g_env.m_tel.fSoundNotify = 0;
        g_env.m_call.tmStart = QDateTime();
        g_env.m_call.tmEnd = QDateTime();
        g_env.m_hReportEvent.reset();
        g_env.m_pBackMainWnd = &window;
        theApp.m_nLanguage = 18;
        // The fixture's members are built before SetUp runs, so the recording thread has already
        // been started here.
        theApp.m_nCallThreadId = calls.id();
        theApp.m_usb = &usb;
        report.SetCallThreadLink(&callThread);
        usb.m_pReport = &report;
    }
    void TearDown() override
    {
        // Closed first, while the window, the report and the call thread it may still reach exist
        // and the globals still point at them.
        usb.Close();
        // The objects behind these globals die with the fixture, so no pointer or thread id may
        // stay behind for the next test.
        g_env.m_pBackMainWnd = nullptr;
        theApp.m_usb = nullptr;
        theApp.m_nCallThreadId = 0;
        vl::Profile::resetUser();
        home.reset();
    }

    // Hands one report record to the device link as the library would.
    void Deliver(BYTE event, const QByteArray& payload)
    {
        // Zeroed, so the bytes behind a short payload are 0. The length field is one byte and the
        // copy is not bounded here: a payload must fit both it and abyData.
        tagCbParams p{};
        p.byEvent = event;
        p.byLength = static_cast<BYTE>(payload.size());
        memcpy(p.abyData, payload.constData(), static_cast<size_t>(payload.size()));
        // The whole record is handed over whatever the payload's length; byLength tells how much
        // of it counts. The call runs on the test's own thread.
        usb.HandleReport(reinterpret_cast<const BYTE*>(&p), sizeof p);
    }
    // The length excludes the terminating zero: two letters give a byLength of 2.
    void Command(const char* letters) { Deliver(CB_COMMAND_REPORT, QByteArray(letters)); }
    void SetVersion(const char* version) { usb.m_strVersion = QString::fromLatin1(version); }

    std::unique_ptr<velmora::test::TestHome> home;
    // Members are destroyed in reverse order: usb goes before the report it points to, and the
    // report before the call-thread fake it was given. Keep this order when adding members.
    FakeMainWindow window;
    FakeCallThread callThread;
    RecordingThread calls;
    CDeviceReport report{g_env};
    CUsbDevice usb;
};

// The simulated telephone served from a thread of this process.
class InProcessPhone {
public:
    explicit InProcessPhone(const QString& socketPath, const std::string& version = "VLMR0804") : model(version)
    {
        // The event loop has to be started before the blocking call below, which waits until the
        // loop has run it. When the constructor returns, the attempt to listen is over and its
        // result is known.
        m_thread.start();
        QMetaObject::invokeMethod(
            m_context, [this, socketPath] {
                m_server = new phonesim::PhoneServer(model);
                m_listening = m_server->listen(socketPath);
            },
            Qt::BlockingQueuedConnection);
    }
    ~InProcessPhone()
    {
        // The server is deleted on the thread that made it. This must come before quit(): with the
        // loop ended nobody would run the call, and the destructor would wait for ever.
        QMetaObject::invokeMethod(
            m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        // Deleted from this thread only after wait(), when its own thread no longer runs.
        delete m_context;
    }
    // A failed listen does not stop the constructor, so a test has to ask here.
    bool listening() const { return m_listening; }
    phonesim::PhoneModel model;

private:
    QThread m_thread;
    // Runs before the constructor's body and needs m_thread, which is therefore declared above it.
    // The object has no parent, as moveToThread requires, and serves to carry calls onto the
    // telephone's thread.
    QObject* m_context = [this] {
        auto* o = new QObject;
        o->moveToThread(&m_thread);
        return o;
    }();
    phonesim::PhoneServer* m_server = nullptr;
    std::atomic<bool> m_listening{false};   // set on the telephone's thread, read on the test's
};

}   // namespace devtest
