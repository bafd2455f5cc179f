#include "platform/db/TextRows.h"

#include "platform/db/BulkReader.h"

#include <QSqlQuery>

namespace vl::db {

bool ReadTextRows(const ConnectInfo& source, Database& db, const QString& columns, const QString& from, const QString& order,
                  const std::function<void(const QStringList&)>& row, QString* error)
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, from);
    const QString ordered = order.isEmpty() ? sql : sql + QStringLiteral(" ORDER BY ") + order;
    const int count = int(columns.count(QLatin1Char(','))) + 1;
    QStringList whole;   // keys of the rows read again
    {
        BulkReader reader(count, 1024);
        bool read = reader.Open(source) && reader.Execute(ordered);
        QStringList texts;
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
        if (!read) {
            *error = reader.LastError();
            return false;
        }
    }
    const QString key = columns.section(QLatin1Char(','), 0, 0).trimmed();
    for (const QString& k : whole) {
        const bool read = db.Select(sql + QStringLiteral(" WHERE %1 = %2").arg(key).arg(k.toLongLong()), {}, [&](const QSqlQuery& q) {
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
