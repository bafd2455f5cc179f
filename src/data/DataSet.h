#pragma once
#include "platform/db/RecordSet.h"

#include <QString>
#include <QVariantList>

// The data source of both programs: DSN VelmoraID, with the log-in the installation keeps in
// Velmora.ini, section [Install], keys "Database UID" (default "Admin") and "Database PWD"
// (default "KZWP", stored protected or in the clear).
vl::db::ConnectInfo GetDefaultConnect();

// The base of the program's record sets: their shared connection, and their failures written to
// the daily log (at most 255 characters of the database's message).
class CDataSet : public vl::db::RecordSet {
public:
    vl::db::ConnectInfo GetDefaultConnect() const override { return ::GetDefaultConnect(); }
    // Writes "<what>: <last error>" to the daily log.
    void LogError(const QString& what) const;

protected:
    // Opens the set, or requeries it when already open, on `filter` with `params` for its '?'
    // marks; a failure is logged under `what`. False when the rows could not be read.
    bool OpenFiltered(const QString& filter, const QVariantList& params, const QString& what);
    // Opens the set on the rows whose `column` is `id`; false when there is none or they could
    // not be read (logged under `what`).
    bool FindWhereEquals(const char* column, LONG id, const QString& what);
    // Writes the row being added or edited; a failure is logged under `what` and the edit
    // cancelled. False when nothing was written.
    bool UpdateOrCancel(const QString& what);
};

// A database failure of `what` with its message, to the daily log.
void LogDatabaseError(const QString& what, const QString& message);

// The text with the wild cards of LIKE and the escape character itself escaped, for a pattern
// used with ESCAPE '\'.
QString EscapeLike(const QString& text);

// Runs one statement on a connection of its own (opened for it and closed after); failures are
// logged and give false.
bool ExecuteDirectSQL(const QString& what, const QString& sql, const QVariantList& params = {});
