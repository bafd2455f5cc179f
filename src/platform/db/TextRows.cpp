/*
 * Builds a SELECT from the query's parts and reads it in two passes. The first fetches blocks of
 * rows through a bulk reader of its own, hands on the rows that fit and keeps the keys of the cut
 * ones; the second selects by each kept key through `db`. Both passes use the same statement
 * builder, so the query's filter holds in each.
 */
#include "platform/db/TextRows.h"

#include "platform/db/BulkReader.h"

#include <QSqlQuery>

namespace vl::db {

bool ReadTextRows(const ConnectInfo& source, Database& db, const TextQuery& query, const std::function<void(const QStringList&)>& row,
                  QString* error)
{
    // Counts commas, so "id, name, note" gives 3; an expression with a comma of its own would
    // count as two columns.
    const int count = int(query.columns.count(QLatin1Char(','))) + 1;
    // The statement with `also` as a further condition.
    auto statement = [&](const QString& also) {
        QStringList conditions;
        // Without the brackets, "a = 1 OR b = 2" joined to a key condition would bind the AND to b
        // = 2 alone.
        if (!query.where.isEmpty())
            conditions << QStringLiteral("(%1)").arg(query.where);
        if (!also.isEmpty())
            conditions << also;
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(query.columns, query.from);
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QLatin1String(" AND "));
        return sql;
    };
    QStringList whole;   // keys of the rows read again
    {
        BulkReader reader(count, 1024);
        const QString order = query.order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + query.order;
        bool read = reader.Open(source) && reader.Execute(statement({}) + order);
        QStringList texts;
        // A positive result is the number of rows in the block, 0 ends the loop, and a negative
        // one clears `read`.
        for (int n = 0; read && (n = reader.Fetch()) != 0;) {
            read = n > 0;
            for (int r = 0; read && r < n; ++r) {
                texts.clear();
                bool cut = false;
                for (int c = 0; c < count && !cut; ++c) {
                    cut = reader.Truncated(r, c);
                    const std::string_view v = reader.Text(r, c);
                    texts << QString::fromUtf8(v.data(), qsizetype(v.size()));
                }
                if (!cut)
                    row(texts);
                else if (!whole.contains(texts[0]))
                    whole << texts[0];
            }
        }
        // Rows handed over before the failure have already reached the caller.
        if (!read) {
            *error = reader.LastError();
            return false;
        }
    }
    const QString key = query.columns.section(QLatin1Char(','), 0, 0).trimmed();
    for (const QString& k : whole) {
        // The key is put in as an integer, so the first column must hold whole numbers.
        const bool read = db.Select(statement(QStringLiteral("%1 = %2").arg(key).arg(k.toLongLong())), {}, [&](const QSqlQuery& q) {
            QStringList texts;
            for (int c = 0; c < count; ++c)
                texts << q.value(c).toString();
            row(texts);
            return true;
        });
        if (!read) {
            *error = db.LastError();
            return false;
        }
    }
    return true;
}

}   // namespace vl::db
