#include "platform/msg/MessageThread.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace vl;
using namespace std::chrono_literals;

namespace {

// Above WM_USER, the range left to applications, so it cannot be taken for a system message such
// as WM_QUIT.
constexpr UINT TM_TEST = WM_USER + 1;

// What a message thread handled, readable from the test thread.
class Log {
public:
    void add(const ThreadMessage& m)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_messages.push_back(m);
        }
        m_cv.notify_all();
    }
    // True as soon as at least n messages are in, also when they came before the call; false after
    // 20 s. An exact count has to be checked separately.
    bool waitForCount(std::size_t n)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_cv.wait_for(guard, 20s, [&] { return m_messages.size() >= n; });
    }
    // Returns a copy made under the lock, so the handler can go on adding while the test looks at
    // it.
    std::vector<ThreadMessage> messages()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<ThreadMessage> m_messages;
};

std::vector<LPARAM> lparams(const std::vector<ThreadMessage>& ms)
{
    std::vector<LPARAM> out;
    for (const auto& m : ms)
        out.push_back(m.lParam);
    return out;
}

}   // namespace

TEST(MessageThread, KeepsMessagesPostedBeforeStartAndHandlesThemInOrderOnTheThread)
{
    Log log;   // outlives the thread that writes it
    MessageThread thread("early");
    ASSERT_NE(thread.threadId(), 0u);
    for (LPARAM i = 0; i < 100; ++i)
        ASSERT_TRUE(thread.post(TM_TEST, 0, i));
    // Goes through the id instead of the object but must land in the same queue, behind 0 to 99.
    ASSERT_TRUE(PostThreadMessage(thread.threadId(), TM_TEST, 0, 100));

    std::atomic<bool> initDone{false};
    std::atomic<bool> initSawMessage{false};
    std::atomic<bool> wrongThread{false};
    const DWORD id = thread.threadId();
    ASSERT_TRUE(thread.start(
        [&](const ThreadMessage& m) {
            // The verdict is stored before log.add, so once waitForCount(102) returns, the checks
            // of all 102 messages are in.
            if (!initDone || GetCurrentMessageThreadId() != id || !thread.isCurrentThread())
                wrongThread = true;
            log.add(m);
        },
        [&] {
            // Posted from init itself: after everything posted earlier.
            thread.post(TM_TEST, 0, 101);
            initSawMessage = !log.messages().empty();
            initDone = true;
        }));
    // A second start is refused, and the first handler stays in place.
    EXPECT_FALSE(thread.start([](const ThreadMessage&) {}));

    ASSERT_TRUE(log.waitForCount(102));
    std::vector<LPARAM> expected;
    for (LPARAM i = 0; i <= 101; ++i)
        expected.push_back(i);
    EXPECT_EQ(lparams(log.messages()), expected);
    EXPECT_FALSE(initSawMessage);
    EXPECT_FALSE(wrongThread);
    EXPECT_EQ(GetCurrentMessageThreadId(), 0u);
}

TEST(MessageThread, ConcurrentPostersLoseNothingWhileTheHandlerIsBusy)
{
    constexpr int kPosters = 8;
    constexpr int kEach = 3000;
    Log log;
    MessageThread thread;
    std::atomic<bool> firstTaken{false};
    // The first message keeps the handler busy while every poster runs.
    ASSERT_TRUE(thread.start([&](const ThreadMessage& m) {
        // exchange returns false just once, so only the first message sleeps and the 8 x 3000 =
        // 24000 posts can pile up behind it.
        if (!firstTaken.exchange(true))
            std::this_thread::sleep_for(200ms);
        log.add(m);
    }));

    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(PostThreadMessage(thread.threadId(), TM_TEST, WPARAM(p), LPARAM(i)));
        });
    for (auto& t : posters)
        t.join();

    ASSERT_TRUE(log.waitForCount(kPosters * kEach));
    // Order is checked per poster, as posters may interleave freely. next[p] is the lParam
    // expected from poster p: after 0 and 1 it is 2, so a 3 or a second 1 fails.
    std::vector<LPARAM> next(kPosters, 0);
    for (const auto& m : log.messages()) {
        ASSERT_LT(m.wParam, WPARAM(kPosters));
        ASSERT_EQ(m.lParam, next[m.wParam]) << "poster " << m.wParam;
        ++next[m.wParam];
    }
    EXPECT_EQ(log.messages().size(), std::size_t(kPosters * kEach));
}

