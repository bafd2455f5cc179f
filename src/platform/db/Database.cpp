#include "platform/db/Database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <vector>

namespace vl::db {

namespace {
// Set once the application object has gone with its SQL connections: a connection still held
// after that (a thread ending during the program's exit) is left to the exit, since Qt's list
// of connections may be gone already.
std::atomic<bool> g_applicationGone{false};
}   // namespace

namespace detail {

// One open connection of a thread, shared by the Databases of that thread.
struct Connection {
    QString name;
    QString key;
    QSqlDatabase db;
    int depth = 0;   // open transaction levels, over all its users

    ~Connection()
    {
        if (g_applicationGone) {
            new QSqlDatabase(std::move(db));   // left to the exit on purpose
            return;
        }
        if (db.isOpen())
            db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

}   // namespace detail

namespace {

std::atomic<int> g_nextConnection{1};

// What names a data source besides its name: unixODBC reads the data sources from the files
// these say, so a connection made under other values is another database.
QString environmentKey()
{
    return QString::fromLocal8Bit(qgetenv("ODBCINI")) + QChar(0x1f) + QString::fromLocal8Bit(qgetenv("ODBCSYSINI"));
}

struct Pool {
    std::vector<std::shared_ptr<detail::Connection>> conns;
    bool cleanupRegistered = false;

    ~Pool();

    // The connections no Database holds, except those of `keepEnvironment`.
    void closeIdle(const QString* keepEnvironment)
    {
        std::erase_if(conns, [&](const std::shared_ptr<detail::Connection>& c) {
            if (c.use_count() > 1)
                return false;
            return !keepEnvironment || !c->key.endsWith(*keepEnvironment);
        });
    }
};

thread_local Pool t_pool;
// Set as the pool goes: a thread Qt adopted reports its end only after that.
thread_local bool t_poolGone = false;

Pool::~Pool()
{
    conns.clear();
    t_poolGone = true;
}

void closeMainThreadConnections()
{
    t_pool.conns.clear();
    t_pool.cleanupRegistered = false;
    g_applicationGone = true;
}

// The main thread's connections close with the application object, while the SQL drivers are
// still loaded. Another thread's close as it reports its end, on that thread: its thread_local
// pool would go only after wait() has returned to the thread's owner, which may be ending the
// program and the SQL module with it by then. A connection a Database still holds closes when
// that Database lets go of it.
void registerCleanup()
{
    if (t_pool.cleanupRegistered)
        return;
    QThread* thread = QThread::currentThread();
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == thread) {
        qAddPostRoutine(closeMainThreadConnections);
        g_applicationGone = false;
    } else if (thread) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(
            thread, &QThread::finished, thread,
            [once] {
                QObject::disconnect(*once);
                if (!t_poolGone) {
                    t_pool.conns.clear();
                    t_pool.cleanupRegistered = false;
                }
            },
            Qt::DirectConnection);
    } else {
        return;
    }
    t_pool.cleanupRegistered = true;
}

}   // namespace

void CloseIdleConnections() { t_pool.closeIdle(nullptr); }

QString ErrorText(const QSqlError& error)
{
    // The most specific text wins: the database's own message, then the driver's, then whatever
    // the error object can put together.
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
    const QString environment = environmentKey();
    const QString key = info.dsn + QChar(0x1f) + info.uid + QChar(0x1f) + info.pwd + QChar(0x1f) + environment;
    for (const auto& c : t_pool.conns) {
        if (c->key == key && c->db.isOpen()) {
            m_conn = c;
            break;
        }
    }
    if (!m_conn) {
        t_pool.closeIdle(&environment);
        auto conn = std::make_shared<detail::Connection>();
        conn->name = QStringLiteral("vl_db_%1").arg(g_nextConnection++);
        conn->key = key;
        conn->db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), conn->name);
        if (!conn->db.isValid()) {
            m_strError = QStringLiteral("the ODBC driver of Qt SQL is not available");
            return false;
        }
        conn->db.setDatabaseName(info.dsn);
        conn->db.setUserName(info.uid);
        conn->db.setPassword(info.pwd);
        if (!conn->db.open()) {
            m_strError = ErrorText(conn->db.lastError());
            if (m_strError.isEmpty())
                m_strError = QStringLiteral("cannot connect to the data source");
            return false;
        }
        registerCleanup();
        t_pool.conns.push_back(conn);
        m_conn = conn;
    }
    m_db = m_conn->db;
    m_owner = std::this_thread::get_id();
    return true;
}

void Database::Close()
{
    if (!m_conn)
        return;
    // Levels this Database left open are rolled back, as closing a connection of its own would.
    while (m_nTrans > 0 && EndTrans(false)) {
    }
    m_nTrans = 0;
    m_db = QSqlDatabase();
    m_conn.reset();
}

void Database::Discard()
{
    if (m_conn)
        std::erase(t_pool.conns, m_conn);
    Close();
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
    // Qt reports -1 when the driver cannot tell the count, and that value is passed on as it is.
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
    // A result without rows still counts as success, so the caller tells it from a failure by the
    // return value and not by the empty value.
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
    const QString sql = IsPostgres() ? QStringLiteral("SELECT lastval()") : QStringLiteral("SELECT last_insert_rowid()");
    QVariant v;
    if (QueryValue(sql, {}, &v) && v.isValid() && !v.isNull())
        return v;
    if (m_strError.isEmpty())
        m_strError = QStringLiteral("the database does not tell the key of a new row");
    return {};
}

bool Database::BeginTrans()
{
    if (!IsOpen()) {
        m_strError = QStringLiteral("the connection is not open");
        return false;
    }
    // Another user of the shared connection has a transaction open: this one nests in it.
    detail::Connection& c = *m_conn;
    if (c.depth == 0) {
        if (!m_db.transaction()) {
            m_strError = ErrorText(m_db.lastError());
            return false;
        }
    } else if (!Execute(QStringLiteral("SAVEPOINT vl_level%1").arg(c.depth))) {
        return false;
    }
    ++c.depth;
    ++m_nTrans;
    return true;
}

bool Database::EndTrans(bool commit)
{
    if (!IsOpen()) {
        m_strError = QStringLiteral("the connection is not open");
        return false;
    }
    if (m_nTrans == 0) {
        m_strError = QStringLiteral("no transaction was begun");
        return false;
    }
    detail::Connection& c = *m_conn;
    bool ok;
    if (c.depth == 1) {
        ok = commit ? m_db.commit() : m_db.rollback();
        if (!ok)
            m_strError = ErrorText(m_db.lastError());
    } else {
        const QString level = QStringLiteral("vl_level%1").arg(c.depth - 1);
        ok = commit ? Execute(QStringLiteral("RELEASE SAVEPOINT ") + level)
                    : Execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + level) && Execute(QStringLiteral("RELEASE SAVEPOINT ") + level);
    }
    // A commit that failed leaves the level open for the caller's rollback.
    if (ok || !commit) {
        --c.depth;
        --m_nTrans;
    }
    return ok;
}

bool Database::CommitTrans() { return EndTrans(true); }

bool Database::Rollback() { return EndTrans(false); }

bool Database::IsPostgres() const
{
    return m_db.isValid() && m_db.driver() && m_db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

bool ExecuteDirect(const ConnectInfo& info, const QString& sql, const QVariantList& params, QString* error)
{
    Database db;
    // A failed Open skips Execute, and both leave their reason in the same object. The text is
    // copied out before db goes out of scope, which closes the connection.
    const bool ok = db.Open(info) && db.Execute(sql, params);
    if (!ok && error)
        *error = db.LastError();
    return ok;
}

}   // namespace vl::db
