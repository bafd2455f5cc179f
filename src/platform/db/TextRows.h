#pragma once
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vl::db {

// "SELECT columns FROM from [WHERE where] [ORDER BY order]": the program's own texts, never a
// user's.
struct TextQuery {
    QString columns, from, where, order;
};

// Reads every row of `query` and hands each to `row` as
// its columns' texts (NULL as empty), in the query's order. An office's rows come through the
// bulk reader, whose cost per value is a copy; a row with a value longer than its buffer is read
// again whole through `db` by its key, the first column, and handed after the others. False
// with `error` when the database failed.
bool ReadTextRows(const ConnectInfo& source, Database& db, const TextQuery& query, const std::function<void(const QStringList&)>& row,
                  QString* error);

}   // namespace vl::db
