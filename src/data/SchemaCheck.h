#pragma once
#include "platform/db/Database.h"

#include <QString>

// What this build reads that a database installed by an older release lacks: the call lists'
// key and the day summaries. The programs never change the schema; install-db.sh upgrades an
// older database in place and keeps every row.
namespace velmora::schema {

// Empty when the database has everything; else the text that tells the user so and how to
// upgrade: the installation script (`script`, as the user finds it) on the program's `home`.
QString CheckDatabase(vl::db::Database& db, const QString& script, const QString& home);

// The installation script as the user finds it: beside the installed data, else in the source
// tree's scripts folder.
QString InstallScript(const QString& executableFolder);

// Tells the user of `program` (in a message box and the daily log of `home`) when the database
// of the data source is older than this build. False then; true when it is current or cannot be
// opened (a failure the program meets on its own).
bool ReportOlderDatabase(const QString& program, const QString& home);

}   // namespace velmora::schema
