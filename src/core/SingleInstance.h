#pragma once
#include <QString>

// One running copy per program home: an exclusive lock on a file in the user's runtime folder.
// The lock goes with the process, so a copy that was killed leaves nothing stale behind.
// Returns the held descriptor, -1 when another copy holds the lock, -2 when no lock file can be had.
int AcquireSingleInstance(const QString& programFolder);
QString SingleInstanceLockPath(const QString& programFolder);
