-- Velmora Desk database (SQLite 3 behind the ODBC data source VelmoraID).
-- Created and upgraded by scripts/install-db.sh; the programs never create or alter tables.
-- Columns stand in the order the record sets bind them. Texts compare without regard to case.
PRAGMA journal_mode = WAL;
-- Raised with every change below: install-db.sh upgrades a database of a lower version.
PRAGMA user_version = 2;

CREATE TABLE Customer (
    CustomerID   INTEGER PRIMARY KEY AUTOINCREMENT,
    Name         VARCHAR(255) COLLATE NOCASE,
    JuminID      VARCHAR(255) COLLATE NOCASE,
    Phone        VARCHAR(255) COLLATE NOCASE,
    Fax          VARCHAR(255) COLLATE NOCASE,
    Mobile       VARCHAR(255) COLLATE NOCASE,
    Address      VARCHAR(255) COLLATE NOCASE,
    HomePhone    VARCHAR(255) COLLATE NOCASE,
    Email        VARCHAR(255) COLLATE NOCASE,
    Notes        VARCHAR(255) COLLATE NOCASE,
    GreetingFile VARCHAR(255) COLLATE NOCASE,
    BellFile     VARCHAR(255) COLLATE NOCASE,
    CallReject   INTEGER
);
CREATE INDEX CustomerPhone ON Customer (Phone);
CREATE INDEX CustomerMobile ON Customer (Mobile);
CREATE INDEX CustomerHomePhone ON Customer (HomePhone);

-- The digits of each customer's Phone, Mobile and HomePhone, one row per distinct non-empty
-- digit string, kept by the triggers below whoever writes Customer. The caller's name is found
-- here by index while the telephone rings.
CREATE TABLE CustomerDigits (
    CustomerID INTEGER NOT NULL,
    Digits     VARCHAR(255) NOT NULL
);
CREATE INDEX CustomerDigitsByDigits ON CustomerDigits (Digits, CustomerID);
CREATE INDEX CustomerDigitsByCustomer ON CustomerDigits (CustomerID);

CREATE TRIGGER CustomerDigitsInsert AFTER INSERT ON Customer
BEGIN
    INSERT INTO CustomerDigits (CustomerID, Digits)
    WITH RECURSIVE
        src(v) AS (VALUES (NEW.Phone), (NEW.Mobile), (NEW.HomePhone)),
        walk(v, i, out) AS (
            SELECT v, 1, '' FROM src WHERE v IS NOT NULL
            UNION ALL
            SELECT v, i + 1, out || CASE WHEN substr(v, i, 1) GLOB '[0-9]' THEN substr(v, i, 1) ELSE '' END
            FROM walk WHERE i <= length(v))
    SELECT DISTINCT NEW.CustomerID, out FROM walk WHERE i = length(v) + 1 AND out <> '';
END;

CREATE TRIGGER CustomerDigitsUpdate AFTER UPDATE OF CustomerID, Phone, Mobile, HomePhone ON Customer
BEGIN
    DELETE FROM CustomerDigits WHERE CustomerID = OLD.CustomerID;
    INSERT INTO CustomerDigits (CustomerID, Digits)
    WITH RECURSIVE
        src(v) AS (VALUES (NEW.Phone), (NEW.Mobile), (NEW.HomePhone)),
        walk(v, i, out) AS (
            SELECT v, 1, '' FROM src WHERE v IS NOT NULL
            UNION ALL
            SELECT v, i + 1, out || CASE WHEN substr(v, i, 1) GLOB '[0-9]' THEN substr(v, i, 1) ELSE '' END
            FROM walk WHERE i <= length(v))
    SELECT DISTINCT NEW.CustomerID, out FROM walk WHERE i = length(v) + 1 AND out <> '';
END;

CREATE TRIGGER CustomerDigitsDelete AFTER DELETE ON Customer
BEGIN
    DELETE FROM CustomerDigits WHERE CustomerID = OLD.CustomerID;
END;

CREATE TABLE "Group" (
    GroupID      INTEGER PRIMARY KEY AUTOINCREMENT,
    Name         VARCHAR(255) COLLATE NOCASE,
    Notes        VARCHAR(255) COLLATE NOCASE,
    GreetingFile VARCHAR(255) COLLATE NOCASE,
    BellFile     VARCHAR(255) COLLATE NOCASE,
    CallReject   INTEGER
);

CREATE TABLE GroupInfo (
    GroupID    INTEGER,
    CustomerID INTEGER
);
CREATE INDEX GroupInfoByGroup ON GroupInfo (GroupID);
CREATE INDEX GroupInfoByCustomer ON GroupInfo (CustomerID);

