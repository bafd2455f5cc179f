#include "MainWndFixture.h"
#include "ForeignUserSocket.h"
#include "core/DialRequest.h"
#include "core/ThreadMessages.h"
#include "mainwnd/CommandIds.h"
#include "mainwnd/DialNumberCombo.h"
#include "mainwnd/DialRequests.h"
#include "mainwnd/PrefixCombo.h"
#include "platform/ipc/Ipc.h"
#include "platform/ipc/IpcDetail.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QtEndian>
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A request as a sender writes it, the number and name bytes copied as they are (a field may
// be filled to its end without a NUL).
QByteArray record(qint32 command, const QByteArray& number, const QByteArray& name = {}, const QByteArray& jumin = {})
{
    QByteArray r(4100, '\0');
    qToLittleEndian(command, r.data());
    std::memcpy(r.data() + 4, number.constData(), size_t(std::min<qsizetype>(number.size(), 30)));
    std::memcpy(r.data() + 34, name.constData(), size_t(std::min<qsizetype>(name.size(), 50)));
    std::memcpy(r.data() + 84, jumin.constData(), size_t(std::min<qsizetype>(jumin.size(), 14)));
    return r;
}

class DialRequestTest : public mwtest::MainWndTest {
protected:
    void SetUp() override
    {
        MainWndTest::SetUp();
        g_env.m_tel.strLocalNo = QStringLiteral("02");
        g_env.m_line.strDialName = QStringLiteral("before");
        g_env.m_line.strDialJuminID = QString();
        numberBox.LoadList();
        prefixBox.LoadList();
    }
    void TearDown() override
    {
        g_env.m_tel.strLocalNo = QString();
        g_env.m_line.strDialName = QString();
        g_env.m_line.strDialJuminID = QString();
        MainWndTest::TearDown();
    }

    CPrefixCombo prefixBox;
    CDialNumberCombo numberBox;
    CDialBoxesTarget target{prefixBox, numberBox, window};
    vl::ipc::IpcWindow endpoint{QStringLiteral("Velmora Desk.")};
    CDialRequestReceiver receiver{endpoint, target};
};

// WHEN the viewer, a program of its own, asks the main window to dial a number written with
// blanks and an outside-line prefix THEN the prefix becomes the prefix for every later call and
// shows in the prefix box, the number shows without blanks and without the own area code, is
// recorded among the recent numbers and dialled, with the viewer's name for the call.
TEST_F(DialRequestTest, ViewersRequestFromAnotherProgramIsDialled)
{
    ASSERT_TRUE(endpoint.open());
    QProcess viewer;
    viewer.start(QStringLiteral(DIAL_REQUEST_SENDER),
                 {QStringLiteral("viewer"), QStringLiteral("9, 02 555 0101"), QStringLiteral("홍길동")});
    ASSERT_TRUE(viewer.waitForStarted(10000));
    // The endpoint is served by this thread's events.
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return viewer.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 0) << viewer.readAllStandardError().constData();

    EXPECT_EQ(g_env.m_tel.strPrfix.get(), "9,");
    EXPECT_EQ(prefixBox.currentText(), "9,");
    EXPECT_EQ(numberBox.currentText(), "5550101");
    EXPECT_EQ(dialRows(), QStringList{"5550101"});
    EXPECT_EQ(window.commands, std::vector<UINT>{BTN_SEND});
    EXPECT_EQ(g_env.m_line.strDialName.get(), "홍길동");
    EXPECT_EQ(g_env.m_line.strDialJuminID.get(), "");
}

