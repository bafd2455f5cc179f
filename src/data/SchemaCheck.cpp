/*
 * Probes the database with queries that name the required columns and fetch no rows, then turns
 * the failures into one message for the user. ReportOlderDatabase opens the default connection,
 * has CheckDatabase run the probes with the path from InstallScript, and sends a non-empty result
 * to both the log and a message box.
 */
#include "data/SchemaCheck.h"

#include "core/Log.h"
#include "core/ProgramHome.h"
#include "data/DataSet.h"

#include <QCoreApplication>
#include <QStringList>

namespace velmora::schema {

namespace {

struct Need {
    const char* what;
    const char* sql;
};

// WHERE 1 = 0 makes each query return no rows, so only the table, view and column names are put to
// the test.
constexpr Need kNeeds[] = {
    {"CallerLog.CallerLogID", "SELECT CallerLogID FROM CallerLog WHERE 1 = 0"},
    {"QryCallerIDInfo.CallerLogID", "SELECT CallerLogID FROM QryCallerIDInfo WHERE 1 = 0"},
    {"CallerLogDays", "SELECT Calls, Seconds FROM CallerLogDays WHERE 1 = 0"},
    {"DialbookDays", "SELECT Calls, Seconds FROM DialbookDays WHERE 1 = 0"},
};

}   // namespace

QString CheckDatabase(vl::db::Database& db, const QString& script, const QString& home)
{
    QStringList missing;
    for (const Need& need : kNeeds) {
        if (!db.Execute(QString::fromLatin1(need.sql)))
            missing << QString::fromLatin1(need.what);
    }
    if (missing.isEmpty())
        return {};
    // The three-argument arg() fills all places in one pass, so a "%1" inside a path stays as it
    // is.
    return QStringLiteral("The database of the data source VelmoraID is older than this program (it lacks %1).\n"
                          "Close the programs and run\n    bash %2 %3\n"
                          "to bring it up to date; every row is kept.")
        .arg(missing.join(QStringLiteral(", ")), script, home);
}

bool ReportOlderDatabase(const QString& program, const QString& home)
{
    vl::db::Database db;
    if (!db.Open(GetDefaultConnect()))
        return true;
    const QString older = CheckDatabase(db, InstallScript(QCoreApplication::applicationDirPath()), home);
    if (older.isEmpty())
        return true;
    // simplified() folds the line breaks into blanks for the log; the box keeps them.
    WriteLog(home, program + QStringLiteral(": ") + older.simplified());
    ShowMessageBox(program + QStringLiteral(": ") + older);
    return false;
}

QString InstallScript(const QString& executableFolder)
{
    const QString data = InstalledDataFolder(executableFolder);
    return data.isEmpty() ? QStringLiteral("scripts/install-db.sh") : data + QStringLiteral("/install-db.sh");
}

}   // namespace velmora::schema