CREATE TABLE CallInfo (
    CallInfoID                 INTEGER PRIMARY KEY AUTOINCREMENT,
    CustomerID                 INTEGER,
    Contents                   VARCHAR(2048) COLLATE NOCASE,
    WaveFile                   VARCHAR(255) COLLATE NOCASE,
    StartDate                  VARCHAR(255) COLLATE NOCASE,
    StartTime                  VARCHAR(255) COLLATE NOCASE,
    EndDate                    VARCHAR(255) COLLATE NOCASE,
    EndTime                    VARCHAR(255) COLLATE NOCASE,
    Priority                   INTEGER,
    Duration                   INTEGER,
    fCompressed                INTEGER,
    fHaveSentToServer          INTEGER,
    WaveFileSize               INTEGER,
    CampainID                  VARCHAR(255) COLLATE NOCASE,
    SubCode                    VARCHAR(255) COLLATE NOCASE,
    Product                    VARCHAR(255) COLLATE NOCASE,
    fHaveSentToCenter          INTEGER,
    fHaveSentToCenterSQLServer INTEGER,
    Gubun                      VARCHAR(255) COLLATE NOCASE,
    CallTypeName               VARCHAR(255) COLLATE NOCASE,
    fHaveSentToSQLServer       INTEGER
);
CREATE INDEX CallInfoByCustomer ON CallInfo (CustomerID);
CREATE INDEX CallInfoByStartDate ON CallInfo (StartDate);
-- In the information search's order (newest first, then the key), so its first screen is read
-- without sorting the recordings of the period.
CREATE INDEX CallInfoByStart ON CallInfo (StartDate, StartTime, CallInfoID);

CREATE TABLE VmsInfo (
    CallInfoID    INTEGER PRIMARY KEY AUTOINCREMENT,
    fVoice        INTEGER,
    StartDate     VARCHAR(255) COLLATE NOCASE,
    StartTime     VARCHAR(255) COLLATE NOCASE,
    Duration      INTEGER,
    WaveFile      VARCHAR(255) COLLATE NOCASE,
    WaveFileSize  INTEGER,
    Contents      VARCHAR(2048) COLLATE NOCASE,
    fCompressed   INTEGER,
    NotifiedTel   INTEGER,
    NotifiedEmail INTEGER,
    DialNumber    VARCHAR(255) COLLATE NOCASE
);

CREATE TABLE VoiceMail (
    CallInfoID        INTEGER,
    CustomerID        INTEGER,
    StartDate         VARCHAR(255) COLLATE NOCASE,
    StartTime         VARCHAR(255) COLLATE NOCASE,
    EndDate           VARCHAR(255) COLLATE NOCASE,
    EndTime           VARCHAR(255) COLLATE NOCASE,
    Duration          INTEGER,
    WaveFile          VARCHAR(255) COLLATE NOCASE,
    WaveFileSize      INTEGER,
    Contents          VARCHAR(2048) COLLATE NOCASE,
    Priority          INTEGER,
    fCompressed       INTEGER,
    fHaveSentToServer INTEGER
);
CREATE INDEX VoiceMailByCustomer ON VoiceMail (CustomerID);

-- fto, fmailcc and fmailbcc are recipient lists and are kept whole (SQLite keeps any length).
CREATE TABLE VStampMail (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    fReplyID     INTEGER,
    fto          VARCHAR(255) COLLATE NOCASE,
    fmailcc      VARCHAR(255) COLLATE NOCASE,
    fmailbcc     VARCHAR(255) COLLATE NOCASE,
    ftitle       VARCHAR(255) COLLATE NOCASE,
    ftext        VARCHAR(1024) COLLATE NOCASE,
    fattatchfile VARCHAR(255) COLLATE NOCASE,
    fsendtime    TIMESTAMP,
    fsendflag    INTEGER,
    fsendkind    INTEGER,
    frecordtime  TIMESTAMP,
    CustomerID   INTEGER,
    fCompressed  INTEGER,
    fresult      INTEGER,
    fPrefix      VARCHAR(255) COLLATE NOCASE,
    fIsReply     INTEGER
);

CREATE TABLE MRUInfo (
    MruID      INTEGER PRIMARY KEY AUTOINCREMENT,
    MruDialNo  VARCHAR(255) COLLATE NOCASE,
    CustomerID INTEGER,
    Flag       INTEGER,
    Content    VARCHAR(255) COLLATE NOCASE,
    Param      VARCHAR(255) COLLATE NOCASE
);

CREATE TABLE SystemInfo (
    ID             INTEGER,
    dwWaveSequence INTEGER,
    dwGroupID      INTEGER
);

