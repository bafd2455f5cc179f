// Caller ID: both forms into the caller display and the current call record.
#include "DeviceFixture.h"
#include "core/Log.h"
#include "phonesim/CallerIdEncoder.h"
#include "platform/msg/Clock.h"

#include <QDate>

using namespace devtest;
using Bytes = std::vector<std::uint8_t>;

namespace {

QByteArray Q(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())); }

// "T1#" + an MDMF message with these parameters and a right checksum.
QByteArray Fsk(const QByteArray& params, char type = '1')
{
    QByteArray m;
    m.append(char(0x80));
    m.append(char(params.size()));
    m.append(params);
    int sum = 0;
    for (char c : m)
        sum += static_cast<unsigned char>(c);
    m.append(char(-sum & 0xFF));
    return QByteArray("T") + type + "#" + m;
}

QByteArray Param(int type, const QByteArray& value) { return QByteArray(1, char(type)) + char(value.size()) + value; }

}   // namespace

class CallerIdTest : public DeviceTest {
protected:
    void Fsk5(const QByteArray& payload) { Deliver(CB_CALLERID_FSK_REPORT, payload); }
    std::vector<CallerShown> shown() { return window.read(&FakeMainWindow::callers); }
    QString todaysLog()
    {
        const QString day = vl::currentClock().localNow().toString("yyyy-MM-dd");
        return QString::fromUtf8(velmora::test::readFile(home->path("Log/VLD_" + day + ".log")));
    }
};

// WHEN a caller ID comes split over three reports THEN it is decoded once, when the last part
// arrives, and reaches the display and the current call.
TEST_F(CallerIdTest, SplitMessageDecodedOnceComplete)
{
    const QByteArray whole = Fsk(Param(1, "12181530") + Param(2, "0212345678") + Param(7, "HONG GILDONG"));
    Fsk5(whole.left(6));
    Fsk5(whole.mid(6, 10));
    EXPECT_TRUE(shown().empty());
    Fsk5(whole.mid(16));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].dateTime, "12181530");
    EXPECT_EQ(shown()[0].number, "0212345678");
    EXPECT_EQ(shown()[0].name, "HONG GILDONG");
    EXPECT_EQ(g_env.m_call.strNumber.get(), "0212345678");
    EXPECT_EQ(g_env.m_call.strName.get(), "HONG GILDONG");
    EXPECT_EQ(g_env.m_call.bLogIncoming.load(), 1);
    EXPECT_TRUE(g_env.m_call.tmStart.get().isValid());
    EXPECT_EQ(report.HeldLength(), 0);
}

// WHEN the number is absent for a reason THEN the number shows the reason's text.
TEST_F(CallerIdTest, ReasonTexts)
{
    const std::vector<std::pair<char, QString>> rows = {
        {'O', QString::fromUtf8("발신번호수집불가")}, {'P', QString::fromUtf8("발신정보표시방지")}, {'C', QString::fromUtf8("공중전화")}, {'X', "UnKnown data"}};
    for (auto [reason, text] : rows) {
        report.m_strName = QString();
        Fsk5(Fsk(Param(4, QByteArray(1, reason))));
        EXPECT_EQ(report.m_strNumber.get(), text) << reason;
        EXPECT_EQ(report.m_strName.get(), "");
    }
}

// WHEN an unknown parameter's value looks like parameters THEN it is skipped whole, by its length.
TEST_F(CallerIdTest, UnknownParameterSkippedByLength)
{
    const QByteArray hidden = Param(7, "FAKE") + Param(2, "999");
    Fsk5(Fsk(Param(0x03, hidden) + Param(2, "0311112222")));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].number, "0311112222");
    EXPECT_EQ(shown()[0].name, "");
}

// WHEN a number carries brackets, blanks and hyphens THEN the call record keeps digits,
// brackets and hyphens, and the dial number keeps it as it came; a blank name becomes empty.
TEST_F(CallerIdTest, NumberCleanedForTheCallRecord)
{
    Fsk5(Fsk(Param(2, "(02) 555-1234") + Param(7, " ")));
    EXPECT_EQ(g_env.m_call.strNumber.get(), "(02)555-1234");
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "(02) 555-1234");
    EXPECT_EQ(g_env.m_call.strName.get(), "");
}

