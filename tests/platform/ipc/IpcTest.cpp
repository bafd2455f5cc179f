#include "TestHome.h"
#include "ForeignUserSocket.h"
#include "peer/PeerReply.h"
#include "platform/ipc/Ipc.h"
#include "platform/ipc/IpcDetail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vl::ipc;

namespace {

constexpr uid_t kNobody = velmora::test::kNobodyUid;
constexpr UINT WM_UPDATER_STATE = WM_USER + 399;

// A dial request as the viewer sends it: 4100 bytes, zero-filled, then the fields.
QByteArray dialRequestRecord()
{
    // The number starts at offset 4 and the name at 34, which leaves 30 bytes for the number. The
    // 13 characters used here fit, and the zero fill ends both strings.
    QByteArray record(4100, '\0');
    qToLittleEndian<qint32>(10001, record.data());
    const QByteArray number = "9,02 123 4567";
    const QByteArray name = QStringLiteral("홍길동").toUtf8();
    std::memcpy(record.data() + 4, number.constData(), size_t(number.size()));
    std::memcpy(record.data() + 34, name.constData(), size_t(name.size()));
    record[4099] = 'Z';   // a cut record would lose this
    return record;
}

// One started peer program. The process pointer stays good only while the fixture lives, and
// handle stays 0 if the peer never reported a usable one.
struct Peer {
    QProcess* process = nullptr;   // owned by the fixture
    HWND handle = 0;
    QString log;
    pid_t pid() const { return pid_t(process->processId()); }
    // Reads the whole log again on every call. Skipping empty parts drops the piece after the
    // final newline, so the list has one entry per logged line.
    QStringList logLines() const
    {
        return QString::fromUtf8(velmora::test::readFile(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

class IpcTest : public ::testing::Test {
protected:
    // Peers still running, such as a stalled one or one left by a failed assertion, are killed.
    // Waiting for each to end keeps them from outliving the home folder they write into.
    ~IpcTest() override
    {
        for (auto& p : m_peers) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Starts the peer program with a window of that title and waits until it is open.
    Peer startPeer(const QString& title, bool stall = false)
    {
        Peer peer;
        // The number is taken before the new process is added, so the first peer logs to
        // peer-0.log and two peers never share a log.
        peer.log = m_home.home() + QStringLiteral("/peer-%1.log").arg(m_peers.size());
        // Each process is held by pointer, so the address kept in Peer stays valid when the vector
        // grows.
        m_peers.push_back(std::make_unique<QProcess>());
        peer.process = m_peers.back().get();
        QStringList args{title, peer.log};
        if (stall)
            args << QStringLiteral("stall");
        peer.process->start(QStringLiteral(IPC_TEST_PEER), args);
        EXPECT_TRUE(peer.process->waitForStarted(10000));
        QByteArray line;
        // Output may come in parts, so they are joined until a newline is seen. The loop also ends
        // when nothing arrives for 10 seconds or the peer exits, and the check on "ready " then
        // reports it.
        while (!line.endsWith('\n') && peer.process->waitForReadyRead(10000))
            line += peer.process->readLine();
        EXPECT_TRUE(line.startsWith("ready ")) << line.constData()
                                               << peer.process->readAllStandardError().constData();
        // Skips the six characters of "ready " and reads the decimal handle. Text that is not a
        // number gives 0, which stands for no window.
        peer.handle = line.mid(6).trimmed().toULongLong();
        return peer;
    }

    QString folder() const { return detail::endpointFolder(); }

    // Declared before m_peers so that it is destroyed after them; the order matters because the
    // peers use files in this home.
    velmora::test::TestHome m_home;
    std::vector<std::unique_ptr<QProcess>> m_peers;
};

TEST_F(IpcTest, DialRequestAndPostsReachAnotherProcessFoundByItsKoreanTitle)
{
    const QString title = QStringLiteral("벨모라 데스크 통화내역 - 발신내역");
    Peer peer = startPeer(title);
    ASSERT_NE(peer.handle, 0u);

    const HWND window = FindWindow(title);
    ASSERT_EQ(window, peer.handle);
    EXPECT_EQ(QString::number(window).toULongLong(), window);   // the decimal form on a command line
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(GetWindowProcessId(window), peer.pid());
    EXPECT_TRUE(WindowBelongsToCurrentUser(window));

    const QByteArray record = dialRequestRecord();
    bool ok = false;
    // The expected answer is worked out here from the same bytes that are sent. The separate ok
    // flag is needed because 0 could also be a real answer.
    EXPECT_EQ(SendCopyData(window, 0, record, 10000, &ok), peerReplyFor(record));
    EXPECT_TRUE(ok);

    // The largest payload we carry crosses many socket buffers in both directions.
    QByteArray big(detail::kMaxCopyData, '\0');
    // i * 7 alone repeats every 256 bytes. Adding i / 251 breaks that rhythm, so a chunk that is
    // lost or lands 256 bytes off changes the data.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    ok = false;
    EXPECT_EQ(SendCopyData(window, 3, big, 20000, &ok), peerReplyFor(big));
    EXPECT_TRUE(ok);

    // One sender's posts arrive in order; the quit message comes last and ends the peer.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(PostMessage(window, WM_UPDATER_STATE, WPARAM(i), LPARAM(-i)));
    // The peer passes the wParam of the quit message on as its exit code, which is checked below
    // as 7.
    ASSERT_TRUE(PostMessage(window, WM_QUIT, 7, 0));
    ASSERT_TRUE(peer.process->waitForFinished(10000));
    EXPECT_EQ(peer.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.process->exitCode(), 7);

    // Comparing the whole list catches lost, doubled and reordered messages at once. The negative
    // lParam values show that the sign survives the trip.
    QStringList expected{QStringLiteral("copy 0 4100"), QStringLiteral("copy 3 %1").arg(big.size())};
    for (int i = 0; i < 40; ++i)
        expected << QStringLiteral("msg %1 %2 %3").arg(WM_UPDATER_STATE).arg(i).arg(-i);
    expected << QStringLiteral("msg %1 7 0").arg(WM_QUIT);
    EXPECT_EQ(peer.logLines(), expected);

    EXPECT_EQ(FindWindow(title), 0u);
    EXPECT_FALSE(IsWindow(window));
    // Set to true first, so that the check proves the failed call cleared it and did not just
    // leave it alone.
    ok = true;
    EXPECT_EQ(SendCopyData(window, 0, record, 2000, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(PostMessage(window, WM_QUIT, 0, 0));
}

TEST_F(IpcTest, KilledProgramIsNotFoundAndItsLeftoversGo)
{
    const QString title = QStringLiteral("Velmora Desk.");
    Peer peer = startPeer(title);
    ASSERT_EQ(FindWindow(title), peer.handle);

    ::kill(peer.pid(), SIGKILL);
    ASSERT_TRUE(peer.process->waitForFinished(10000));
    // Both paths can be worked out from the folder and the handle alone, so they are still known
    // after the program is gone.
    const QString sock = detail::socketPath(folder(), peer.handle);
    const QString titleFile = detail::titlePath(folder(), peer.handle);
    ASSERT_TRUE(QFile::exists(titleFile));   // nobody cleaned up after a SIGKILL

    // This lookup is what removes the leftovers: the title file was still there just before it.
    // Keep it ahead of the two file checks.
    EXPECT_EQ(FindWindow(title), 0u);
    EXPECT_FALSE(QFile::exists(titleFile));
    EXPECT_FALSE(QFile::exists(sock));
    EXPECT_FALSE(IsWindow(peer.handle));
    EXPECT_FALSE(PostMessage(peer.handle, WM_QUIT, 0, 0));
    EXPECT_EQ(GetWindowProcessId(peer.handle), 0);
    EXPECT_FALSE(WindowBelongsToCurrentUser(peer.handle));
}

TEST_F(IpcTest, SameTitleFindsTheMostRecentlyOpenedThatIsStillThere)
{
    const QString title = QStringLiteral("Velmora Desk.");
    // This window lives in the test process and the next one in a peer, so the order of opening
    // has to hold across processes.
    IpcWindow first(title);
    ASSERT_TRUE(first.open());
    EXPECT_EQ(FindWindow(title), first.handle());

    Peer peer = startPeer(title);
    EXPECT_EQ(FindWindow(title), peer.handle);
    ::kill(peer.pid(), SIGKILL);
    ASSERT_TRUE(peer.process->waitForFinished(10000));
    // With the newest holder of the title dead, the search must go on to the older one and not
    // stop at the first failure.
    EXPECT_EQ(FindWindow(title), first.handle());

    IpcWindow second(title);
    ASSERT_TRUE(second.open());
    const HWND secondHandle = second.handle();
    EXPECT_NE(secondHandle, first.handle());
    // The upper 32 bits of a handle are the process id of its owner.
    EXPECT_EQ(secondHandle >> 32, HWND(::getpid()));
    EXPECT_EQ(FindWindow(title), secondHandle);

    second.close();
    EXPECT_EQ(second.handle(), 0u);
    EXPECT_FALSE(IsWindow(secondHandle));
    EXPECT_FALSE(QFile::exists(detail::socketPath(folder(), secondHandle)));
    EXPECT_FALSE(QFile::exists(detail::titlePath(folder(), secondHandle)));
    EXPECT_EQ(FindWindow(title), first.handle());

    ASSERT_TRUE(second.open());
    EXPECT_NE(second.handle(), secondHandle);   // a closed handle is not given out again
}

TEST_F(IpcTest, TitleMustMatchExactly)
{
    IpcWindow desk(QStringLiteral("Velmora Desk."));
    IpcWindow ftp(QStringLiteral("VelmoraFTP - CLIENT"));
    // A title with a line break must be kept whole. If only its first line were compared, the
    // lookup of "first" below would find this window.
    IpcWindow twoLines(QStringLiteral("first\nsecond"));
    ASSERT_TRUE(desk.open());
    ASSERT_TRUE(ftp.open());
    ASSERT_TRUE(twoLines.open());

    // Zero marks a title that must not be found: a missing full stop, other letter case, a space
    // before or after, a mere prefix, and the empty string.
    const struct {
        const char* title;
        HWND expected;
    } cases[] = {
        {"Velmora Desk.", desk.handle()},
        {"VelmoraFTP - CLIENT", ftp.handle()},
        {"first\nsecond", twoLines.handle()},
        {"Velmora Desk", 0},
        {"velmora desk.", 0},
        {"Velmora Desk. ", 0},
        {" Velmora Desk.", 0},
        {"VelmoraFTP", 0},
        {"first", 0},
        {"", 0},
        {"Velmora Webtel", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindWindow(QString::fromUtf8(c.title)), c.expected) << c.title;
}

TEST_F(IpcTest, CopyDataToAProgramThatDoesNotAnswerTimesOut)
{
    Peer peer = startPeer(QStringLiteral("Velmora Webtel"), /*stall=*/true);
    // The stalled peer is still found by title, so finding a window does not depend on its
    // answering calls.
    ASSERT_EQ(FindWindow(QStringLiteral("Velmora Webtel")), peer.handle);

    bool ok = true;
    // After 300 ms without an answer the call returns 0 and clears ok, so a caller is never held
    // longer than the timeout it gave by a program that hangs.
    EXPECT_EQ(SendCopyData(peer.handle, 0, dialRequestRecord(), 300, &ok), 0);
    EXPECT_FALSE(ok);
    // A post needs no answer: it is written even though nobody reads it yet.
    EXPECT_TRUE(PostMessage(peer.handle, WM_QUIT, 0, 0));
}

TEST_F(IpcTest, CallsToOurOwnWindowsRunOnTheWindowsThread)
{
    IpcWindow window(QStringLiteral("Velmora Desk."));
    QThread* handlerThread = nullptr;
    QList<WPARAM> posted;
    // The answer mixes both arguments, so a wrong one shows: 3 bytes plus 5 gives 8, and later
    // 4100 bytes plus 1 gives 4101.
    window.onCopyData = [&](ULONG_PTR dwData, const QByteArray& data) {
        handlerThread = QThread::currentThread();
        return LRESULT(data.size()) + LRESULT(dwData);
    };
    window.onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_UPDATER_STATE)
            posted << wParam;
    };
    ASSERT_TRUE(window.open());

    // The calling thread is the window's own: delivered at once, no deadlock.
    bool ok = false;
    EXPECT_EQ(SendCopyData(window.handle(), 5, "abc", 1000, &ok), 8);
    EXPECT_TRUE(ok);
    EXPECT_EQ(handlerThread, QThread::currentThread());

    // From a thread without an event loop: it waits while the window's thread answers.
    handlerThread = nullptr;
    std::atomic<bool> done{false};
    LRESULT result = 0;
    bool threadOk = false;
    // The sender blocks until the handler has run on the main thread, so the main thread must keep
    // its event loop turning. Joining straight away would hold up the handler until the 10 second
    // timeout.
    std::thread sender([&] {
        result = SendCopyData(window.handle(), 1, dialRequestRecord(), 10000, &threadOk);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 15000));
    sender.join();
    EXPECT_TRUE(threadOk);
    EXPECT_EQ(result, 4101);
    // The handler ran on the window's thread and not on the sender's, so handlers may use objects
    // of that thread without locks.
    EXPECT_EQ(handlerThread, QCoreApplication::instance()->thread());

    // Posts never run inside the poster's call, and keep their order.
    for (WPARAM i = 0; i < 5; ++i)
        ASSERT_TRUE(PostMessage(window.handle(), WM_UPDATER_STATE, i, 0));
    // No event loop has run since the posts, so the list must still be empty. The wait on the next
    // line is what lets them through.
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return posted.size() == 5; }, 5000));
    EXPECT_EQ(posted, (QList<WPARAM>{0, 1, 2, 3, 4}));

    // Too big to carry: refused before anything is delivered.
    handlerThread = nullptr;
    ok = true;
    // One byte above the limit is enough to be refused. The handler would have set handlerThread,
    // so its staying null proves that nothing was delivered.
    EXPECT_EQ(SendCopyData(window.handle(), 0, QByteArray(detail::kMaxCopyData + 1, 'x'), 1000, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(handlerThread, nullptr);
}

TEST_F(IpcTest, AnswerToACallerThatGaveUpIsHarmless)
{
    IpcWindow window(QStringLiteral("Velmora Desk."));
    int calls = 0;
    // Answers with a running count, which makes it possible to tell the reply to the abandoned
    // call, 1, from the reply to the next one, 2.
    window.onCopyData = [&](ULONG_PTR, const QByteArray&) { return LRESULT(++calls); };
    ASSERT_TRUE(window.open());

    // The window's thread is busy (joining) until the caller has given up.
    bool ok = true;
    std::thread sender([&] { SendCopyData(window.handle(), 0, dialRequestRecord(), 200, &ok); });
    // Here the plain join is intended: it keeps the event loop still, so the 200 ms run out before
    // the handler can answer.
    sender.join();
    EXPECT_FALSE(ok);

    // Now it serves the abandoned call; its answer goes nowhere and nothing breaks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
    // Gives a late answer time to do harm before the next call is made.
    QTest::qWait(50);
    std::atomic<bool> done{false};
    LRESULT result = 0;
    std::thread again([&] {
        result = SendCopyData(window.handle(), 0, "x", 10000, &ok);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 15000));
    again.join();
    EXPECT_TRUE(ok);
    // A value of 1 would mean that the old answer had been handed to the new caller.
    EXPECT_EQ(result, 2);
}

TEST_F(IpcTest, MalformedFramesCloseTheConnectionAndDeliverNothing)
{
    IpcWindow window(QStringLiteral("Velmora Desk."));
    int delivered = 0;
    window.onCopyData = [&](ULONG_PTR, const QByteArray&) { return LRESULT(++delivered); };
    window.onMessage = [&](UINT, WPARAM, LPARAM) { ++delivered; };
    ASSERT_TRUE(window.open());

    // Builds the five bytes that start a frame: a 32-bit little-endian length, then the kind. The
    // length counts the kind byte as well, so a body of 20 bytes goes with a length of 21.
    auto header = [](quint32 length, quint8 kind) {
        QByteArray b(5, '\0');
        qToLittleEndian(length, b.data());
        b[4] = char(kind);
        return b;
    };
    // A valid post follows most of the bad frames. A reader that skipped the bad frame and went on
    // would deliver it and raise the count, so the connection has to end at the first error.
    const QByteArray goodPost = detail::encodePost(WM_QUIT, 0, 0);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"length above the cap", header(quint32(detail::kMaxPayload + 1), 2) + QByteArray(64, 'x')},
        {"zero length", header(0, 1) + goodPost},
        {"unknown kind", header(21, 9) + QByteArray(20, '\0') + goodPost},
        {"post of the wrong size", header(20, 1) + QByteArray(19, '\0') + goodPost},
        {"copy-data without its header", header(5, 2) + QByteArray(4, '\0') + goodPost},
        {"a reply sent to a window", detail::encodeReply(1) + goodPost},
    };
    for (const auto& c : cases) {
        QLocalSocket client;
        client.connectToServer(detail::socketPath(folder(), window.handle()));
        ASSERT_TRUE(client.waitForConnected(5000)) << c.name;
        client.write(c.bytes);
        client.flush();
        // The client never disconnects by itself, so reaching this state means that the window
        // closed the connection.
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 5000))
            << c.name;
        EXPECT_EQ(delivered, 0) << c.name;
    }

    // The window still serves well-formed callers.
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread sender([&] {
        SendCopyData(window.handle(), 0, "x", 10000, &ok);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 15000));
    sender.join();
    EXPECT_TRUE(ok);
    // The count was never reset, so 1 also confirms that none of the bad frames was delivered
    // late.
    EXPECT_EQ(delivered, 1);
}

TEST_F(IpcTest, WindowRefusesACallerOfAnotherUser)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a caller as another user";

