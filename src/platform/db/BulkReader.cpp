/*
 * Streams query results through the ODBC driver manager in blocks. Open builds an environment and
 * a connection, Execute prepares one statement on it by binding parameters and result columns to
 * the object's own vectors, and each Fetch has the driver refill those same vectors. Text and
 * Truncated then only compute offsets into them, so what they return holds until the next Fetch.
 * Calls go Open, Execute, then Fetch until it gives 0 or -1; a new Execute drops the statement
 * before it. ODBC results pass through one check that turns a failure into the stored error text.
 */
#include "platform/db/BulkReader.h"

#include <QDateTime>
#include <sql.h>
#include <sqlext.h>

namespace vl::db {

// The driver writes straight into vectors of qint64 and into an unsigned long through cast or
// plain pointers, so a platform where the widths differ must fail to build.
static_assert(sizeof(SQLLEN) == sizeof(qint64), "the length buffers are SQLLEN");
static_assert(sizeof(SQLULEN) == sizeof(unsigned long), "the row count is SQLULEN");

// Both buffers get their full size here and are never resized, so the addresses bound in Execute
// stay valid. With the default sizes, 3 columns take 3 x 2048 x 512 bytes, 3 MiB.
BulkReader::BulkReader(int columns, int columnBytes, int blockRows)
    : m_nColumns(columns), m_nColumnBytes(columnBytes), m_nBlockRows(blockRows),
      m_data(size_t(columns) * columnBytes * blockRows), m_lengths(size_t(columns) * blockRows)
{
}

BulkReader::~BulkReader() { Close(); }

// Success with information counts as success, so a value cut to fit its buffer does not end the
// read. The end of the rows does not count as success, which is why Fetch tests for it first.
bool BulkReader::Check(short result, short handleType, void* handle, const char* what)
{
    if (SQL_SUCCEEDED(result))
        return true;
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Only the first diagnostic record is read. The reported length is that of the whole message,
    // even when it was cut, so it is limited to what the buffer holds.
    if (handle && SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length)))
        m_strError = QString::fromUtf8(reinterpret_cast<const char*>(message), std::min<int>(length, sizeof message - 1));
    else
        m_strError = QStringLiteral("%1 failed").arg(QLatin1String(what));
    return false;
}

bool BulkReader::Open(const ConnectInfo& info)
{
    Close();
    m_strError.clear();
    // The ODBC version has to be set before a connection handle can be allocated. A failed
    // allocation is reported by the parent handle; the environment has no parent, so its error is
    // just the name of the call.
    if (!Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env), SQL_HANDLE_ENV, nullptr, "SQLAllocHandle") ||
        !Check(SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
               SQL_HANDLE_ENV, m_env, "SQLSetEnvAttr") ||
        !Check(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), SQL_HANDLE_ENV, m_env, "SQLAllocHandle")) {
        Close();
        return false;
    }
    // The log-in as Qt SQL gives it for the record sets; a value that holds a ';' or a brace is
    // braced, so that it stays one value.
    auto braced = [](const QString& v) {
        // Spaces at either end also call for braces. A closing brace inside is doubled: a;b}c
        // becomes {a;b}}c}.
        if (!v.contains(u';') && !v.contains(u'{') && !v.contains(u'}') && v.trimmed() == v)
            return v;
        return u'{' + QString(v).replace(u'}', QStringLiteral("}}")) + u'}';
    };
    const QByteArray connect =
        (QStringLiteral("DSN=") + braced(info.dsn) + QStringLiteral(";UID=") + braced(info.uid) +
         QStringLiteral(";PWD=") + braced(info.pwd) + u';')
            .toUtf8();
    SQLSMALLINT outLength = 0;
    // Without a prompt, incomplete log-in data makes the call fail instead of opening a dialog.
    if (!Check(SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connect.constData())),
                                SQLSMALLINT(connect.size()), nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT),
               SQL_HANDLE_DBC, m_dbc, "SQLDriverConnect")) {
        const QString error = m_strError;
        Close();
        m_strError = error;
        return false;
    }
    return true;
}

void BulkReader::CloseStatement()
{
    if (m_stmt) {
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        m_stmt = nullptr;
    }
}

// Handles go from child to parent: statement, connection, environment. Each pointer is cleared, so
// a second call, or one after a half-finished Open, does nothing for what is already gone.
void BulkReader::Close()
{
    CloseStatement();
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
    if (m_env) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = nullptr;
    }
}

