#pragma once
#include "platform/WinTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CVelmoraApp;

// Path pieces, with "/" (and "\" of names stored by older versions) as separators.
QString GetPathFileName(const QString& path);   // "name.ext"; empty when the path names no file
QString GetPathTitle(const QString& path);      // "name"
QString GetPathExt(const QString& path);        // "ext", without the dot
// Appends the trimmed, non-empty pieces between separators to `out`, which must be empty
// (else -1 and nothing is done); returns their number.
int SplitString(const QString& text, QChar separator, QStringList& out);

// True when `path` names a file inside one of the folders (symbolic links of its folder resolved):
// the rule for which recording files a row may have removed or renamed.
bool IsPathInsideFolders(const QString& path, const QStringList& folders);

// A piece of a file name made from stored data: no path separator, no "..", no control
// character.
QString SafeFileNamePart(const QString& text);

// The recording counter of SystemInfo at start-up; nullopt when the database cannot be read.
std::optional<DWORD> ReadWaveSequence();

// The next recording name ("%08d.wav") for a thread that must not wait for the database (the
// answering machine's, with a caller on the line): the counter is taken on the database's own
// thread, and when that has not answered within `waitMs` (locked, read-only, gone) the number is
// the first one after every recording in `folders` and the counter last seen. Such a number is
// logged, and the counter is raised past it once the database answers.
QString TakeRecordingName(CVelmoraApp& app, const QStringList& folders, int waitMs);
// The first number after `known` - 1 and after every recording file in `folders`: "%08d.wav", a
// name that ends in "_%08d.wav" (renamed after its elements), and those moved aside to ".bak".
qint64 NextNumberAfterFolders(const QStringList& folders, qint64 known);

// Gives back the number of a recording that was discarded (its file name as GetWaveFileName(4)
// made it). The counter goes back only while that number is the last one taken and no file of
// that name exists, so a number whose file is still there is never handed out again.
bool GiveBackWaveFileName(CVelmoraApp& app, const QString& filePath);

// The progress window of the old-recording clean-up, supplied by the user interface.
class IPurgeProgress {
public:
    virtual ~IPurgeProgress() = default;
    virtual void Start(int rowCount, const QString& cutoffDate) = 0;   // cutoffDate "YYYYMMDD"
    virtual void SetPos(int position) = 0;                             // 1-based row
};
using PurgeProgressFactory = std::function<std::unique_ptr<IPurgeProgress>()>;
void SetPurgeProgressFactory(PurgeProgressFactory factory);
