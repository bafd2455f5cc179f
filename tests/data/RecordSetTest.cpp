#include "DataFixture.h"
#include "data/CallInfoSet.h"
#include "data/GroupSet.h"
#include "data/MessageSets.h"

#include <QSemaphore>
#include <QSqlDatabase>
#include <QThread>
#include <memory>
#include <thread>

// The record-set base over a real table: moves, filter and sort with bound values, edits and
// deletes through the key, nulls, requery, and a snapshot that does not see later writes.
TEST_F(DataTest, RecordSetMovesEditsAndDeletes)
{
    CMruSet mru;
    ASSERT_TRUE(mru.Open());
    EXPECT_TRUE(mru.IsEOF());
    EXPECT_TRUE(mru.IsBOF());
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(mru.AddNew());
        mru.m_MruDialNo = QStringLiteral("0%1").arg(i);
        mru.m_Flag = i % 2 + 1;
        mru.m_Param = QString::number(i);
        ASSERT_TRUE(mru.Update()) << mru.GetLastError().toStdString();
        EXPECT_EQ(mru.GetLastInsertId().toInt(), i);
    }
    EXPECT_EQ(mru.GetRecordCount(), 4);   // a dynaset shows its own additions

    mru.m_strFilter = "Flag = ? AND MruDialNo <> ?";
    mru.m_params = {2, "x"};
    mru.m_strSort = "Param DESC, MruID DESC";
    ASSERT_TRUE(mru.Requery());
    ASSERT_EQ(mru.GetRecordCount(), 2);
    EXPECT_EQ(mru.m_MruDialNo, "03");
    mru.MoveNext();
    EXPECT_EQ(mru.m_MruDialNo, "01");
    mru.MoveNext();
    EXPECT_TRUE(mru.IsEOF());
    mru.MovePrev();
    EXPECT_EQ(mru.m_MruDialNo, "01");
    mru.MovePrev();
    mru.MovePrev();
    EXPECT_TRUE(mru.IsBOF());

    mru.MoveLast();
    ASSERT_TRUE(mru.Edit());
    mru.m_Content = QStringLiteral("내선 'a'");
    mru.SetFieldNull(&mru.m_Param);
    ASSERT_TRUE(mru.Update());
    mru.MoveFirst();
    ASSERT_TRUE(mru.Delete());
    EXPECT_TRUE(mru.IsDeleted());
    mru.MoveNext();
    EXPECT_EQ(mru.m_MruDialNo, "01");
    EXPECT_EQ(mru.GetRecordCount(), 1);

    const auto r = rows("SELECT MruID, Content, Param FROM MRUInfo ORDER BY MruID");
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0][1].toString(), QStringLiteral("내선 'a'"));
    EXPECT_TRUE(r[0][2].isNull());
    EXPECT_EQ(r[1][0].toInt(), 2);

    // An edit changes only the columns that changed: another writer's change survives.
    ASSERT_TRUE(mru.Edit());
    exec("UPDATE MRUInfo SET Param = 'other' WHERE MruID = 1");
    mru.m_CustomerID = 7;
    ASSERT_TRUE(mru.Update());
    EXPECT_EQ(rows("SELECT Param, CustomerID FROM MRUInfo WHERE MruID = 1")[0][0].toString(), "other");

    CQryAllInfoSet snapshot;
    ASSERT_TRUE(snapshot.Open());
    EXPECT_TRUE(snapshot.IsEOF());
}

// The reserved name Group, Access brackets, and a key that is the pair of a membership.
TEST_F(DataTest, GroupsAndMemberships)
{
    CGroupSet groups;
    ASSERT_TRUE(groups.Open(std::nullopt, "[Group]"));
    groups.AddNew();
    groups.m_Name = QStringLiteral("거래처");
    ASSERT_TRUE(groups.Update()) << groups.GetLastError().toStdString();
    const LONG gid = groups.GetLastInsertId().toInt();
    EXPECT_TRUE(groups.FindById(gid));
    EXPECT_FALSE(groups.FindById(gid + 1));

    CCustomerGroupSet members;
    ASSERT_TRUE(members.Open());
    for (LONG c : {1, 1}) {
        members.AddNew();
        members.m_GroupID = gid;
        members.m_CustomerID = c;
        ASSERT_TRUE(members.Update());
    }
    EXPECT_TRUE(members.FindByGroupOrCustomer(TRUE, gid));
    EXPECT_FALSE(members.FindByGroupOrCustomer(FALSE, 2));
    ASSERT_TRUE(members.FindByGroupOrCustomer(FALSE, 1));

    CAddrListSet list;
    EXPECT_TRUE(list.FilterByGroup(QStringLiteral("거래처")));
    EXPECT_EQ(list.m_GName, QStringLiteral("거래처"));
    EXPECT_EQ(list.m_CustomerID, 1);
    EXPECT_FALSE(list.FilterByGroup(QStringLiteral("없음")));
}