    IpcWindow window(QStringLiteral("벨모라 데스크 통화내역 - 수신내역"));
    int delivered = 0;
    window.onCopyData = [&](ULONG_PTR, const QByteArray&) { return LRESULT(++delivered); };
    window.onMessage = [&](UINT, WPARAM, LPARAM) { ++delivered; };
    ASSERT_TRUE(window.open());

    const QByteArray path = QFile::encodeName(detail::socketPath(folder(), window.handle()));
    const QByteArray frames = detail::encodeCopyData(0, dialRequestRecord()) + detail::encodePost(WM_QUIT, 0, 0);
    ASSERT_LT(size_t(path.size()), sizeof(sockaddr_un::sun_path));
    velmora::test::OpenPassage passage(QFile::decodeName(path));   // only the peer check stands in the way

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Plain system calls only: this is a forked copy of a threaded process.
        ::alarm(20);
        ::signal(SIGPIPE, SIG_IGN);
        if (!velmora::test::BecomeNobody())
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(11);
        [[maybe_unused]] ssize_t w = ::write(fd, frames.constData(), size_t(frames.size()));
        char reply[64];
        const ssize_t n = ::read(fd, reply, sizeof reply);
        ::_exit(n > 0 ? 12 : 0);   // 0: the window closed on us without an answer
    }