bool BulkReader::Execute(const QString& sql, const QVariantList& params)
{
    CloseStatement();
    if (!m_dbc) {
        m_strError = QStringLiteral("the connection is not open");
        return false;
    }
    if (!Check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt), SQL_HANDLE_DBC, m_dbc, "SQLAllocHandle"))
        return false;
    // The driver keeps the address of m_nFetched and writes the row count there at each fetch, so
    // the object must stay in place while the statement lives.
    if (!Check(SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0),
               SQL_HANDLE_STMT, m_stmt, "SQLSetStmtAttr") ||
        !Check(SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(m_nBlockRows)), 0),
               SQL_HANDLE_STMT, m_stmt, "SQLSetStmtAttr") ||
        !Check(SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_nFetched, 0), SQL_HANDLE_STMT, m_stmt,
               "SQLSetStmtAttr"))
        return false;

    // Sized once before the loop: binding stores addresses, and the driver reads the values only
    // at execution, so the vectors must not grow in between.
    m_paramData.assign(params.size(), {});
    m_paramLengths.assign(params.size(), 0);
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QVariant& p = params[i];
        QByteArray& data = m_paramData[i];
        SQLLEN* length = reinterpret_cast<SQLLEN*>(&m_paramLengths[i]);
        SQLRETURN r;
        if (p.isNull()) {
            *length = SQL_NULL_DATA;
            r = SQLBindParameter(m_stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr,
                                 0, length);
        } else if (p.typeId() == QMetaType::QDateTime) {
            // To the second, as the stored values and the list's period are.
            const QDateTime t = p.toDateTime();
            data.resize(sizeof(SQL_TIMESTAMP_STRUCT));
            auto* ts = reinterpret_cast<SQL_TIMESTAMP_STRUCT*>(data.data());
            *ts = {SQLSMALLINT(t.date().year()), SQLUSMALLINT(t.date().month()), SQLUSMALLINT(t.date().day()),
                   SQLUSMALLINT(t.time().hour()), SQLUSMALLINT(t.time().minute()), SQLUSMALLINT(t.time().second()), 0};
            *length = sizeof(SQL_TIMESTAMP_STRUCT);
            // 19 is the length of yyyy-mm-dd hh:mm:ss, with no fractional digits.
            r = SQLBindParameter(m_stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                 SQL_TYPE_TIMESTAMP, 19, 0, ts, 0, length);
        } else if (p.typeId() == QMetaType::Int || p.typeId() == QMetaType::LongLong || p.typeId() == QMetaType::Long) {
            data.resize(sizeof(qint64));
            *reinterpret_cast<qint64*>(data.data()) = p.toLongLong();
            *length = sizeof(qint64);
            r = SQLBindParameter(m_stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                 data.data(), 0, length);
        } else {
            // Every other type, a double for instance, travels as its text. An empty text still
            // declares a column size of 1, while its length of 0 keeps it distinct from NULL.
            data = p.toString().toUtf8();
            *length = data.size();
            r = SQLBindParameter(m_stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                 SQLULEN(std::max<qsizetype>(1, data.size())), 0, data.data(), data.size(), length);
        }
        if (!Check(r, SQL_HANDLE_STMT, m_stmt, "SQLBindParameter"))
            return false;
    }

    // Each column owns one contiguous stretch of blockRows slots. With the defaults, column 1
    // starts at byte 1 x 2048 x 512 = 1048576, and its row 3 lies 3 x 2048 bytes further, the
    // place Text computes.
    for (int c = 0; c < m_nColumns; ++c) {
        if (!Check(SQLBindCol(m_stmt, SQLUSMALLINT(c + 1), SQL_C_CHAR,
                              &m_data[size_t(c) * m_nColumnBytes * m_nBlockRows], m_nColumnBytes,
                              reinterpret_cast<SQLLEN*>(&m_lengths[size_t(c) * m_nBlockRows])),
                   SQL_HANDLE_STMT, m_stmt, "SQLBindCol"))
            return false;
    }
    const QByteArray text = sql.toUtf8();
    return Check(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData())),
                               SQLINTEGER(text.size())),
                 SQL_HANDLE_STMT, m_stmt, "SQLExecDirect");
}

int BulkReader::Fetch()
{
    if (!m_stmt) {
        m_strError = QStringLiteral("no statement runs");
        return -1;
    }
    // The last block may be short: 1000 rows in blocks of 512 come as 512, 488, then 0. Slots past
    // the returned count hold leftovers and must not be read.
    m_nFetched = 0;
    const SQLRETURN r = SQLFetchScroll(m_stmt, SQL_FETCH_NEXT, 0);
    if (r == SQL_NO_DATA)
        return 0;
    if (!Check(r, SQL_HANDLE_STMT, m_stmt, "SQLFetchScroll"))
        return -1;
    return int(m_nFetched);
}

bool BulkReader::Truncated(int row, int column) const
{
    // One byte of each slot goes to the terminating zero. In a 2048-byte slot a length of 2046 is
    // surely whole, while 2047 is reported as possibly cut even if it fitted exactly. NULL has a
    // negative length and gives false.
    const qint64 n = m_lengths[size_t(column) * m_nBlockRows + row];
    // Some drivers give the length they copied, not the value's: a full buffer may be cut.
    return n == SQL_NO_TOTAL || n >= m_nColumnBytes - 1;
}

}   // namespace vl::db
