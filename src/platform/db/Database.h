#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// ODBC connections (QODBC over unixODBC). A connection belongs to the thread that opened it and
// is used by that thread only. Failures are returned, never thrown; the last error text of a
// connection says why.
//
// Opening a connection costs far more than a statement, and closing SQLite's last connection
// checkpoints its journal, so each thread keeps one open connection per data source and log-in
// and every Database of that thread shares it. A Database still behaves as a connection of its
// own: its error text is its own, and its transactions nest inside those of the other users
// (savepoints), so a commit or rollback acts on what this Database began.
namespace vl::db {

namespace detail {
struct Connection;
}

// A data source and its log-in. QODBC takes the DSN name as its database name.
struct ConnectInfo {
    QString dsn;
    QString uid;
    QString pwd;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool Open(const ConnectInfo& info);
    // Opens the connection unless it is open; `info` gives the log-in, asked for only then.
    bool EnsureOpen(const std::function<ConnectInfo()>& info) { return IsOpen() || Open(info()); }
    void Close();
    // Closes, and the thread's shared connection is not handed out again: for a connection that
    // failed, so that the next Open makes a new one.
    void Discard();
    bool IsOpen() const;

    // Runs a statement whose '?' marks take `params` in order. `rowsAffected` gets the count of
    // rows an insert, update or delete touched.
    bool Execute(const QString& sql, const QVariantList& params = {}, int* rowsAffected = nullptr);
    // A forward-only query left open for its caller to read at its own pace (none when it could
    // not be run; the error is kept). The Database must outlive it.
    std::optional<QSqlQuery> OpenQuery(const QString& sql, const QVariantList& params) { return Run(sql, params); }
    // The first column of the first row; an invalid value when there is no row.
    bool QueryValue(const QString& sql, const QVariantList& params, QVariant* value);
    // Runs a SELECT forward only and hands each row to `row` in turn; a false from `row` ends
    // the walk early (no failure).
    bool Select(const QString& sql, const QVariantList& params, const std::function<bool(const QSqlQuery&)>& row);
    // The key the database assigned to the last insert made on this connection.
    QVariant LastInsertId();

    bool BeginTrans();
    bool CommitTrans();
    bool Rollback();

    QString LastError() const { return m_strError; }
    void SetError(const QString& text) { m_strError = text; }
    QSqlDatabase& Handle() { return m_db; }
    bool IsPostgres() const;

private:
    // `sql` prepared, bound and run forward only; none when it could not be (the error is kept).
    std::optional<QSqlQuery> Run(const QString& sql, const QVariantList& params);
    bool EndTrans(bool commit);

    std::shared_ptr<detail::Connection> m_conn;
    QSqlDatabase m_db;
    QString m_strError;
    int m_nTrans = 0;   // transaction levels this Database began and has not ended
    std::thread::id m_owner;
};

// Closes the calling thread's connections that no Database uses at the moment (a thread that
// ends closes its own; this is for a thread that wants its data sources released now).
void CloseIdleConnections();

// Opens a connection of its own, runs one statement and closes it again.
bool ExecuteDirect(const ConnectInfo& info, const QString& sql, const QVariantList& params = {},
                   QString* error = nullptr);

// The text of a Qt SQL error: the database's message, else the driver's.
QString ErrorText(const class QSqlError& error);

}   // namespace vl::db