// WHEN a name comes in the telephone's Korean code page THEN it is shown as Korean text.
TEST_F(CallerIdTest, KoreanNameDecoded)
{
    Fsk5(Fsk(Param(2, "0212345678") + Param(7, "\xC8\xAB\xB1\xE6\xB5\xBF")));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].name, QString::fromUtf8("홍길동"));
}

// WHEN a caller ID of type 2 arrives during a call THEN the display changes, the call record not.
TEST_F(CallerIdTest, CallWaitingCallerIdLeavesCallRecord)
{
    g_env.m_call.strNumber = QStringLiteral("0101234567");
    g_env.m_call.lCustomerID = 7;
    Fsk5(Fsk(Param(2, "0299998888"), '2'));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].number, "0299998888");
    EXPECT_EQ(g_env.m_call.strNumber.get(), "0101234567");
    EXPECT_EQ(g_env.m_call.lCustomerID.load(), 7);
}

// WHEN the rest of a message never comes THEN the fragment is dropped after its time-out and the
// next call's caller ID is decoded on its own.
TEST_F(CallerIdTest, StaleFragmentDroppedAfterTimeout)
{
    vl::ManualClock clock;
    vl::ScopedClock scoped(clock);
    const QByteArray lost = Fsk(Param(2, "0100000000"));
    Fsk5(lost.left(7));
    clock.advance(cid::kFragmentTimeoutMs + 1);
    Fsk5(Fsk(Param(2, "0212345678")));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].number, "0212345678");
    EXPECT_TRUE(todaysLog().contains("incomplete caller ID dropped"));
}

// WHEN a Brazilian touch-tone caller ID comes before the first ring THEN it is shown and
// survives that ring's reset of the call.
TEST_F(CallerIdTest, BrazilianTouchToneCallerIdSurvivesFirstRing)
{
    theApp.m_nLanguage = 22;
    Deliver(CB_CALLERID_REPORT, Q(phonesim::EncodeDtmfReport("1133224455")));
    ASSERT_EQ(shown().size(), 2u) << "cleared first, then shown";
    EXPECT_EQ(shown()[1].number, "1133224455");
    Command("R");
    EXPECT_EQ(g_env.m_line.nRingCount.load(), 1);
    EXPECT_EQ(report.m_strNumber.get(), "1133224455");
    EXPECT_EQ(g_env.m_call.strNumber.get(), "1133224455");
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "1133224455");
    Command("r");
    // The next call starts clean.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_env.m_line.nRingCount = 0;
    Command("R");
    EXPECT_EQ(report.m_strNumber.get(), "");
}

// WHEN records are too short for what they must hold THEN they are logged and dropped whole.
TEST_F(CallerIdTest, TruncatedRecordsDropped)
{
    report.m_bFirstQuery = 0;
    g_env.m_line.m_chStatusP = 'p';
    Deliver(CB_QUERY_REPORT, QByteArray("Prbsmh"));
    EXPECT_EQ(g_env.m_line.m_chStatusP.load(), 'p');
    EXPECT_TRUE(todaysLog().contains("query report dropped"));
    const BYTE shortRecord[3] = {CB_COMMAND_REPORT, 5, 'P'};
    usb.HandleReport(shortRecord, sizeof shortRecord);
    EXPECT_EQ(g_env.m_line.m_chStatusP.load(), 'p');
    EXPECT_TRUE(todaysLog().contains("report dropped"));
}

// WHEN caller text holds line breaks THEN the log line shows them escaped and starts no new line.
TEST_F(CallerIdTest, CallerTextEscapedInLog)
{
    Deliver(CB_CALLERID_FSK_REPORT, QByteArray("T1#\x81 X\r\nFORGED LINE"));
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains("FORGED LINE"));
    for (const QString& line : log.split('\n'))
        EXPECT_FALSE(line.startsWith("FORGED"));
}