TEST(MessageThread, QuitEndsTheLoopAfterEarlierMessages)
{
    Log log;
    MessageThread thread;
    // Plain variables are enough here: the loop's thread writes them, and the test reads them
    // after wait() has seen that thread end.
    std::vector<LPARAM> seenAtExit;
    bool exitOnThread = false;
    for (LPARAM i = 1; i <= 3; ++i)
        thread.post(TM_TEST, 0, i);
    // The wParam of WM_QUIT comes back as the exit code, here 7.
    thread.post(WM_QUIT, 7);
    thread.post(TM_TEST, 0, 4);   // after the quit: never handled
    ASSERT_TRUE(thread.start([&](const ThreadMessage& m) { log.add(m); }, {},
                             [&] {
                                 seenAtExit = lparams(log.messages());
                                 exitOnThread = thread.isCurrentThread();
                             }));
    ASSERT_TRUE(thread.wait(20000));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(seenAtExit, (std::vector<LPARAM>{1, 2, 3}));
    EXPECT_TRUE(exitOnThread);
    EXPECT_EQ(log.messages().size(), 3u);
    EXPECT_EQ(thread.exitCode(), 7);
    // The loop is over: nothing would handle a new message.
    EXPECT_FALSE(thread.post(TM_TEST));
    EXPECT_EQ(PostThreadMessage(thread.threadId(), TM_TEST, 0, 0), FALSE);
}

// The thread's last clean-up (its thread-local objects go after the loop and Qt's own end) is over
// when wait() returns or the destructor finishes, so what it touched may be freed right after.
TEST(MessageThread, WaitAndDestructorReturnAfterTheThreadsLastCleanUp)
{
    struct SlowCleanUp {
        std::atomic<bool>* done = nullptr;
        ~SlowCleanUp()
        {
            std::this_thread::sleep_for(50ms);
            if (done)
                *done = true;
        }
    };
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "wait");
        std::atomic<bool> done{false};
        {
            MessageThread thread;
            const auto init = [&] {
                thread_local SlowCleanUp cleanUp;
                cleanUp.done = &done;
            };
            ASSERT_TRUE(thread.start([](const ThreadMessage&) {}, init));
            if (!byDestructor) {
                thread.quit();
                ASSERT_TRUE(thread.wait(20000));
                EXPECT_TRUE(done);
            }
        }
        EXPECT_TRUE(done);
    }
}

TEST(MessageThread, PostThreadMessageFindsOnlyLiveThreads)
{
    EXPECT_EQ(PostThreadMessage(0, TM_TEST, 0, 0), FALSE);
    DWORD goneId = 0;
    {
        Log log;
        MessageThread a;
        MessageThread b;
        EXPECT_NE(a.threadId(), 0u);
        EXPECT_NE(a.threadId(), b.threadId());
        ASSERT_TRUE(a.start([&](const ThreadMessage& m) { log.add(m); }));
        EXPECT_EQ(PostThreadMessage(a.threadId(), TM_TEST, 0, 42), TRUE);
        ASSERT_TRUE(log.waitForCount(1));
        EXPECT_EQ(log.messages()[0].lParam, 42);
        goneId = a.threadId();
        // b is destroyed without ever starting, a while its loop runs.
    }
    EXPECT_EQ(PostThreadMessage(goneId, TM_TEST, 0, 0), FALSE);
    EXPECT_EQ(PostThreadMessage(goneId + 1, TM_TEST, 0, 0), FALSE);
    MessageThread later;
    // The id of an ended thread must not come back at once, or a late post meant for it would
    // reach a stranger.
    EXPECT_NE(later.threadId(), goneId);
    EXPECT_EQ(PostThreadMessage(0xFFFFFFF0u, TM_TEST, 0, 0), FALSE);
}

// A handler that keeps posting to its own thread must not starve the thread's Qt events.
TEST(MessageThread, SelfPostingInterleavesWithQtEvents)
{
    MessageThread thread;
    std::atomic<int> handled{0};
    std::atomic<int> handledWhenQueuedCallRan{-1};
    std::unique_ptr<QObject> inThread = std::make_unique<QObject>();
    // Moves the object to the message thread, so the queued call below runs in that thread's event
    // loop, between messages.
    inThread->moveToThread(thread.qthread());

    ASSERT_TRUE(thread.start([&](const ThreadMessage& m) {
        ++handled;
        // Each message posts the next, so the queue does not run dry until lParam reaches 100000.
        if (m.lParam < 100000)
            thread.post(TM_TEST, 0, m.lParam + 1);
    }));
    thread.post(TM_TEST, 0, 0);
    while (handled < 10)
        std::this_thread::yield();
    QMetaObject::invokeMethod(
        inThread.get(), [&] { handledWhenQueuedCallRan = handled.load(); }, Qt::QueuedConnection);
    for (int i = 0; i < 2000 && handledWhenQueuedCallRan < 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(handledWhenQueuedCallRan, 10);
    // Had the call waited for the whole chain, 0 to 100000, it would have seen 100001 handled
    // messages.
    EXPECT_LT(handledWhenQueuedCallRan, 100000) << "the queued call waited for the whole chain";
    thread.quit();
    ASSERT_TRUE(thread.wait(20000));
    // The object belongs to the message thread, so it is deleted here only after that thread has
    // ended.
    inThread.reset();
}
