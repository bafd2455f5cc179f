// The device link: command frames per protocol version, version -> protocol, dispatch by event.
#include "DeviceFixture.h"
#include "core/DebugConsole.h"
#include "core/ProgramHome.h"
#include "phonesim/CallerIdEncoder.h"

using namespace devtest;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Copies the bytes, so the result stays valid after the temporary vector returned by an encoder is
// gone.
QByteArray Q(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())); }

// Lays out a 25-byte query report by position: status letters at 0 to 8, gain at 9, flash time at
// 10, caller-ID mode at 11, the k, q and u letters at 12 to 14, country digits at 17 and 18,
// device letters at 19 and 20, driver version from 21. The strings are read without a length
// check, so they must hold at least nine, three and two characters.
QByteArray QueryPayload(const char* letters9, char gain, const char* kqu, const char* device)
{
    // Bytes 15 and 16 are not set below and stay spaces.
    QByteArray p(25, ' ');
    for (int i = 0; i < 9; ++i)
        p[i] = letters9[i];
    p[9] = gain;
    p[10] = 0x07;
    p[11] = 'C';
    for (int i = 0; i < 3; ++i)
        p[12 + i] = kqu[i];
    p[17] = '5';
    p[18] = '5';
    p[19] = device[0];
    p[20] = device[1];
    p.replace(21, 4, "0203");
    return p;
}

}   // namespace

class FramesTest : public DeviceTest {
protected:
    QString phoneSocket() const { return home->runtimeDir() + "/velmora-phone.sock"; }
    // Opens the link to the telephone served in this process; its first query is behind it.
    void Open(InProcessPhone& phone)
    {
        ASSERT_TRUE(phone.listening());
        qputenv("VELMORA_PHONE", phoneSocket().toUtf8());
        ASSERT_TRUE(usb.Open(&report));
        ASSERT_TRUE(WaitFor([&] { return usb.GetVersion() == "VLMR0804"; }));
        report.m_bFirstQuery = 0;
    }
    // The same on protocol 3.1, with the line taken at the telephone but not yet known here.
    void OpenWithLineTaken(InProcessPhone& phone)
    {
        ASSERT_NO_FATAL_FAILURE(Open(phone));
        g_env.m_strProtocolVer = QStringLiteral("3.1");
        g_env.m_line.m_chStatusP = 'p';
        phone.model.setStatus('P');
        phone.model.clearReceived();
    }
    // A hook letter 'P' sent then was not sent on: the telephone was only asked.
    static void ExpectAskedOnly(InProcessPhone& phone)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<Bytes> askedOnly = {{1, 1, '?'}};
        EXPECT_EQ(phone.model.receivedFrames(), askedOnly);
    }
};