// WHEN requests of every form arrive THEN each is taken as its fields say; the own area code
// is cut only when set and only at the front; a number without a comma keeps the prefix.
TEST_F(DialRequestTest, FieldsOfARequest)
{
    const struct {
        const char* name;
        QString areaCode;
        QByteArray number;
        QString shown;    // number box after the request
        QString prefix;   // strPrfix after it (it was "8,")
    } cases[] = {
        {"no comma keeps the prefix", "02", "0325551234", "0325551234", "8,"},
        {"own area code is cut", "02", "02 123 4567", "1234567", "8,"},
        {"empty area code cuts nothing", "", "021234567", "021234567", "8,"},
        {"area code only at the front", "02", "0310211234", "0310211234", "8,"},
        {"prefix then area code", "02", "7,021234567", "1234567", "7,"},
        {"30 digits without a NUL", "", QByteArray("123456789012345678901234567890"),
         "123456789012345678901234567890", "8,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_env.m_tel.strPrfix = QStringLiteral("8,");
        g_env.m_tel.strLocalNo = c.areaCode;
        window.commands.clear();
        EXPECT_EQ(receiver.OnCopyData(0, record(DIALREQ_DIAL, c.number, "Lee", "8001011234567")), 0);
        EXPECT_EQ(numberBox.currentText(), c.shown);
        EXPECT_EQ(g_env.m_tel.strPrfix.get(), c.prefix);
        EXPECT_EQ(prefixBox.currentText(), c.prefix);
        EXPECT_EQ(window.commands, std::vector<UINT>{BTN_SEND});
        EXPECT_EQ(g_env.m_line.strDialName.get(), "Lee");
        EXPECT_EQ(g_env.m_line.strDialJuminID.get(), "8001011234567");
        EXPECT_TRUE(dialRows().contains(c.shown));
    }
}

// WHEN a request has another size or another kind THEN nothing changes; WHEN its number is only
// blanks THEN it shows but is neither recorded nor dialled.
TEST_F(DialRequestTest, MalformedOrUndialableRequestsAreNotDialled)
{
    g_env.m_tel.strPrfix = QStringLiteral("8,");
    numberBox.setEditText(QStringLiteral("typed"));
    const QByteArray good = record(DIALREQ_DIAL, "9,5550101", "Lee");
    const struct {
        const char* name;
        QByteArray data;
    } refused[] = {
        {"4099 bytes", good.left(4099)},
        {"4101 bytes", good + '\0'},
        {"empty", QByteArray()},
        {"the internet-phone kind", record(DIALREQ_WEBTEL_DIAL, "9,5550101", "Lee")},
        {"kind in the wrong byte order", [&] {
             QByteArray r = good;
             qToBigEndian(DIALREQ_DIAL, r.data());
             return r;
         }()},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(receiver.OnCopyData(0, c.data), 0);
        EXPECT_EQ(g_env.m_tel.strPrfix.get(), "8,");
        EXPECT_EQ(numberBox.currentText(), "typed");
        EXPECT_EQ(g_env.m_line.strDialName.get(), "before");
    }
    EXPECT_TRUE(window.commands.empty());
    EXPECT_TRUE(dialRows().isEmpty());

    receiver.OnCopyData(0, record(DIALREQ_DIAL, "   ", "Kim"));
    EXPECT_EQ(numberBox.currentText(), "");
    EXPECT_EQ(g_env.m_line.strDialName.get(), "Kim");
    EXPECT_TRUE(window.commands.empty());
    EXPECT_TRUE(dialRows().isEmpty());
}

// WHEN a program of another user sends a well-formed request to the main window THEN it is
// refused: nothing is shown, recorded or dialled.
TEST_F(DialRequestTest, RequestOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a sender as another user";
    ASSERT_TRUE(endpoint.open());
    const QString folder = vl::ipc::detail::endpointFolder();
    const QByteArray path = QFile::encodeName(vl::ipc::detail::socketPath(folder, endpoint.handle()));
    ASSERT_LT(size_t(path.size()), sizeof(sockaddr_un::sun_path));
    const QByteArray frame = vl::ipc::detail::encodeCopyData(0, record(DIALREQ_DIAL, "9,5550101", "Stranger"));
    velmora::test::OpenPassage passage(QFile::decodeName(path));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Plain system calls only: a forked copy of a threaded process.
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
        [[maybe_unused]] ssize_t w = ::write(fd, frame.constData(), size_t(frame.size()));
        char reply[64];
        const ssize_t n = ::read(fd, reply, sizeof reply);
        ::_exit(n > 0 ? 12 : 0);   // 0: closed on us without an answer
    }
    int status = 0;
    bool ended = false;
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return ended || (ended = ::waitpid(child, &status, WNOHANG) == child); }, 30000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 connect, 12 got an answer";
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(g_env.m_line.strDialName.get(), "before");
    EXPECT_TRUE(dialRows().isEmpty());
}

}   // namespace
