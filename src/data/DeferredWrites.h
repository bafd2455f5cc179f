#pragma once
// Rows that must not be lost when the database is locked, read-only or gone (a caller's
// message, a call's history row): they are written in order on a thread of their own, and a row
// the database refuses is kept and tried again, with growing pauses, until it is taken. The
// thread that hands a row over never waits for the database.
//
// Log lines: the first refusal of a row ("<what>: <error>; kept until the database answers"),
// and the row written after all ("<what>: written after <n> tries").
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

struct DeferredRow {
    QString what;   // names the row in the log
    QString sql;    // one statement; '?' marks take `params`
    QVariantList params;
    std::function<void()> written;   // on the writer's thread, once the row is in
};

// Hands the row to the writer; it is tried at once unless earlier rows still wait.
void DeferWrite(DeferredRow row);

// Runs `job` once on the writer's thread (after the rows handed over before it have been tried)
// and returns its result, unless that takes longer than `waitMs`: then nullopt, and a job that
// has not started yet never runs.
std::optional<QString> AskWriter(std::function<QString()> job, int waitMs);

// Waits up to `waitMs` until every row handed over is written; false when some are still kept.
bool FlushDeferredWrites(int waitMs);

// At exit: a last try of the kept rows within `waitMs`; what is still kept then is logged as
// lost, and the writer ends (it starts again on the next row).
void StopDeferredWrites(int waitMs);

// The pause before the next try of a kept row after `tries` refusals: 1 s, doubling to 30 s.
int DeferredRetryMs(int tries);
