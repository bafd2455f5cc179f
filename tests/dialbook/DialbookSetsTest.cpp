#include "DialbookFixture.h"
#include "dialbook/DialbookSets.h"

namespace {

const QDateTime kStart(QDate(2026, 3, 14), QTime(9, 26, 53));

}   // namespace

class DialbookSetsTest : public DialbookTest {
protected:
    // A customer with every field set; its key.
    LONG addCustomer(const QString& name)
    {
        exec("INSERT INTO Customer (Name, JuminID, Phone, Fax, Mobile, Address, HomePhone, Email, Notes, GreetingFile,"
             " BellFile, CallReject) VALUES (?, '', '02-555-0101', '02-555-0102', '010-5555-0103', '서울 중구',"
             " '02-555-0104', 'kim@example.com', '단골', 'greet.wav', 'bell.wav', 1)",
             {name});
        return rows("SELECT max(CustomerID) FROM Customer").value(0).value(0).toInt();
    }
};

// WHEN incoming calls of a known and an unknown caller are read for a period, newest first
// THEN every column arrives in its member, the dates to the second, the customer's fields only
// for the known caller, and a call outside the period stays out.
TEST_F(DialbookSetsTest, IncomingCallsWithTheirCustomerOverAPeriod)
{
    const LONG kim = addCustomer("김철수");
    const QString insert = "INSERT INTO CallerLog (StartDateTime, EndDateTime, Duration, CustomerID, CallerID, "
                           "CallerName, CallKind, CallMoney, CallFlag) VALUES (?, ?, ?, ?, ?, ?, '0', 0, ?)";
    exec(insert, {kStart, kStart.addSecs(75), 75, kim, "025550101", "KIM CS", 0});
    exec(insert, {kStart.addSecs(3600), kStart.addSecs(3610), 10, 0, "0315550199", "", 3});
    exec(insert, {kStart.addDays(1), kStart.addDays(1).addSecs(5), 5, 0, "0001", "", 1});

    CCallerLogSet set;
    set.m_strFilter = "StartDateTime >= ? AND EndDateTime <= ?";
    set.m_strSort = "StartDateTime DESC";
    set.m_params = {QDateTime(kStart.date(), QTime(0, 0)), QDateTime(kStart.date().addDays(1), QTime(0, 0))};
    ASSERT_TRUE(set.Open()) << set.GetLastError().toStdString();
    ASSERT_EQ(set.GetRecordCount(), 2);

    // The unknown caller's call, the later one, comes first.
    EXPECT_EQ(set.m_StartDateTime, kStart.addSecs(3600));
    EXPECT_EQ(set.m_EndDateTime, kStart.addSecs(3610));
    EXPECT_EQ(set.m_CustomerID, 0);
    EXPECT_EQ(set.m_CallerID, "0315550199");
    EXPECT_EQ(set.m_CallFlag, 3);
    EXPECT_EQ(set.m_Name, "");
    EXPECT_EQ(set.m_CallReject, FALSE);

    set.MoveNext();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_StartDateTime, kStart);
    EXPECT_EQ(set.m_EndDateTime, kStart.addSecs(75));
    EXPECT_EQ(set.m_Duration, 75);
    EXPECT_EQ(set.m_CustomerID, kim);
    EXPECT_EQ(set.m_CallerID, "025550101");
    EXPECT_EQ(set.m_CallerName, "KIM CS");
    EXPECT_EQ(set.m_CallKind, "0");
    EXPECT_EQ(set.m_CallMoney, 0);
    EXPECT_EQ(set.m_CallFlag, 0);
    EXPECT_EQ(set.m_Name, "김철수");
    EXPECT_EQ(set.m_Phone, "02-555-0101");
    EXPECT_EQ(set.m_Mobile, "010-5555-0103");
    EXPECT_EQ(set.m_HomePhone, "02-555-0104");
    EXPECT_EQ(set.m_Fax, "02-555-0102");
    EXPECT_EQ(set.m_Email, "kim@example.com");
    EXPECT_EQ(set.m_Address, "서울 중구");
    EXPECT_EQ(set.m_GreetingFile, "greet.wav");
    EXPECT_EQ(set.m_BellFile, "bell.wav");
    EXPECT_EQ(set.m_CallReject, TRUE);
    EXPECT_EQ(set.m_Notes, "단골");
    set.MoveNext();
    EXPECT_TRUE(set.IsEOF());
}