    int status = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 30000));
    ASSERT_TRUE(WIFEXITED(status)) << "caller did not end: " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 connect, 12 got an answer";
    QTest::qWait(50);
    EXPECT_EQ(delivered, 0);
}

TEST_F(IpcTest, WindowOfAnotherUserIsNotFoundNorCalled)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a window as another user";

    // A listener of user nobody takes the place of a window of ours.
    QTemporaryDir strangerDir;
    ASSERT_TRUE(strangerDir.isValid());
    const QByteArray dirPath = QFile::encodeName(strangerDir.path());
    ASSERT_EQ(::chown(dirPath.constData(), kNobody, kNobody), 0);
    const QByteArray strangerSocket = dirPath + "/s";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(60);
        if (!velmora::test::BecomeNobody())
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, strangerSocket.constData(), size_t(strangerSocket.size()));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0)
            ::_exit(11);
        [[maybe_unused]] ssize_t w = ::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    pollfd pfd{ready[0], POLLIN, 0};
    char byte = 0;
    const bool listening = ::poll(&pfd, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);

    const QString title = QStringLiteral("Velmora Desk.");
    Peer peer = startPeer(title);
    const QByteArray ours = QFile::encodeName(detail::socketPath(folder(), peer.handle));
    const bool replaced = listening && ::rename(strangerSocket.constData(), ours.constData()) == 0;

    if (replaced) {
        EXPECT_EQ(FindWindow(title), 0u);
        bool ok = true;
        EXPECT_EQ(SendCopyData(peer.handle, 0, dialRequestRecord(), 2000, &ok), 0);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(PostMessage(peer.handle, WM_QUIT, 0, 0));
        EXPECT_FALSE(IsWindow(peer.handle));
        EXPECT_FALSE(WindowBelongsToCurrentUser(peer.handle));
        EXPECT_EQ(GetWindowProcessId(peer.handle), 0);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(listening);
    ASSERT_TRUE(replaced) << std::strerror(errno);
}