// WHEN the program sends letters, dials and gains under each protocol version THEN the telephone
// receives exactly these frames.
TEST_F(FramesTest, FramesPerProtocolVersion)
{
    InProcessPhone phone(phoneSocket());
    ASSERT_NO_FATAL_FAILURE(Open(phone));

    struct Row {
        const char* protocol;
        char statusPAtPhone;   // what the telephone will answer for P
        std::function<int(CUsbDevice&)> send;
        std::vector<Bytes> frames;
        int result;
    };
    const BYTE pm[] = {'P', 'M'};
    const BYTE digits[] = {'0', '1', '2', '3'};
    const std::vector<Row> rows = {
        {"2.0", 'p', [&](CUsbDevice& d) { return d.SendData(pm, 2, DEVCMD_LETTER); }, {{1, 1, 'P'}, {1, 1, 'M'}}, 1},
        {"2.0", 'p', [&](CUsbDevice& d) { return d.SendData(digits, 4, DEVCMD_DIAL, 'O'); }, {{2, 4, '0', '1', '2', '3'}}, 1},
        {"3.0", 'p', [&](CUsbDevice& d) { return d.SendData(digits, 4, DEVCMD_DIAL, 'O'); }, {{2, 5, 'O', '0', '1', '2', '3'}}, 1},
        {"3.1", 'p', [&](CUsbDevice& d) { return d.SendData(digits, 4, DEVCMD_DIAL, 'F'); }, {{2, 5, 'F', '0', '1', '2', '3'}}, 1},
        {"3.0", 'p', [&](CUsbDevice& d) { return d.SendData(digits, 0, DEVCMD_DIAL, 'O'); }, {{2, 1, 'O'}}, 1},
        {"1.0", 'p', [&](CUsbDevice& d) { return d.SendData(digits, 0, DEVCMD_DIAL, 'O'); }, {{2, 0}}, 1},
        {"2.0", 'p', [&](CUsbDevice& d) { return d.SendCommand(12, DEVCMD_DTMF_GAIN); }, {{3, 1, 12}}, 1},
        // A gain that equals 'P' is a gain, not a hook command: no query first.
        {"3.0", 'P', [&](CUsbDevice& d) { return d.SendCommand('P', DEVCMD_DTMF_GAIN); }, {{3, 1, 'P'}}, 1},
        {"2.0", 'P', [&](CUsbDevice& d) { return d.SendCommand('P', DEVCMD_LETTER); }, {{1, 1, 'P'}}, 1},
        // From 3.0 a hook letter asks first and is skipped when the line is already so.
        {"3.1", 'P', [&](CUsbDevice& d) { return d.SendCommand('P', DEVCMD_LETTER); }, {{1, 1, '?'}}, 1},
        {"3.0", 'P', [&](CUsbDevice& d) { return d.SendCommand('p', DEVCMD_LETTER); }, {{1, 1, '?'}, {1, 1, 'p'}}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.protocol) + " row " + std::to_string(&row - rows.data()));
        g_env.m_strProtocolVer = QString::fromLatin1(row.protocol);
        g_env.m_line.m_chStatusP = row.statusPAtPhone == 'P' ? 'p' : 'P';   // stale until the phone answers
        phone.model.setStatus(row.statusPAtPhone);
        phone.model.clearReceived();
        g_env.m_hReportEvent.set();   // a stale signal from an earlier report must not count
        EXPECT_EQ(row.send(usb), row.result);
        // The query answer's own echo frames come from the program only; wait for what we expect.
        EXPECT_TRUE(WaitFor([&] { return phone.model.receivedFrames().size() >= row.frames.size(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(phone.model.receivedFrames(), row.frames);
    }
    usb.Close();
    usb.Close();   // idempotent
    EXPECT_EQ(CPIPERSetDeviceState(std::vector<BYTE>{1, 1, 'P'}.data(), 3), 0) << "no telephone after close";
}

// WHEN a hook letter on protocol 3.1 asks the telephone first while the disk under Velmora.ini
// does not answer THEN the answer still counts within the command's wait, so the letter is not
// sent to a line that is already so; once the disk answers, the reported gain is in the file.
TEST_F(FramesTest, QueryAnswerDoesNotWaitForTheSettingsFile)
{
    InProcessPhone phone(phoneSocket());
    ASSERT_NO_FATAL_FAILURE(OpenWithLineTaken(phone));
    const QString ini = velmora::IniPath();
    ASSERT_TRUE(velmora::test::makePipe(ini));

    usb.SendCommand('P', DEVCMD_LETTER);
    const char statusAfterWait = g_env.m_line.m_chStatusP;
    velmora::test::releasePipe(ini);
    EXPECT_EQ(statusAfterWait, 'P') << "the query answer was not interpreted within the wait";
    ExpectAskedOnly(phone);
    QString gain;
    vl::GetPrivateProfileString("Device Info", "DTMF GAIN", "", &gain, 256, ini);
    EXPECT_EQ(gain, QStringLiteral("%1").arg(phone.model.gain(), 2, 10, QLatin1Char('0')));
}

namespace {

// A debug console that holds the telephone's thread on the trace line of a query report, as a
// busy machine may stop that thread there, until the test lets it go.
class HoldingSink : public ConsoleSink {
public:
    void Write(const QString& text, int) override
    {
        if (!text.contains(QLatin1String("QUERY REPORT")))
            return;
        std::unique_lock<std::mutex> lock(m_lock);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released; });
    }
    // Lets the thread go once the waiter has come back, or after a while (the right outcome).
    void releaseWhen(const std::atomic<bool>& waiterBack)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_held; });
        m_changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return waiterBack.load(); });
        m_released = true;
        m_changed.notify_all();
    }
    void wake()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false, m_released = false;
};

}   // namespace

