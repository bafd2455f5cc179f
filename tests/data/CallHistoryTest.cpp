#include "DataFixture.h"
#include "data/CallHistory.h"
#include "data/CustomerSet.h"

#include <QFile>

namespace {
const QDateTime kStart(QDate(2026, 12, 17), QTime(14, 5, 9));

// Leaves the line fields alone, so callers set the dial reason or line state themselves before
// writing.
void setCall(LONG customer, const QString& number, int seconds)
{
    g_env.m_call.lCustomerID = customer;
    g_env.m_call.strNumber = number;
    g_env.m_call.strName = QStringLiteral("이름");
    // The extra 250 ms must vanish on storing. For a 42 s case the real gap is 41.75 s, yet a
    // Duration of 42 is expected, so whole seconds are compared.
    g_env.m_call.tmStart = kStart.addMSecs(250);
    g_env.m_call.tmEnd = kStart.addSecs(seconds);
    g_env.m_call.nCallFlag = 1;
}

void expectCleared()
{
    EXPECT_EQ(g_env.m_call.lCustomerID, 0);
    EXPECT_EQ(g_env.m_call.bLogIncoming, 0);
    EXPECT_EQ(g_env.m_line.bAnswered, 0);
    EXPECT_TRUE(g_env.m_call.strNumber.get().isEmpty());
    EXPECT_TRUE(g_env.m_call.strName.get().isEmpty());
    EXPECT_EQ(g_env.m_call.nCallFlag, 1);
}
}   // namespace

// Outgoing calls: who placed them, as read back by the viewer's query with real dates.
TEST_F(DataTest, OutgoingCallsGoToDialbook)
{
    CCustomerSet customers;
    const LONG id = customers.AddCustomer("고객", "", "02-1");
    const struct {
        int reason;
        const char* user;
        int seconds;
    } cases[] = {{1130, "ALARM", 42}, {1149, "ARS", 5}, {1157, "VOICEMAIL", 0}, {1158, "NOTIFY", 1}, {0, "USER", 3600}};
    for (const auto& c : cases) {
        setCall(id, "02-1", c.seconds);
        g_env.m_line.nDialReason = c.reason;
        WriteCallHistory(FALSE);
        expectCleared();
    }
    // Ordering by the key returns rows as they were written, so r[i] belongs to cases[i].
    const auto r = rows("SELECT CallUser, Duration, CallMoney, CallKind, DialedNo, StartDateTime, EndDateTime, Name "
                        "FROM QryDialbook ORDER BY DialbookgingID");
    ASSERT_EQ(r.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r[i][0].toString(), cases[i].user);
        EXPECT_EQ(r[i][1].toInt(), cases[i].seconds);
        EXPECT_EQ(r[i][2].toInt(), 0);
        EXPECT_TRUE(r[i][3].isNull());
        EXPECT_EQ(r[i][4].toString(), "02-1");
        EXPECT_EQ(r[i][5].metaType().id(), QMetaType::QDateTime);
        EXPECT_EQ(r[i][5].toDateTime(), kStart);   // to the second
        EXPECT_EQ(r[i][6].toDateTime(), kStart.addSecs(cases[i].seconds));
        // The name comes from the customer record, not from the call, whose own name is different.
        EXPECT_EQ(r[i][7].toString(), "고객");
    }
    // Date ranges bound as dates select by time.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM QryDialbook WHERE EndDateTime > ?", {kStart.addSecs(10)})[0][0].toInt(), 2);
}

// Incoming calls: the call flag as settled from the line, read back through QryCallerIDInfo.
TEST_F(DataTest, IncomingCallsGoToCallerLog)
{
    const struct {
        char statusP;
        int lineState;
        int answered;
        int flag;
    } cases[] = {
        {'p', 1149, 1, 3},   // the answering machine had the line
        {'P', 1149, 1, 0},   // talked
        {'p', 1100, 1, 0},
        {'p', 1100, 0, 1},   // rang, never answered
    };
    for (int i = 0; i < 4; ++i) {
        const auto& c = cases[i];
        setCall(0, QStringLiteral("010123%1").arg(i), 7);
        g_env.m_line.m_chStatusP = c.statusP;
        g_env.m_line.nLineState = c.lineState;
        g_env.m_line.bAnswered = c.answered;
        WriteCallHistory(TRUE);
        expectCleared();
    }
    const auto r = rows("SELECT CallFlag, Duration, CallKind, CallMoney, CallerID, CallerName, StartDateTime, Name "
                        "FROM QryCallerIDInfo ORDER BY CallerID");
    ASSERT_EQ(r.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i][0].toInt(), cases[i].flag) << i;
        EXPECT_EQ(r[i][1].toInt(), 7);
        EXPECT_EQ(r[i][2].toString(), "0");
        EXPECT_EQ(r[i][3].toInt(), 0);
        EXPECT_EQ(r[i][4].toString(), QStringLiteral("010123%1").arg(i));
        EXPECT_EQ(r[i][5].toString(), "이름");
        EXPECT_EQ(r[i][6].toDateTime(), kStart);
        EXPECT_TRUE(r[i][7].isNull());   // no customer: the customer's columns are empty
    }
}

// WHEN the database is gone at the end of a call THEN the call record is still cleared, the
// refusal is logged once however often the row is tried, and the row is written once the
// database is back.
TEST_F(DataTest, CallHistoryKeptUntilTheDatabaseAnswers)
{
    datatest::RemoveDatabase(home->home());
    setCall(3, "02-1", 1);
    WriteCallHistory(TRUE);
    expectCleared();
    EXPECT_FALSE(FlushDeferredWrites(3500)) << "kept, not dropped";
    EXPECT_EQ(todaysLog().count("WriteCallHistory: "), 1) << todaysLog().toStdString();

    ASSERT_NO_FATAL_FAILURE(datatest::InstallDatabase(home->home()));
    EXPECT_TRUE(FlushDeferredWrites(30000));
    const auto r = rows("SELECT CallerID, CustomerID, Duration FROM CallerLog");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][0].toString(), "02-1");
    EXPECT_EQ(r[0][1].toInt(), 3);
    EXPECT_TRUE(todaysLog().contains("WriteCallHistory: written after")) << todaysLog().toStdString();
}