// A filter joins a statement that has its own ORDER BY: the queue lists replies first.
TEST_F(DataTest, FilterOnStatementWithOrder)
{
    exec("INSERT INTO VStampMail (fReplyID, fsendflag) VALUES (0, 2), (5, 2), (0, 0), (9, 2)");
    CStampMailSet queue;
    queue.m_strFilter = "fsendflag > 0";
    ASSERT_TRUE(queue.Open()) << queue.GetSQL().toStdString() << queue.GetLastError().toStdString();
    QList<int> ids;
    for (; !queue.IsEOF(); queue.MoveNext())
        ids << queue.m_ID;
    EXPECT_EQ(ids, (QList<int>{4, 2, 1}));
}

// Running the installation again keeps the data and the one data source.
TEST_F(DataTest, InstallationRunsAgainSafely)
{
    EXPECT_EQ(rows("SELECT CustomerID, Name, JuminID FROM Customer")[0],
              (QVariantList{1, "[Noname]", QString(13, ' ')}));
    EXPECT_EQ(rows("SELECT ID, dwWaveSequence FROM SystemInfo"), (QList<QVariantList>{{1, 1}}));
    exec("INSERT INTO Customer (Name) VALUES ('kept')");
    QProcess install;
    install.start("bash", {QStringLiteral(VELMORA_SOURCE_DIR "/scripts/install-db.sh"), home->home()});
    ASSERT_TRUE(install.waitForFinished(30000));
    EXPECT_EQ(install.exitCode(), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Customer")[0][0].toInt(), 2);
    EXPECT_EQ(QString::fromUtf8(velmora::test::readFile(odbcIni)).count("[VelmoraID]"), 1);
}

// WHEN several Databases and record sets of one thread open the data source THEN they share one
// connection (a temporary table, which lives in its connection, is seen by all of them), another
// thread has its own, and a transaction nests in another user's: its rollback takes back only
// its own rows.
TEST_F(DataTest, OneConnectionPerThreadAndNestedTransactions)
{
    if (datatest::OnPostgres())
        GTEST_SKIP() << "the temporary table is named as SQLite names it";
    vl::db::Database a;
    ASSERT_TRUE(a.Open(GetDefaultConnect())) << a.LastError().toStdString();
    ASSERT_TRUE(a.Execute("CREATE TEMP TABLE Mine (v INTEGER)"));
    CMruSet mru;
    ASSERT_TRUE(mru.ExecuteSQL("INSERT INTO temp.Mine (v) VALUES (1)")) << mru.GetLastError().toStdString();
    {
        vl::db::Database b;
        ASSERT_TRUE(b.Open(GetDefaultConnect()));
        QVariant n;
        ASSERT_TRUE(b.QueryValue("SELECT COUNT(*) FROM temp.Mine", {}, &n));
        EXPECT_EQ(n.toInt(), 1);
    }
    bool otherSees = true;
    std::thread([&] {
        vl::db::Database c;
        QVariant n;
        otherSees = c.Open(GetDefaultConnect()) && c.QueryValue("SELECT COUNT(*) FROM temp.Mine", {}, &n);
    }).join();
    EXPECT_FALSE(otherSees);

    ASSERT_TRUE(a.BeginTrans());
    ASSERT_TRUE(a.Execute("INSERT INTO MRUInfo (MruDialNo) VALUES ('outer')"));
    {
        vl::db::Database b;
        ASSERT_TRUE(b.Open(GetDefaultConnect()));
        ASSERT_TRUE(b.BeginTrans()) << b.LastError().toStdString();
        ASSERT_TRUE(b.Execute("INSERT INTO MRUInfo (MruDialNo) VALUES ('inner')"));
        ASSERT_TRUE(b.Rollback()) << b.LastError().toStdString();
        ASSERT_TRUE(b.BeginTrans());
        ASSERT_TRUE(b.Execute("INSERT INTO MRUInfo (MruDialNo) VALUES ('left open')"));
    }   // closing with a level open takes it back
    ASSERT_TRUE(a.CommitTrans()) << a.LastError().toStdString();
    const auto r = rows("SELECT MruDialNo FROM MRUInfo");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][0].toString(), "outer");
}

// WHEN a thread that kept a connection ends THEN the connection is closed by the time wait()
// returns: the thread's own clean-up afterwards would race its owner ending the program.
TEST_F(DataTest, ThreadsKeptConnectionClosesBeforeWaitReturns)
{
    // Holds the ended thread back after wait() has returned, before its own clean-up runs.
    struct Gate {
        QSemaphore* open = nullptr;
        ~Gate()
        {
            if (open)
                open->acquire();
        }
    };
    static thread_local Gate gate;
    static QSemaphore open;   // outlives the thread's last use of it
    QStringList opened;
    bool ok = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        const QStringList before = QSqlDatabase::connectionNames();
        {
            vl::db::Database db;
            ok = db.Open(GetDefaultConnect()) && db.Execute("SELECT 1");
        }   // let go, so the thread keeps it
        for (const QString& name : QSqlDatabase::connectionNames())
            if (!before.contains(name))
                opened << name;
        gate.open = &open;   // made after the pool, so it goes first
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(30000));
    const QStringList left = QSqlDatabase::connectionNames();
    open.release();
    ASSERT_TRUE(ok);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(left.contains(opened[0]));
}