// WHEN the telephone's thread is held up in the middle of interpreting the answer to a hook
// letter's query THEN the command's wait does not end before the answer's letters are taken in:
// the letter is not sent to a line that is already so.
TEST_F(FramesTest, QueryAnswerCountsOnceInterpreted)
{
    InProcessPhone phone(phoneSocket());
    ASSERT_NO_FATAL_FAILURE(OpenWithLineTaken(phone));
    auto* sink = new HoldingSink;
    CDebugConsole::SetFactory([sink] { return std::unique_ptr<ConsoleSink>(sink); });
    g_env.m_console.reset();
    g_env.m_bConsoleCreated = 0;
    ASSERT_TRUE(g_env.CreateConsole());

    std::atomic<bool> back{false};
    std::thread releaser([&] { sink->releaseWhen(back); });
    usb.SendCommand('P', DEVCMD_LETTER);
    back = true;
    sink->wake();
    releaser.join();
    ASSERT_TRUE(WaitFor([&] { return g_env.m_line.m_chStatusP == 'P'; }));
    ExpectAskedOnly(phone);
    usb.Close();
    g_env.m_bConsoleCreated = 0;
    g_env.m_console.reset();
    CDebugConsole::SetFactory({});
}

// WHEN a version report arrives THEN its model code decides the protocol.
TEST_F(FramesTest, VersionGivesProtocol)
{
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"VLMR0802", "3.0"},
        {"vlmr0804-rev2", "3.1"},
        {"VLMR0503", "1.0"},
        {"VLMR0301", "1.0"},
        {"", "1.0"},
    };
    for (auto [version, protocol] : rows) {
        g_env.m_strProtocolVer = QStringLiteral("1.0");
        QByteArray text(version);
        text.append('\0');
        Deliver(CB_VERSION_REPORT, text);
        EXPECT_EQ(usb.GetVersion(), QString::fromLatin1(version));
        EXPECT_EQ(g_env.m_strProtocolVer.get(), QString::fromLatin1(protocol)) << version;
    }
}

// WHEN the first query report names its device letters THEN protocol and device information follow them.
TEST_F(FramesTest, FirstQueryReportSetsDeviceInfo)
{
    struct Row {
        const char* device;
        const char* protocol;
        const char* country;
        const char* deviceVersion;
        const char* flash;
    };
    for (const Row& row : {Row{"*D", "2.0", "55", "*D", "H07"}, Row{"KD", "3.0", "55", "KD", "old"},
                           Row{"AD", "1.0", "old", "old", "old"}}) {
        CDeviceReport fresh{g_env};
        usb.m_pReport = &fresh;
        g_env.m_strProtocolVer = QStringLiteral("1.0");
        g_env.m_device.strCountryCode = QStringLiteral("old");
        g_env.m_device.strDeviceVersion = QStringLiteral("old");
        g_env.m_device.strFlashTime = QStringLiteral("old");
        Deliver(CB_QUERY_REPORT, QueryPayload("prbsmhnit", 9, "kqu", row.device));
        EXPECT_EQ(g_env.m_strProtocolVer.get(), row.protocol) << row.device;
        EXPECT_EQ(g_env.m_device.strCountryCode.get(), row.country) << row.device;
        EXPECT_EQ(g_env.m_device.strDeviceVersion.get(), row.deviceVersion) << row.device;
        EXPECT_EQ(g_env.m_device.strFlashTime.get(), row.flash) << row.device;
        EXPECT_EQ(g_env.m_device.strDriverVersion.get(), "0203");
        EXPECT_EQ(g_env.m_device.strDtmfGain.get(), "09");
        EXPECT_EQ(g_env.m_device.strCidMode.get(), "Enable");
        EXPECT_EQ(g_env.m_line.nReportMode.load(), 0);
        EXPECT_FALSE(fresh.m_bFirstQuery) << "p on the first query ends the first-query state";
    }
    usb.m_pReport = &report;
}

