#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>
#include <thread>

class QSqlQuery;

// ODBC connections (QODBC over unixODBC). A connection belongs to the thread that opened it and
// is used by that thread only. Failures are returned, never thrown; the last error text of a
// connection says why.
namespace vl::db {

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
    void Close();
    bool IsOpen() const;

    // Runs a statement whose '?' marks take `params` in order. `rowsAffected` gets the count of
    // rows an insert, update or delete touched.
    bool Execute(const QString& sql, const QVariantList& params = {}, int* rowsAffected = nullptr);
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

private:
    // `sql` prepared, bound and run forward only; none when it could not be (the error is kept).
    std::optional<QSqlQuery> Run(const QString& sql, const QVariantList& params);

    QSqlDatabase m_db;
    QString m_strName;
    QString m_strError;
    std::thread::id m_owner;
};

// Opens a connection of its own, runs one statement and closes it again.
bool ExecuteDirect(const ConnectInfo& info, const QString& sql, const QVariantList& params = {},
                   QString* error = nullptr);

// The text of a Qt SQL error: the database's message, else the driver's.
QString ErrorText(const class QSqlError& error);

} // namespace vl::db