CREATE TABLE CallerLog (
    StartDateTime TIMESTAMP,
    EndDateTime   TIMESTAMP,
    Duration      INTEGER,
    CustomerID    INTEGER,
    CallerID      VARCHAR(255) COLLATE NOCASE,
    CallerName    VARCHAR(255) COLLATE NOCASE,
    CallKind      VARCHAR(255) COLLATE NOCASE,
    CallMoney     INTEGER,
    CallFlag      INTEGER,
    CallerLogID   INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE INDEX CallerLogByStart ON CallerLog (StartDateTime);
CREATE INDEX CallerLogByEnd ON CallerLog (EndDateTime);

CREATE TABLE Dialbook (
    DialbookgingID INTEGER PRIMARY KEY AUTOINCREMENT,
    CustomerID     INTEGER,
    DialedNo       VARCHAR(255) COLLATE NOCASE,
    StartDateTime  TIMESTAMP,
    EndDateTime    TIMESTAMP,
    Duration       INTEGER,
    CallKind       VARCHAR(255) COLLATE NOCASE,
    CallMoney      INTEGER,
    CallUser       VARCHAR(255) COLLATE NOCASE
);
CREATE INDEX DialbookByStart ON Dialbook (StartDateTime);
CREATE INDEX DialbookByEnd ON Dialbook (EndDateTime);

-- The number and talk time of the calls of each pair of start and end days, kept by the
-- triggers below whoever writes the call history (the main program, the viewer's deletions, a
-- statement typed by hand). The viewer's totals of a long period add these up instead of
-- reading every call.
CREATE TABLE CallerLogDays (
    StartDay VARCHAR(10) NOT NULL,
    EndDay   VARCHAR(10) NOT NULL,
    Calls    INTEGER NOT NULL,
    Seconds  INTEGER NOT NULL,
    PRIMARY KEY (StartDay, EndDay)
);

CREATE TRIGGER CallerLogDaysInsert AFTER INSERT ON CallerLog
BEGIN
    INSERT INTO CallerLogDays (StartDay, EndDay, Calls, Seconds)
    VALUES (coalesce(date(NEW.StartDateTime), ''), coalesce(date(NEW.EndDateTime), ''), 1, coalesce(NEW.Duration, 0))
    ON CONFLICT (StartDay, EndDay) DO UPDATE SET Calls = Calls + 1, Seconds = Seconds + excluded.Seconds;
END;

CREATE TRIGGER CallerLogDaysDelete AFTER DELETE ON CallerLog
BEGIN
    UPDATE CallerLogDays SET Calls = Calls - 1, Seconds = Seconds - coalesce(OLD.Duration, 0)
    WHERE StartDay = coalesce(date(OLD.StartDateTime), '') AND EndDay = coalesce(date(OLD.EndDateTime), '');
    DELETE FROM CallerLogDays
    WHERE StartDay = coalesce(date(OLD.StartDateTime), '') AND EndDay = coalesce(date(OLD.EndDateTime), '') AND Calls <= 0;
END;

CREATE TRIGGER CallerLogDaysUpdate AFTER UPDATE OF StartDateTime, EndDateTime, Duration ON CallerLog
BEGIN
    UPDATE CallerLogDays SET Calls = Calls - 1, Seconds = Seconds - coalesce(OLD.Duration, 0)
    WHERE StartDay = coalesce(date(OLD.StartDateTime), '') AND EndDay = coalesce(date(OLD.EndDateTime), '');
    DELETE FROM CallerLogDays
    WHERE StartDay = coalesce(date(OLD.StartDateTime), '') AND EndDay = coalesce(date(OLD.EndDateTime), '') AND Calls <= 0;
    INSERT INTO CallerLogDays (StartDay, EndDay, Calls, Seconds)
    VALUES (coalesce(date(NEW.StartDateTime), ''), coalesce(date(NEW.EndDateTime), ''), 1, coalesce(NEW.Duration, 0))
    ON CONFLICT (StartDay, EndDay) DO UPDATE SET Calls = Calls + 1, Seconds = Seconds + excluded.Seconds;
END;

CREATE TABLE DialbookDays (
    StartDay VARCHAR(10) NOT NULL,
    EndDay   VARCHAR(10) NOT NULL,
    Calls    INTEGER NOT NULL,
    Seconds  INTEGER NOT NULL,
    PRIMARY KEY (StartDay, EndDay)
);

CREATE TRIGGER DialbookDaysInsert AFTER INSERT ON Dialbook
BEGIN
    INSERT INTO DialbookDays (StartDay, EndDay, Calls, Seconds)
    VALUES (coalesce(date(NEW.StartDateTime), ''), coalesce(date(NEW.EndDateTime), ''), 1, coalesce(NEW.Duration, 0))
    ON CONFLICT (StartDay, EndDay) DO UPDATE SET Calls = Calls + 1, Seconds = Seconds + excluded.Seconds;
END;

CREATE TRIGGER DialbookDaysDelete AFTER DELETE ON Dialbook
BEGIN
    UPDATE DialbookDays SET Calls = Calls - 1, Seconds = Seconds - coalesce(OLD.Duration, 0)
    WHERE StartDay = coalesce(date(OLD.StartDateTime), '') AND EndDay = coalesce(date(OLD.EndDateTime), '');
    DELETE FROM DialbookDays
    WHERE StartDay = coalesce(date(OLD.StartDateTime), '') AND EndDay = coalesce(date(OLD.EndDateTime), '') AND Calls <= 0;
END;

CREATE TRIGGER DialbookDaysUpdate AFTER UPDATE OF StartDateTime, EndDateTime, Duration ON Dialbook
BEGIN
    UPDATE DialbookDays SET Calls = Calls - 1, Seconds = Seconds - coalesce(OLD.Duration, 0)
    WHERE StartDay = coalesce(date(OLD.StartDateTime), '') AND EndDay = coalesce(date(OLD.EndDateTime), '');
    DELETE FROM DialbookDays
    WHERE StartDay = coalesce(date(OLD.StartDateTime), '') AND EndDay = coalesce(date(OLD.EndDateTime), '') AND Calls <= 0;
    INSERT INTO DialbookDays (StartDay, EndDay, Calls, Seconds)
    VALUES (coalesce(date(NEW.StartDateTime), ''), coalesce(date(NEW.EndDateTime), ''), 1, coalesce(NEW.Duration, 0))
    ON CONFLICT (StartDay, EndDay) DO UPDATE SET Calls = Calls + 1, Seconds = Seconds + excluded.Seconds;
END;


-- The saved queries: each table with its customer and, where listed, its group.
CREATE VIEW QryAddrList AS
SELECT c.CustomerID, c.Name, c.JuminID, c.Phone, c.Fax, c.Mobile, c.Address, c.HomePhone, c.Email,
       c.Notes, c.GreetingFile, c.BellFile, c.CallReject,
       g.GroupID AS GID, g.Name AS GName, g.GreetingFile AS GGreetingFile, g.BellFile AS GBellFile,
       g.CallReject AS GCallReject
FROM Customer c
LEFT JOIN GroupInfo gi ON gi.CustomerID = c.CustomerID
LEFT JOIN "Group" g ON g.GroupID = gi.GroupID;

CREATE VIEW QryAllInfo AS
SELECT ci.CallInfoID, ci.CustomerID, ci.StartDate, ci.StartTime, ci.EndDate, ci.EndTime, ci.Duration,
       ci.WaveFile, ci.WaveFileSize, ci.Contents, ci.Priority, ci.fCompressed, ci.fHaveSentToServer,
       c.Name AS CName, c.Phone, c.Fax, c.Mobile, c.Address, c.HomePhone, c.Email, c.Notes AS CNotes,
       g.GroupID, g.Name AS GName, g.GreetingFile AS GGreetingFile, g.CallReject AS GCallReject,
       c.JuminID, ci.CallTypeName
FROM CallInfo ci
LEFT JOIN Customer c ON c.CustomerID = ci.CustomerID
LEFT JOIN GroupInfo gi ON gi.CustomerID = ci.CustomerID
LEFT JOIN "Group" g ON g.GroupID = gi.GroupID;

CREATE VIEW QryCallerIDInfo AS
SELECT l.StartDateTime, l.EndDateTime, l.Duration, l.CustomerID, l.CallerID, l.CallerName, l.CallKind,
       l.CallMoney, l.CallFlag,
       c.Name, c.Phone, c.Mobile, c.HomePhone, c.Fax, c.Email, c.Address, c.GreetingFile, c.BellFile,
       c.CallReject, c.Notes, l.CallerLogID
FROM CallerLog l
LEFT JOIN Customer c ON c.CustomerID = l.CustomerID;

CREATE VIEW QryDialbook AS
SELECT d.DialbookgingID, d.CustomerID, d.DialedNo, d.StartDateTime, d.EndDateTime, d.Duration, d.CallKind,
       d.CallMoney, d.CallUser,
       c.Name, c.Phone, c.Mobile, c.HomePhone, c.Fax, c.Address, c.Email, c.GreetingFile, c.BellFile,
       c.CallReject, c.Notes
FROM Dialbook d
LEFT JOIN Customer c ON c.CustomerID = d.CustomerID;
