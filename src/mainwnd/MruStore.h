#pragma once
// The rows of MRUInfo that the number box and the prefix box keep: recent numbers (Flag 1) and
// outside-line prefixes (Flag 2). Each function reopens the set it is given; failures are written
// to the daily log and reported by the result.
#include "data/MessageSets.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mru {

constexpr LONG kFlagDialNumber = 1;
constexpr LONG kFlagPrefix = 2;

// Every recent number, newest first. Empty when the rows cannot be read.
QStringList LoadDialNumbers(CMruSet& set);
// Deletes the first recent-number row holding `text`. True when the rows could be read and
// either no row held it or it was deleted.
bool DeleteDialNumber(CMruSet& set, const QString& text);
// Adds a recent-number row for `text` unless one holds it already. False on a database failure.
bool StoreDialNumber(CMruSet& set, const QString& text);

struct PrefixRow {
    LONG id = 0;
    QString prefix;
    QString content;
};

enum class PrefixOrder {
    ByUse,        // Param descending (rows without one last), then newest first: the prefix box
    NewestFirst   // the prefix dialog
};

QList<PrefixRow> LoadPrefixes(CMruSet& set, PrefixOrder order);
// Writes row `id`, or a new prefix row when `id` is 0; the written row's key goes to `savedId`.
// False when nothing was written (also when row `id` does not exist).
bool SavePrefix(CMruSet& set, LONG id, const QString& prefix, const QString& content, LONG* savedId = nullptr);
// Deletes prefix row `id`; false when it does not exist or could not be deleted.
bool DeletePrefix(CMruSet& set, LONG id);

}   // namespace mru