// WHEN outgoing calls are read THEN each row carries its key, the reason it was dialled, the
// dialled customer's fields (the greeting through the column bound as GreetingFIle) and its dates;
// a requery with another period reads the rows anew.
TEST_F(DialbookSetsTest, OutgoingCallsWithTheirKeysAndCustomer)
{
    const LONG lee = addCustomer("이영희");
    const QString insert = "INSERT INTO Dialbook (CustomerID, DialedNo, StartDateTime, EndDateTime, Duration, CallKind,"
                           " CallMoney, CallUser) VALUES (?, ?, ?, ?, ?, '', 0, ?)";
    exec(insert, {lee, "0105550103", kStart, kStart.addSecs(42), 42, "ALARM"});
    exec(insert, {0, "114", kStart.addDays(-1), kStart.addDays(-1).addSecs(3), 3, "USER"});
    const QList<QVariantList> keys = rows("SELECT DialbookgingID FROM Dialbook ORDER BY StartDateTime DESC");
    ASSERT_EQ(keys.size(), 2);

    CLogDataSet set;
    set.m_strFilter = "StartDateTime >= ? AND EndDateTime <= ?";
    set.m_strSort = "StartDateTime DESC";
    set.m_params = {kStart.addSecs(-1), kStart.addSecs(42)};
    ASSERT_TRUE(set.Open()) << set.GetLastError().toStdString();
    ASSERT_EQ(set.GetRecordCount(), 1);
    EXPECT_EQ(set.m_DialbookgingID, keys[0][0].toInt());
    EXPECT_EQ(set.m_CustomerID, lee);
    EXPECT_EQ(set.m_DialedNo, "0105550103");
    EXPECT_EQ(set.m_StartDateTime, kStart);
    EXPECT_EQ(set.m_EndDateTime, kStart.addSecs(42));
    EXPECT_EQ(set.m_Duration, 42);
    EXPECT_EQ(set.m_CallKind, "");
    EXPECT_EQ(set.m_CallMoney, 0);
    EXPECT_EQ(set.m_CallUser, "ALARM");
    EXPECT_EQ(set.m_Name, "이영희");
    EXPECT_EQ(set.m_Phone, "02-555-0101");
    EXPECT_EQ(set.m_Mobile, "010-5555-0103");
    EXPECT_EQ(set.m_HomePhone, "02-555-0104");
    EXPECT_EQ(set.m_Fax, "02-555-0102");
    EXPECT_EQ(set.m_Address, "서울 중구");
    EXPECT_EQ(set.m_Email, "kim@example.com");
    EXPECT_EQ(set.m_GreetingFIle, "greet.wav");
    EXPECT_EQ(set.m_BellFile, "bell.wav");
    EXPECT_EQ(set.m_CallReject, TRUE);
    EXPECT_EQ(set.m_Notes, "단골");

    set.m_params = {kStart.addDays(-2), kStart.addDays(1)};
    ASSERT_TRUE(set.Requery()) << set.GetLastError().toStdString();
    ASSERT_EQ(set.GetRecordCount(), 2);
    set.MoveLast();
    EXPECT_EQ(set.m_DialbookgingID, keys[1][0].toInt());
    EXPECT_EQ(set.m_CallUser, "USER");
    EXPECT_EQ(set.m_StartDateTime, kStart.addDays(-1));
    EXPECT_EQ(set.m_Name, "");
}

// WHEN the data source reaches no database THEN neither set opens.
TEST_F(DialbookSetsTest, NoDataSourceNoSet)
{
    ASSERT_NO_FATAL_FAILURE(loseDatabase());
    CCallerLogSet incoming;
    CLogDataSet outgoing;
    EXPECT_FALSE(incoming.Open());
    EXPECT_FALSE(outgoing.Open());
}