class EndpointFolderTest : public ::testing::Test {
protected:
    velmora::test::TestHome m_home;
    QString ipcFolder() const { return m_home.runtimeDir() + QStringLiteral("/velmora-ipc"); }
};

TEST_F(EndpointFolderTest, FolderOpenToOthersOrNotOursIsRefused)
{
    // Every case spoils one thing about the folder before the window opens. The mode is set with
    // chmod after mkpath because the umask also shapes the mode of a new folder.
    const struct {
        const char* name;
        bool needsRoot;
        std::function<void(const QString&)> prepare;
    } cases[] = {
        {"mode 0755", false, [](const QString& f) {
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0755);
         }},
        {"mode 0770", false, [](const QString& f) {
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0770);
         }},
        {"another owner", true, [](const QString& f) {
             // The mode is the right one here, so the owner alone must cause the refusal.
             QDir().mkpath(f);
             ::chmod(QFile::encodeName(f).constData(), 0700);
             [[maybe_unused]] int r = ::chown(QFile::encodeName(f).constData(), kNobody, kNobody);
         }},
        {"a symbolic link to a good folder", false, [](const QString& f) {
             // The target would pass by itself, so the case shows that the link is not followed.
             const QString real = f + QStringLiteral("-real");
             QDir().mkpath(real);
             ::chmod(QFile::encodeName(real).constData(), 0700);
             QFile::link(real, f);
         }},
        {"a plain file", false, [](const QString& f) { velmora::test::writeFile(f, "x"); }},
    };
    for (const auto& c : cases) {
        // Skips this one case and keeps the others, where GTEST_SKIP would end the whole test.
        if (c.needsRoot && ::getuid() != 0)
            continue;
        velmora::test::TestHome home;   // a fresh runtime folder per case
        const QString f = home.runtimeDir() + QStringLiteral("/velmora-ipc");
        c.prepare(f);

        IpcWindow window(QStringLiteral("Velmora Desk."));
        QString error;
        // A refused open must leave the window unopened: a reason in error, a handle of 0, and
        // nothing to be found under the title.
        EXPECT_FALSE(window.open(&error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(window.handle(), 0u) << c.name;
        EXPECT_EQ(FindWindow(QStringLiteral("Velmora Desk.")), 0u) << c.name;
    }
}

TEST_F(EndpointFolderTest, MissingFolderIsMadeForTheUserOnly)
{
    IpcWindow window(QStringLiteral("Velmora Desk."));
    ASSERT_TRUE(window.open());
    struct stat st {};
    // lstat does not follow links, so a link to a proper folder would fail the directory check.
    ASSERT_EQ(::lstat(QFile::encodeName(ipcFolder()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_TRUE(QFile::exists(detail::socketPath(ipcFolder(), window.handle())));
}

TEST_F(EndpointFolderTest, WithoutARuntimeFolderAPrivateOneUnderTheTemporaryFolderIsUsed)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // An unset variable and an empty one both read as an empty string, so this flag decides
    // whether to restore or to unset.
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qunsetenv("XDG_RUNTIME_DIR");   // the fixture's TestHome puts it back

    {
        // The inner block closes the window while TMPDIR still points to the test folder, before
        // the old value comes back.
        IpcWindow window(QStringLiteral("Velmora Desk."));
        EXPECT_TRUE(window.open());
        // The user id is part of the name because the temporary folder is normally shared, and
        // each user needs a folder of their own.
        const QString fallback = tmp.path() + QStringLiteral("/velmora-ipc-") + QString::number(::getuid());
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(QFile::exists(detail::socketPath(fallback, window.handle())));
        // Lookup has to settle on the same fallback folder as open did, or windows would exist
        // that no one could find.
        EXPECT_EQ(FindWindow(QStringLiteral("Velmora Desk.")), window.handle());
    }

    if (hadTmp)
        qputenv("TMPDIR", savedTmp);
    else
        qunsetenv("TMPDIR");
}

}   // namespace
