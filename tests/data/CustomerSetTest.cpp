#include "DataFixture.h"
#include "core/ProgramHome.h"
#include "data/CallHistory.h"
#include "data/CallInfoSet.h"
#include "data/CustomerSet.h"
#include "data/DeferredWrites.h"
#include "data/GroupSet.h"

#include "platform/profile/Profile.h"
#include "platform/secret/Secret.h"

#include <QProcess>
#include <thread>

// WHEN a customer, a call recording and a call-log row are written through our record sets
// THEN unixODBC's own client, on the same data source, lists them with Korean text and quotes.
TEST_F(DataTest, IsqlReadsWhatTheRecordSetsWrote)
{
    CCustomerSet customers;
    const LONG id = customers.AddCustomer(QStringLiteral("김철수 'O\"Neil'"), "", "031-555-0100");
    ASSERT_GT(id, 1);

    CCallInfoSet calls;
    ASSERT_TRUE(calls.Open(vl::db::OpenType::Dynaset, "SELECT * FROM CallInfo WHERE CallInfoID = 0"));
    ASSERT_TRUE(calls.AddNew());
    calls.m_CustomerID = id;
    calls.m_Contents = QStringLiteral("견적 문의 'urgent'");
    calls.m_WaveFile = home->path("Wave/00000001.wav");
    calls.m_StartDate = "20261217";
    ASSERT_TRUE(calls.Update()) << calls.GetLastError().toStdString();

    g_env.m_call.lCustomerID = id;
    g_env.m_call.strNumber = QStringLiteral("031-555-0100");
    g_env.m_call.strName = QStringLiteral("김철수 'O\"Neil'");
    g_env.m_call.tmStart = QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9));
    g_env.m_call.tmEnd = QDateTime(QDate(2026, 12, 17), QTime(14, 6, 0));
    WriteCallHistory(TRUE);
    ASSERT_TRUE(FlushDeferredWrites(30000));   // the history row is written by the deferred writer

    QProcess isql;
    isql.start("isql", {"VelmoraID", "Admin", "KZWP", "-b", "-d|", "-c"});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("SELECT Name, Phone FROM Customer WHERE CustomerID > 1\n"
               "SELECT Contents, StartDate FROM CallInfo\n"
               "SELECT CallerName, CallerID, Duration FROM CallerLog\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(30000));
    const QString out = QString::fromUtf8(isql.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("김철수 'O\"Neil'|031-555-0100"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("견적 문의 'urgent'|20261217"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("김철수 'O\"Neil'|031-555-0100|51"))) << out.toStdString();
}

// WHEN texts that look like SQL are written and searched THEN they are stored and found as
// plain text and every table is still there.
TEST_F(DataTest, BoundTextsStayText)
{
    const QString evil = QStringLiteral("'; DROP TABLE Customer; --");
    CCustomerSet set;
    const LONG id = set.AddCustomer(evil, evil, evil + "0101");
    ASSERT_GT(id, 1);
    EXPECT_EQ(set.FindIdByNumber(evil + "0101", evil, evil), id);
    EXPECT_EQ(set.LookupNameByNumber("0101"), evil);
    ASSERT_TRUE(set.FindById(id));
    EXPECT_EQ(set.m_Name, evil);
    EXPECT_EQ(set.m_JuminID, evil);

    CAddrListSet list;
    EXPECT_FALSE(list.FilterByGroup(evil));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Customer").value(0).value(0).toInt(), 2);
}

// The caller's name on the ring path: digits compared, first customer in key order, 49
// characters, and a number without digits finds nobody.
TEST_F(DataTest, LookupNameByNumber)
{
    CCustomerSet set;
    const QString sixty = QString(60, QChar(0xAC00));
    set.AddCustomer("separators", "", "");   // 2: every number empty
    exec("UPDATE Customer SET Phone = '---', Mobile = '', HomePhone = '()' WHERE CustomerID = 2");
    const LONG first = set.AddCustomer("first", "", "");
    exec("UPDATE Customer SET Mobile = '(02)1234567' WHERE CustomerID = ?", {first});
    set.AddCustomer("second", "", "02 123 4567");   // same digits, later key
    set.AddCustomer(sixty, "", "010-9999-0000");
    const LONG home = set.AddCustomer("home", "", "");
    exec("UPDATE Customer SET HomePhone = '+82 (51) 777-8888 ext' WHERE CustomerID = ?", {home});

    const struct {
        const char* number;
        QString name;
    } cases[] = {
        {"02-123-4567", "first"},
        {"(02) 123-4567", "first"},
        {"010 9999 0000", sixty.left(49)},
        {"8251777-8888", "home"},
        {"---", ""},
        {"", ""},
        {"02-123-456", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set.LookupNameByNumber(c.number), c.name) << c.number;

    // Another writer (the viewer, the address book) changes and deletes customers: the index
    // follows.
    exec("UPDATE Customer SET Mobile = '' WHERE CustomerID = ?", {first});
    EXPECT_EQ(set.LookupNameByNumber("02-123-4567"), "second");
    exec("DELETE FROM Customer WHERE Name = 'second'");
    EXPECT_EQ(set.LookupNameByNumber("02-123-4567"), "");
    exec("INSERT INTO Customer (Name, Phone) VALUES ('viewer', '02.123.4567')");
    EXPECT_EQ(set.LookupNameByNumber("021234567"), "viewer");
}

TEST_F(DataTest, AddRenameAndFindCustomers)
{
    CCustomerSet set;
    const LONG id = set.AddCustomer("", "", "02-1");
    ASSERT_GT(id, 1);
    EXPECT_EQ(set.m_CustomerID, id);   // positioned on the new row
    ASSERT_TRUE(set.FindById(id));
    EXPECT_EQ(set.m_Name, "[Noname]");
    EXPECT_EQ(set.m_JuminID, QString(13, ' '));
    EXPECT_EQ(set.m_Fax, "");
    EXPECT_TRUE(set.IsFieldNull(&set.m_GreetingFile));
    EXPECT_FALSE(set.FindById(999));

    EXPECT_EQ(set.RenameCustomer(1, "x"), 1);
    EXPECT_EQ(set.RenameCustomer(999, "x"), 1);
    EXPECT_EQ(set.RenameCustomer(id, "새 이름"), id);
    ASSERT_TRUE(set.FindById(1));
    EXPECT_EQ(set.m_Name, "[Noname]");
    ASSERT_TRUE(set.FindById(id));
    EXPECT_EQ(set.m_Name, "새 이름");

    // Exact comparison per column; a number without digits takes no part, so the many
    // customers with an empty Mobile are not found through it.
    const LONG mobile = set.AddCustomer("m", "", "");
    exec("UPDATE Customer SET Mobile = '010-1' WHERE CustomerID = ?", {mobile});
    EXPECT_EQ(set.FindIdByNumber("02-1", "", ""), id);
    EXPECT_EQ(set.FindIdByNumber("", "010-1", ""), mobile);
    EXPECT_EQ(set.FindIdByNumber("nothing", "010-1", "-"), mobile);
    EXPECT_EQ(set.FindIdByNumber("", "", ""), 0);
    EXPECT_EQ(set.FindIdByNumber("021", "", ""), 0);
    set.RequeryAll();
    EXPECT_EQ(set.GetRecordCount(), 3);
}

// WHEN two connections add customers at the same time THEN each gets the key of its own row.
TEST_F(DataTest, ConcurrentAddCustomerGetsOwnKeys)
{
    constexpr int kEach = 25;
    std::vector<LONG> keys[2];
    auto add = [&](int who) {
        CCustomerSet set;
        for (int i = 0; i < kEach; ++i)
            keys[who].push_back(set.AddCustomer(QStringLiteral("t%1-%2").arg(who).arg(i), "", ""));
    };
    std::thread a(add, 0), b(add, 1);
    a.join();
    b.join();

    std::set<LONG> all;
    CCustomerSet check;
    for (int who = 0; who < 2; ++who)
        for (int i = 0; i < kEach; ++i) {
            const LONG key = keys[who][size_t(i)];
            ASSERT_GT(key, 1);
            all.insert(key);
            ASSERT_TRUE(check.FindById(key));
            EXPECT_EQ(check.m_Name, QStringLiteral("t%1-%2").arg(who).arg(i));
        }
    EXPECT_EQ(all.size(), size_t(2 * kEach));
}

// The log-in is the installation's setting: defaults, a clear value, a protected password.
TEST_F(DataTest, ConnectionLogInFromInstallation)
{
    vl::db::ConnectInfo info = GetDefaultConnect();
    EXPECT_EQ(info.dsn, "VelmoraID");
    EXPECT_EQ(info.uid, "Admin");
    EXPECT_EQ(info.pwd, "KZWP");
    const QString ini = velmora::IniPath();
    vl::WritePrivateProfileString("Install", "Database UID", "office", ini);
    vl::WritePrivateProfileString("Install", "Database PWD", vl::secret::Protect("s3cret"), ini);
    info = GetDefaultConnect();
    EXPECT_EQ(info.uid, "office");
    EXPECT_EQ(info.pwd, "s3cret");
    vl::WritePrivateProfileString("Install", "Database PWD", "plain", ini);
    EXPECT_EQ(GetDefaultConnect().pwd, "plain");
}
