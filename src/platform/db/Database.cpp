#include "platform/db/Database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace vl::db {

namespace {
std::atomic<int> g_nextConnection{1};
}

QString ErrorText(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    if (text.isEmpty())
        text = error.text();
    return text;
}

Database::Database() = default;

Database::~Database() { Close(); }

bool Database::Open(const ConnectInfo& info)
{
    Close();
    m_strError.clear();
    m_strName = QStringLiteral("vl_db_%1").arg(g_nextConnection++);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_strName);
    if (!m_db.isValid()) {
        m_strError = QStringLiteral("the ODBC driver of Qt SQL is not available");
        Close();
        return false;
    }
    m_db.setDatabaseName(info.dsn);
    m_db.setUserName(info.uid);
    m_db.setPassword(info.pwd);
    if (!m_db.open()) {
        m_strError = ErrorText(m_db.lastError());
        if (m_strError.isEmpty())
            m_strError = QStringLiteral("cannot connect to the data source");
        Close();
        return false;
    }
    m_owner = std::this_thread::get_id();
    return true;
}

void Database::Close()
{
    if (m_strName.isEmpty())
        return;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_strName);
    m_strName.clear();
}

bool Database::IsOpen() const { return m_db.isValid() && m_db.isOpen(); }

std::optional<QSqlQuery> Database::Run(const QString& sql, const QVariantList& params)
{
    if (!IsOpen()) {
        m_strError = QStringLiteral("the connection is not open");
        return std::nullopt;
    }
    Q_ASSERT(m_owner == std::this_thread::get_id());
    std::optional<QSqlQuery> query(std::in_place, m_db);
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        m_strError = ErrorText(query->lastError());
        return std::nullopt;
    }
    for (const QVariant& p : params)
        query->addBindValue(p);
    if (!query->exec()) {
        m_strError = ErrorText(query->lastError());
        return std::nullopt;
    }
    return query;
}

bool Database::Execute(const QString& sql, const QVariantList& params, int* rowsAffected)
{
    std::optional<QSqlQuery> query = Run(sql, params);
    if (!query)
        return false;
    if (rowsAffected)
        *rowsAffected = query->numRowsAffected();
    return true;
}

bool Database::QueryValue(const QString& sql, const QVariantList& params, QVariant* value)
{
    *value = QVariant();
    std::optional<QSqlQuery> query = Run(sql, params);
    if (!query)
        return false;
    if (query->next())
        *value = query->value(0);
    return true;
}

bool Database::Select(const QString& sql, const QVariantList& params,
                      const std::function<bool(const QSqlQuery&)>& row)
{
    std::optional<QSqlQuery> query = Run(sql, params);
    if (!query)
        return false;
    while (query->next()) {
        if (!row(*query))
            return true;
    }
    if (query->lastError().isValid()) {
        m_strError = ErrorText(query->lastError());
        return false;
    }
    return true;
}

QVariant Database::LastInsertId()
{
    // Both answers are per connection, so another writer's insert in between never changes
    // them. PostgreSQL (an office server) has lastval(); SQLite, the default, last_insert_rowid().
    const bool postgres = m_db.driver() && m_db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    const QString sql = postgres ? QStringLiteral("SELECT lastval()") : QStringLiteral("SELECT last_insert_rowid()");
    QVariant v;
    if (QueryValue(sql, {}, &v) && v.isValid() && !v.isNull())
        return v;
    if (m_strError.isEmpty())
        m_strError = QStringLiteral("the database does not tell the key of a new row");
    return {};
}

bool Database::BeginTrans()
{
    if (!IsOpen() || !m_db.transaction()) {
        m_strError = IsOpen() ? ErrorText(m_db.lastError()) : QStringLiteral("the connection is not open");
        return false;
    }
    return true;
}

bool Database::CommitTrans()
{
    if (!IsOpen() || !m_db.commit()) {
        m_strError = IsOpen() ? ErrorText(m_db.lastError()) : QStringLiteral("the connection is not open");
        return false;
    }
    return true;
}

bool Database::Rollback()
{
    if (!IsOpen() || !m_db.rollback()) {
        m_strError = IsOpen() ? ErrorText(m_db.lastError()) : QStringLiteral("the connection is not open");
        return false;
    }
    return true;
}

bool ExecuteDirect(const ConnectInfo& info, const QString& sql, const QVariantList& params, QString* error)
{
    Database db;
    const bool ok = db.Open(info) && db.Execute(sql, params);
    if (!ok && error)
        *error = db.LastError();
    return ok;
}

} // namespace vl::db
