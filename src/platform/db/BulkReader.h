#pragma once
#include "platform/db/Database.h"

#include <QString>
#include <QVariantList>
#include <string_view>
#include <vector>

// One forward-only read of many rows straight through the ODBC driver manager, for a long
// streaming read such as an export: the rows come a block at a time into column-wise bound
// buffers, each column as UTF-8 text, without Qt SQL's cost per value and per row. It keeps a
// connection of its own (the same data source and log-in as the record sets) and is used by the
// thread that opened it.
namespace vl::db {

class BulkReader {
public:
    // `columns` text columns of at most `columnBytes` bytes each; `blockRows` rows at a time.
    explicit BulkReader(int columns, int columnBytes = 2048, int blockRows = 512);
    ~BulkReader();
    BulkReader(const BulkReader&) = delete;
    BulkReader& operator=(const BulkReader&) = delete;

    bool Open(const ConnectInfo& info);
    void Close();

    // Runs a SELECT whose '?' marks take `params` in order (texts, whole numbers, date-times).
    bool Execute(const QString& sql, const QVariantList& params = {});
    // The next block: its number of rows, 0 after the last row, -1 when the database failed.
    int Fetch();
    // Ends the statement (the driver lets go of its rows); the connection stays.
    void Finish() { CloseStatement(); }

    // Column `column` of row `row` of the block; empty for NULL.
    std::string_view Text(int row, int column) const
    {
        const qint64 n = m_lengths[size_t(column) * m_nBlockRows + row];
        return n <= 0 ? std::string_view()
                      : std::string_view(&m_data[(size_t(column) * m_nBlockRows + row) * m_nColumnBytes],
                                         size_t(std::min<qint64>(n, m_nColumnBytes - 1)));
    }
    // The value may be longer than the buffer (it fills it): Text may hold its beginning only.
    bool Truncated(int row, int column) const;
    int Columns() const { return m_nColumns; }

    QString LastError() const { return m_strError; }

private:
    bool Check(short result, short handleType, void* handle, const char* what);
    void CloseStatement();

    int m_nColumns, m_nColumnBytes, m_nBlockRows;
    std::vector<char> m_data;
    std::vector<qint64> m_lengths;   // SQLLEN, one per value
    std::vector<QByteArray> m_paramData;
    std::vector<qint64> m_paramLengths;
    unsigned long m_nFetched = 0;   // SQLULEN rows of the last fetch
    void* m_env = nullptr;
    void* m_dbc = nullptr;
    void* m_stmt = nullptr;
    QString m_strError;
};

}   // namespace vl::db