// WHEN reports of each event code arrive THEN each goes to its handler, and only there.
TEST_F(FramesTest, DispatchByEventKind)
{
    phonesim::CallerId caller;
    caller.number = "0212345678";
    caller.name = "KIM";
    caller.dateTime = "12181530";
    const QByteArray fsk = Q(phonesim::EncodeFskReport(caller));
    const QByteArray dtmf = Q(phonesim::EncodeDtmfReport("5511998877"));

    struct Row {
        const char* name;
        BYTE event;
        QByteArray payload;
        int language;
        std::function<void()> check;
    };
    // Language 22 makes the general caller-ID event use the touch-tone decoder and 18 the FSK one,
    // while the FSK event ignores the language. The unknown event carries the same R as the
    // command rows, so a wrong route to the command handler would show as a ring.
    const std::vector<Row> rows = {
        {"command", CB_COMMAND_REPORT, "R", 18, [&] { EXPECT_EQ(g_env.m_line.nRingCount.load(), 1); }},
        {"command without log", CB_COMMAND_REPORT_NOLOG, "R", 18, [&] { EXPECT_EQ(g_env.m_line.nRingCount.load(), 1); }},
        {"query", CB_QUERY_REPORT, QueryPayload("Prbsmhnit", 33, "kqu", "KD"), 18,
         [&] {
             EXPECT_EQ(g_env.m_line.m_chStatusP.load(), 'P');
             EXPECT_EQ(g_env.m_device.strDtmfGain.get(), "33");
         }},
        {"caller ID, FSK form by language", CB_CALLERID_REPORT, fsk, 18, [&] { EXPECT_EQ(report.m_strNumber.get(), "0212345678"); }},
        {"caller ID, touch-tone form in Brazil", CB_CALLERID_REPORT, dtmf, 22, [&] { EXPECT_EQ(report.m_strNumber.get(), "5511998877"); }},
        {"caller ID, FSK form always", CB_CALLERID_FSK_REPORT, fsk, 22, [&] { EXPECT_EQ(report.m_strNumber.get(), "0212345678"); }},
        {"version", CB_VERSION_REPORT, QByteArray("VLMR0802\0", 9), 18, [&] { EXPECT_EQ(usb.GetVersion(), "VLMR0802"); }},
        {"removal", CB_DEVICE_REMOVED, {}, 18, [&] { EXPECT_EQ(window.countWindowMessage(WM_DEVICE_REMOVED), 1); }},
        {"unknown", 77, "R", 18,
         [&] {
             EXPECT_EQ(g_env.m_line.nRingCount.load(), 0);
             EXPECT_TRUE(window.read(&FakeMainWindow::commands).empty());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows share one report and one window, so whatever a check looks at is reset first; the
        // unknown row, for one, needs a ring count of 0 after earlier rows raised it.
        ResetCallState();
        g_env.m_line.m_chStatusP = 0;
        report.m_strNumber = QString();
        report.m_bFirstQuery = 0;
        {
            // The lock covers just the clearing and is released before the report is delivered.
            std::lock_guard<std::mutex> g(window.lock);
            window.windowMessages.clear();
            window.commands.clear();
        }
        theApp.m_nLanguage = row.language;
        usb.m_strVersion = QString();
        Deliver(row.event, row.payload);
        row.check();
    }
}
