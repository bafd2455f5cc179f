/*
 * Turns recorder and player states, byte counts and paths into button sets, texts and file names
 * without touching a window. Only CopyFileOver reads or writes files, and only PlayerSection keeps
 * state. Its SetMarks takes the marks of a file and OnRelease may drop the section, which later
 * SetMarks calls respect. Unknown rates and block sizes, given as 0, are accepted and never
 * divided by.
 */
#include "mainwnd/WaveDialogLogic.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

RecorderButtons RecorderButtonsFor(int state, bool allowRecord)
{
    // The values stand in the order play, pause, stop, record, mixer. An unknown state leaves all
    // five off.
    RecorderButtons b{};
    switch (state) {
    case kRecorderPlaying: b = {false, true, true, false, false}; break;
    case kRecorderLoaded:
    case kRecorderStopped: b = {true, false, false, true, true}; break;
    case kRecorderRecording: b = {false, false, true, false, false}; break;
    case kRecorderNoFile: b = {false, false, false, true, true}; break;
    default: break;
    }
    if (!allowRecord)
        b.record = b.mixer = false;
    return b;
}

QString CutAtSemicolon(const QString& path)
{
    const qsizetype at = path.indexOf(QLatin1Char(';'));
    return at > 0 ? path.left(at) : path;
}

QString RecorderTempFile(const QString& tempFolder, const QString& programFolder)
{
    static const QString kName = QStringLiteral("Velmora_temp.wav");
    if (!tempFolder.isEmpty())
        return QDir(tempFolder).filePath(kName);
    return programFolder + QLatin1Char('/') + kName;
}

QString RecorderSecondsText(DWORD bytes, DWORD bytesPerSec)
{
    const double seconds = bytesPerSec ? double(bytes) / double(bytesPerSec) : 0.0;
    return QString::asprintf("%.1f", seconds);
}

QString WithWaveExtension(const QString& name)
{
    // The search starts at the second character: "memo" becomes "memo.wav", ".memo" becomes
    // ".memo.wav", and "memo.old" stays as it is.
    if (name.indexOf(QLatin1Char('.'), 1) < 0)
        return name + QStringLiteral(".wav");
    return name;
}

bool CopyFileOver(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty())
        return false;
    // Source and target are the same file, so there is nothing to copy and success only means that
    // it exists.
    if (QDir::cleanPath(QDir(from).absolutePath()) == QDir::cleanPath(QDir(to).absolutePath()))
        return QFile::exists(from);
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // Written beside the target and renamed over it at the end: a failure leaves the old file.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        // A negative count is a read error and 0 is the end of the file; only the latter may reach
        // commit().
        if (n < 0) {
            target.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (target.write(buffer, n) != n) {
            target.cancelWriting();
            return false;
        }
    }
    return target.commit();
}

PlayerButtons PlayerButtonsFor(int state)
{
    // While playing only the bar, pause and stop are on, so not even close is offered. Unknown
    // states count as empty.
    switch (state) {
    case kPlayerLoaded: return {true, true, true, true, true, false, false, true};
    case kPlayerPlaying: return {false, false, false, false, true, true, true, false};
    default: return {true, false, false, false, false, false, false, true};
    }
}

int BlockSeconds(DWORD blocks, DWORD blockBytes, DWORD bytesPerSec)
{
    if (!bytesPerSec || !blockBytes)
        return 0;
    // The product is formed in 64 bits because it can exceed a DWORD: 500000 blocks of 10000 bytes
    // are 5000000000 bytes. Fractions are dropped, so 9 blocks of 1000 bytes at 8000 per second
    // give 1.
    return int(std::uint64_t(blocks) * blockBytes / bytesPerSec);
}

int ByteSeconds(DWORD bytes, DWORD bytesPerSec) { return bytesPerSec ? int(bytes / bytesPerSec) : 0; }

QString PlayerTimeText(int seconds, int language)
{
    return language == 18 ? QString::fromUtf8("%1.00 (초)").arg(seconds) : QStringLiteral("%1.00 (sec.)").arg(seconds);
}

void PlayerSection::SetMarks(DWORD startBytes, DWORD endBytes, DWORD blockBytes)
{
    // With blocks of 8000 bytes, marks at 20000 and 52000 give blocks 2 to 6. A mark of 0 counts
    // as not set.
    m_bActive = startBytes != 0 && endBytes != 0 && blockBytes != 0 && !m_bIgnore;
    m_nStart = m_bActive ? int(startBytes / blockBytes) : 0;
    m_nEnd = m_bActive ? int(endBytes / blockBytes) : 0;
}

void PlayerSection::OnRelease(int position)
{
    // Both ends belong to the section: with blocks 2 to 6, a release at 6 keeps it and one at 7
    // drops it for good.
    if (Active() && (position < m_nStart || position > m_nEnd))
        m_bIgnore = true;
}
