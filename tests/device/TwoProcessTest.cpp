// The telephone link against velmora-phonesim running as a process of its own.
#include "DeviceFixture.h"

#include <QProcess>

using namespace devtest;

namespace {

// The simulator as a child process, driven through its prompt.
class PhoneProcess {
public:
    explicit PhoneProcess(const QString& socket)
    {
        m_proc.setProgram(QStringLiteral(VELMORA_BUILD_HOME "/velmora-phonesim"));
        m_proc.setArguments({"--socket", socket, "--model", "VLMR0804", "--interactive"});
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start();
    }
    ~PhoneProcess()
    {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(3000)) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
    void command(const QString& line)
    {
        m_proc.write((line + "\n").toUtf8());
        m_proc.waitForBytesWritten(3000);
    }
    // Reads the log until a line containing `text` has appeared (after `from`).
    bool waitForLine(const QString& text, int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_out.mid(m_from).contains(text)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            m_proc.waitForReadyRead(20);
            m_out += QString::fromUtf8(m_proc.readAllStandardOutput());
        }
        m_from = m_out.indexOf(text, m_from) + text.size();
        return true;
    }
    QString log()
    {
        m_out += QString::fromUtf8(m_proc.readAllStandardOutput());
        return m_out;
    }

private:
    QProcess m_proc;
    QString m_out;
    qsizetype m_from = 0;
};

QStringList ReceivedLetters(const QString& log)
{
    QStringList letters;
    for (const QString& line : log.split('\n')) {
        const int at = line.indexOf("RX letter ");
        if (at >= 0)
            letters << line.mid(at + 10).trimmed();
    }
    return letters;
}

}   // namespace

class TwoProcessTest : public DeviceTest {};

// WHEN the program opens the simulated telephone in another process, it rings three times with a
// caller ID, the line is taken and released, and the telephone is unplugged and plugged in again
// THEN version, caller, hook state and removal all reach the program, and it opens again.
TEST_F(TwoProcessTest, OpenRingHookUnplugReplug)
{
    const QString socket = home->runtimeDir() + "/phone.sock";
    qputenv("VELMORA_PHONE", socket.toUtf8());
    PhoneProcess phone(socket);
    ASSERT_TRUE(phone.waitForLine("ready " + socket)) << phone.log().toStdString();

    // Open and version.
    ASSERT_TRUE(usb.Open(&report));
    ASSERT_TRUE(WaitFor([&] { return usb.GetVersion() == "VLMR0804"; }));
    EXPECT_EQ(g_env.m_strProtocolVer.get(), "3.1");

    // Three rings with an FSK caller ID after the first.
    phone.command(R"(ring 3 on=30 off=60 cid=fsk number=0212345678 name="홍길동" time=12181530)");
    ASSERT_TRUE(phone.waitForLine("done ring"));
    ASSERT_TRUE(WaitFor([&] { return window.countCommand(report_ids::kRing) == 3 && g_env.m_line.m_chStatusR == 'r'; }));
    EXPECT_EQ(g_env.m_line.nRingCount.load(), 3);
    EXPECT_EQ(g_env.m_call.strNumber.get(), "0212345678");
    EXPECT_EQ(g_env.m_call.strName.get(), QString::fromUtf8("홍길동"));
    EXPECT_TRUE(g_env.m_call.tmStart.get().isValid());
    EXPECT_EQ(g_env.m_call.bLogIncoming.load(), 1);
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "0212345678");
    const auto callers = window.read(&FakeMainWindow::callers);
    ASSERT_EQ(callers.size(), 1u);
    EXPECT_EQ(callers[0].dateTime, "12181530");

    // Hook: from protocol 3.0 the program asks first, then takes the line; the echo sets the state.
    report.m_bFirstQuery = 0;
    calls.settle();
    EXPECT_EQ(usb.SendCommand('P', DEVCMD_LETTER), 1);
    ASSERT_TRUE(WaitFor([&] { return g_env.m_line.m_chStatusP == 'P'; }));
    EXPECT_EQ(usb.SendCommand('p', DEVCMD_LETTER), 1);
    ASSERT_TRUE(WaitFor([&] { return g_env.m_line.m_chStatusP == 'p'; }));
    ASSERT_TRUE(WaitFor([&] { return calls.snapshot().size() >= 2; }));
    EXPECT_EQ(Ids(calls.settle()), (std::vector<UINT>{TM_CALL_STOP, TM_CALL_END}));
    ASSERT_TRUE(phone.waitForLine("RX letter p"));
    EXPECT_EQ(ReceivedLetters(phone.log()), (QStringList{"?", "P", "?", "p"}));

    // Unplugged: removal reported, the telephone cannot be opened; plugged in: it opens again.
    phone.command("unplug");
    ASSERT_TRUE(WaitFor([&] { return window.countWindowMessage(WM_DEVICE_REMOVED) == 1; }));
    ASSERT_TRUE(phone.waitForLine("done unplug"));
    EXPECT_FALSE(usb.Open(&report));
    phone.command("plug");
    ASSERT_TRUE(phone.waitForLine("done plug"));
    usb.m_strVersion = QString();
    EXPECT_TRUE(usb.Open(&report));
    EXPECT_TRUE(WaitFor([&] { return usb.GetVersion() == "VLMR0804"; }));
    EXPECT_EQ(window.countWindowMessage(WM_DEVICE_REMOVED), 1);
}
