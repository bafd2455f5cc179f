#pragma once
// A database as the first release installed it (no call key, no day summaries), with rows in every
// table, for the tests of the upgrade.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace datatest {

// Runs sqlite3 on `db` with `sql` on its input; its output, or a failure of the test.
inline QString Sqlite(const QString& db, const QString& sql, const QStringList& options = {"-bail"})
{
    QProcess p;
    p.start("sqlite3", options + QStringList{db});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << sql.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Rows in every table, with the shapes an office's years leave: keys with gaps, a sequence past the
// last key, calls across midnight, null and Korean values, a customer's telephone with hyphens.
constexpr const char* kOldRows = R"SQL(
INSERT INTO Customer (CustomerID, Name, JuminID, Phone, Fax, Mobile, Address, HomePhone, Email, Notes, CallReject)
  VALUES (1, '[Noname]', '             ', '', '', '', '', '', '', '', 0);
INSERT INTO Customer (Name, JuminID, Phone, Mobile, Address, Notes, GreetingFile, CallReject)
  VALUES ('김철수', '8001011234567', '02-123-4567', '010-9876-5432', '서울시 강남구', 'VIP, "quoted"', 'g.wav', 1);
INSERT INTO Customer (Name, Phone) VALUES ('Lee', '(031)555-1212');
INSERT INTO Customer (Name, Phone) VALUES ('gone', '1');
DELETE FROM Customer WHERE Name = 'gone';
INSERT INTO "Group" (Name, Notes, CallReject) VALUES ('거래처', NULL, 0);
INSERT INTO GroupInfo (GroupID, CustomerID) VALUES (1, 2);
INSERT INTO CallInfo (CustomerID, Contents, WaveFile, StartDate, StartTime, EndDate, EndTime, Priority, Duration,
                      fCompressed, WaveFileSize, CallTypeName)
  VALUES (2, '견적 문의', '/rec/2026_01_02/00000001.wav', '20260102', '100000', '20260102', '100130', 2, 90, 1, 12345, 'IN');
INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, NotifiedTel, NotifiedEmail)
  VALUES (1, '20260103', '083000', 12, '/vm/00000002.wav', 999, 0, 3);
INSERT INTO VoiceMail (CallInfoID, CustomerID, StartDate, Duration) VALUES (7, 3, '20260104', 30);
INSERT INTO VStampMail (fReplyID, fto, ftitle, fsendtime, fsendflag, fsendkind, CustomerID, fresult, fIsReply)
  VALUES (0, 'a@b.c', '제목', '2026-01-05 09:00:00', 2, 0, 2, 0, 0);
INSERT INTO MRUInfo (MruDialNo, CustomerID, Flag, Content, Param) VALUES ('0212345678', 2, 1, NULL, '9');
INSERT INTO SystemInfo (ID, dwWaveSequence, dwGroupID) VALUES (1, 42, 0);
INSERT INTO CallerLog VALUES ('2026-01-02 09:00:00.000', '2026-01-02 09:00:30.000', 30, 0, '0101111', 'first', 0, 0, 1);
INSERT INTO CallerLog VALUES ('2026-01-02 10:00:00.000', '2026-01-02 10:01:00.000', 60, 2, '02-123-4567', NULL, 0, 0, 0);
INSERT INTO CallerLog VALUES ('2026-01-02 23:59:00.000', '2026-01-03 00:01:00.000', 120, 0, '031,555', '박영희', 0, 0, 3);
INSERT INTO CallerLog VALUES ('2026-01-03 12:00:00.000', '2026-01-03 12:00:05.000', NULL, 3, '0315551212', 'x', 0, 0, 0);
DELETE FROM CallerLog WHERE CallerName = 'first';
INSERT INTO CallerLog VALUES ('2026-01-03 12:30:00.000', '2026-01-03 12:40:00.000', 600, 0, '0109999', '', 0, 0, 1);
INSERT INTO Dialbook (CustomerID, DialedNo, StartDateTime, EndDateTime, Duration, CallMoney, CallUser)
  VALUES (2, '0212345678', '2026-01-02 11:00:00.000', '2026-01-02 11:00:42.000', 42, 0, 'ALARM');
INSERT INTO Dialbook (CustomerID, DialedNo, StartDateTime, EndDateTime, Duration, CallMoney, CallUser)
  VALUES (0, '119', '2026-01-03 23:59:59.000', '2026-01-04 00:00:09.000', 10, 0, 'USER');
INSERT INTO Dialbook (CustomerID, DialedNo, StartDateTime, EndDateTime, Duration, CallMoney, CallUser)
  VALUES (0, '000', '2026-01-04 01:00:00.000', '2026-01-04 01:00:01.000', 1, 0, 'USER');
DELETE FROM Dialbook WHERE DialedNo = '000';
)SQL";

// Replaces the database of `home` (its data source stays) with one of the first release's schema
// holding kOldRows.
inline void MakeOldDatabase(const QString& home)
{
    const QString db = home + "/Database/Velmora.db";
    QDir().mkpath(home + "/Database");
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(db + suffix);
    QFile schema(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/schema-before-keys.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    Sqlite(db, QString::fromUtf8(schema.readAll()) + QString::fromUtf8(kOldRows));
}

}   // namespace datatest
