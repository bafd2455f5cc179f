// The telephone library's contract, against the simulated telephone and a vendor driver.
#include "ForeignUserSocket.h"
#include "TestHome.h"
#include "phonesim/PhoneServer.h"
#include "platform/usbload/UsbLoad.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Seen {
    BYTE event;
    std::thread::id thread;
    bool onReportThread;
    int sendResult;
};
std::mutex g_lock;
std::vector<Seen> g_seen;
std::atomic<bool> g_sendFromCallback{false};

void Callback(tagCbParams* p)
{
    int rc = -1;
    if (g_sendFromCallback && p->byEvent == 6) {
        const BYTE query[3] = {1, 1, '?'};
        rc = CPIPERSetDeviceState(query, 3);
    }
    std::lock_guard<std::mutex> g(g_lock);
    g_seen.push_back({p->byEvent, std::this_thread::get_id(), vl::usbload::IsReportThread(), rc});
}

std::vector<Seen> Snapshot()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_seen;
}

bool WaitForCount(std::size_t n)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Snapshot().size() < n)
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

// The simulated telephone served from a thread of this process.
struct Phone {
    explicit Phone(const QString& path)
    {
        thread.start();
        context->moveToThread(&thread);
        QMetaObject::invokeMethod(
            context, [&] { server = new phonesim::PhoneServer(model); server.load()->listen(path); }, Qt::BlockingQueuedConnection);
    }
    void stop()
    {
        if (!server)
            return;
        QMetaObject::invokeMethod(
            context, [&] { delete server.load(); server = nullptr; }, Qt::BlockingQueuedConnection);
    }
    ~Phone()
    {
        stop();
        thread.quit();
        thread.wait();
        delete context;
    }
    phonesim::PhoneModel model;
    QThread thread;
    QObject* context = new QObject;
    std::atomic<phonesim::PhoneServer*> server{nullptr};   // set on the telephone's thread, read on the test's
};

class UsbLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        g_sendFromCallback = false;
        qputenv("VELMORA_PHONE", (home.runtimeDir() + "/phone.sock").toUtf8());
        qunsetenv("VELMORA_USBLOAD");
    }
    void TearDown() override { CPIPERDeinit(0); }
    velmora::test::TestHome home;
};

}   // namespace

// WHEN the telephone is opened THEN reports come in order on one thread of the library's own,
// a frame sent from inside the callback is accepted, and malformed frames are refused.
TEST_F(UsbLoadTest, ReportsInOrderOnLibraryThread)
{
    EXPECT_NE(CPIPERInit(0, Callback), 0) << "no telephone yet";
    Phone phone(home.runtimeDir() + "/phone.sock");
    g_sendFromCallback = true;
    ASSERT_EQ(CPIPERInit(0, Callback), 0);
    ASSERT_TRUE(WaitForCount(2));   // version, then the answer to the query sent from the callback
    phone.model.sendCommandReport("R");
    phone.model.sendCommandReport("r");
    ASSERT_TRUE(WaitForCount(4));
    const auto seen = Snapshot();
    EXPECT_EQ(seen[0].event, 6);
    EXPECT_EQ(seen[0].sendResult, 1);
    EXPECT_EQ(seen[1].event, 3);
    EXPECT_EQ(seen[2].event, 1);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.thread, seen[0].thread);
        EXPECT_NE(s.thread, std::this_thread::get_id());
        EXPECT_TRUE(s.onReportThread);
    }
    const BYTE bad[3] = {1, 2, 'P'};
    EXPECT_EQ(CPIPERSetDeviceState(bad, 3), 0) << "count and size disagree";
    EXPECT_EQ(phone.model.receivedLetters(), "?");
}

// WHEN the link is closed THEN no report arrives any more and sends are refused; closing twice is
// harmless; a telephone that goes away is reported removed; the link opens again afterwards.
TEST_F(UsbLoadTest, DeinitStopsReportsAndReopenWorks)
{
    auto phone = std::make_unique<Phone>(home.runtimeDir() + "/phone.sock");
    ASSERT_EQ(CPIPERInit(0, Callback), 0);
    ASSERT_TRUE(WaitForCount(1));
    CPIPERDeinit(0);
    CPIPERDeinit(0);
    phone->model.sendCommandReport("R");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Snapshot().size(), 1u);
    const BYTE frame[3] = {1, 1, 'P'};
    EXPECT_EQ(CPIPERSetDeviceState(frame, 3), 0);

    ASSERT_EQ(CPIPERInit(0, Callback), 0);
    ASSERT_TRUE(WaitForCount(2));
    phone->stop();   // the simulator goes away without a word
    ASSERT_TRUE(WaitForCount(3));
    EXPECT_EQ(Snapshot()[2].event, 153);
    phone.reset();
    phone = std::make_unique<Phone>(home.runtimeDir() + "/phone.sock");
    EXPECT_EQ(CPIPERInit(0, Callback), 0);
    EXPECT_TRUE(WaitForCount(4));
}

// WHEN the telephone socket is served by a process of another user THEN the link refuses it
// before saying a word, and the log says why.
TEST_F(UsbLoadTest, SimulatorOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to serve the socket as another user";
    QStringList log;
    vl::usbload::SetLogHandler([&](const QString& text) { log << text; });
    const QString path = home.runtimeDir() + "/phone.sock";
    velmora::test::ForeignUserSocket foreign(path);
    ASSERT_TRUE(foreign.listening()) << foreign.error().toStdString();
    EXPECT_NE(CPIPERInit(0, Callback), 0);
    const BYTE frame[3] = {1, 1, 'P'};
    EXPECT_EQ(CPIPERSetDeviceState(frame, 3), 0);
    vl::usbload::SetLogHandler({});
    EXPECT_EQ(log, QStringList{QStringLiteral("telephone socket %1 belongs to another user; refused").arg(path)})
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(Snapshot().empty());
}

// WHEN a vendor driver is configured THEN it is loaded and used: its reports reach the callback,
// frames go to it, and after deinit its reports are no longer passed on.
TEST_F(UsbLoadTest, VendorDriverLoaded)
{
    qputenv("VELMORA_USBLOAD", FAKE_USBLOAD);
    ASSERT_EQ(CPIPERInit(0, Callback), 0);
    ASSERT_EQ(Snapshot().size(), 1u);
    EXPECT_EQ(Snapshot()[0].event, 6);
    EXPECT_TRUE(Snapshot()[0].onReportThread);
    void* driver = dlopen(FAKE_USBLOAD, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(driver, nullptr);
    auto fire = reinterpret_cast<void (*)()>(dlsym(driver, "FakeDriverFire"));
    auto deinits = reinterpret_cast<int (*)()>(dlsym(driver, "FakeDriverDeinits"));
    auto frames = reinterpret_cast<int (*)()>(dlsym(driver, "FakeDriverFrameCount"));
    const int framesBefore = frames(), deinitsBefore = deinits();
    const BYTE frame[3] = {1, 1, 'P'};
    EXPECT_EQ(CPIPERSetDeviceState(frame, 3), 7) << "the driver's own answer";
    EXPECT_EQ(frames(), framesBefore + 1);
    fire();
    EXPECT_EQ(Snapshot().size(), 2u);
    CPIPERDeinit(0);
    CPIPERDeinit(0);
    EXPECT_EQ(deinits(), deinitsBefore + 1);
    fire();
    EXPECT_EQ(Snapshot().size(), 2u);
    dlclose(driver);

    qputenv("VELMORA_USBLOAD", "/nonexistent/libusbload.so");
    EXPECT_NE(CPIPERInit(0, Callback), 0);
    qunsetenv("VELMORA_USBLOAD");
}
