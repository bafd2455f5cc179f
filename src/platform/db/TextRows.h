#pragma once
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vl::db {

// Reads every row of "SELECT `columns` FROM `from` [ORDER BY `order`]" and hands each to `row` as
// its columns' texts (NULL as empty), in the query's order. An office's rows come through the
// bulk reader, whose cost per value is a copy; a row with a value longer than its buffer is read
// again whole through `db` by its key, the first column, and handed after the others. False
// with `error` when the database failed.
bool ReadTextRows(const ConnectInfo& source, Database& db, const QString& columns, const QString& from, const QString& order,
                  const std::function<void(const QStringList&)>& row, QString* error);

}   // namespace vl::db
