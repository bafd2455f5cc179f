/*
 * Finds WAVE files that no database row names and queues a row for each. ReadNamedRecordings first
 * gathers the names the database knows; then the voice-mail folder and the recordings folder are
 * searched, and files that match the naming pattern and are in none of the relevant sets go to the
 * adopt lambda. Lengths come from ReadLayout, which finds the chunks, and RealDataBytes, which
 * measures the data by file size instead of trusting the header. An unfinished header is completed
 * in the file itself before the row is queued through DeferWrite.
 */
#include "data/RecordingAdoption.h"

#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/DataSet.h"
#include "data/DeferredWrites.h"
#include "data/RecordingNames.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

namespace {

// The offsets count from the start of the file. They stay at -1 until a data chunk is met, which
// is how ReadLayout tells that there was none.
struct Layout {
    qint64 dataSizeAt = -1;   // offset of the data chunk's size field
    qint64 dataAt = -1;       // its first byte
    quint32 declared = 0;
    quint32 riffDeclared = 0;
    quint32 bytesPerSecond = 0;
    quint16 blockAlign = 0;
};

// Walks the chunks from offset 12, just past the RIFF header, and gives nullopt unless a format
// chunk comes before the data chunk and states a nonzero byte rate. Callers can therefore divide
// by bytesPerSecond.
std::optional<Layout> ReadLayout(QFile& f)
{
    const qint64 size = f.size();
    char head[12];
    if (f.read(head, 12) != 12 || memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Layout l;
    l.riffDeclared = qFromLittleEndian<quint32>(head + 4);
    qint64 at = 12;
    bool format = false;
    while (at + 8 <= size) {
        char chunk[8];
        if (!f.seek(at) || f.read(chunk, 8) != 8)
            break;
        const quint32 length = qFromLittleEndian<quint32>(chunk + 4);
        // A format chunk shorter than 16 bytes is skipped like an unknown one, since reading 16
        // bytes from it would run into the next chunk.
        if (memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
            char fmt[16];
            if (f.read(fmt, 16) != 16)
                return std::nullopt;
            l.bytesPerSecond = qFromLittleEndian<quint32>(fmt + 8);
            l.blockAlign = qFromLittleEndian<quint16>(fmt + 12);
            format = true;
        } else if (memcmp(chunk, "data", 4) == 0) {
            l.dataSizeAt = at + 4;
            l.dataAt = at + 8;
            l.declared = length;
            // The walk ends at the data chunk because its declared length may be unfinished and
            // could not be used to find what follows.
            break;
        }
        // Chunks are padded to an even length and the pad byte is not part of the declared length:
        // a chunk of 5 bytes moves on by 8 + 5 + 1 = 14. Widening to qint64 keeps a huge length
        // from wrapping round and moving backwards.
        at += 8 + qint64(length) + (length & 1);
    }
    if (!format || l.dataAt < 0 || l.bytesPerSecond == 0)
        return std::nullopt;
    return l;
}

qint64 RealDataBytes(const Layout& l, qint64 fileSize)
{
    // The program's recordings end with their data chunk; a header that a recording never
    // finished tells less than the file holds.
    qint64 bytes = fileSize - l.dataAt;
    // Drops a sample block that was only partly written: with a blockAlign of 4, 1003 bytes count
    // as 1000.
    if (l.blockAlign > 1)
        bytes -= bytes % l.blockAlign;
    return std::max<qint64>(bytes, 0);
}

// The rows' recording names: voice mail by file name, call recordings by full path, queued
// messages and replies by their attachment (full paths, ';'-separated). Nullopt when the
// database cannot tell.
struct Named {
    QSet<QString> voiceMail, callRecordings, attachments;
};

// All three queries must succeed. With one list incomplete, recordings that do have a row would
// look like orphans and get a second one.
std::optional<Named> ReadNamedRecordings()
{
    vl::db::Database db;
    if (!db.Open(GetDefaultConnect())) {
        LogDatabaseError(QStringLiteral("AdoptOrphanRecordings"), db.LastError());
        return std::nullopt;
    }
    Named named;
    auto collect = [&](const QString& sql, QSet<QString>& into, bool split) {
        QSqlQuery q(db.Handle());
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            LogDatabaseError(QStringLiteral("AdoptOrphanRecordings"), vl::db::ErrorText(q.lastError()));
            return false;
        }
        while (q.next()) {
            const QString value = q.value(0).toString();
            for (const QString& piece : split ? value.split(QLatin1Char(';')) : QStringList{value})
                if (!piece.trimmed().isEmpty())
                    into.insert(QDir::cleanPath(piece.trimmed()));
        }
        return true;
    };
    if (!collect(QStringLiteral("SELECT WaveFile FROM VmsInfo"), named.voiceMail, false) || !collect(QStringLiteral("SELECT WaveFile FROM CallInfo"), named.callRecordings, false) || !collect(QStringLiteral("SELECT fattatchfile FROM VStampMail"), named.attachments, true))
        return std::nullopt;
    return named;
}

QString DateOf(const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMdd")); }
QString TimeOf(const QDateTime& t) { return t.toString(QStringLiteral("HHmmss")); }

}   // namespace

std::optional<RecordingFacts> ReadRecordingFacts(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<Layout> l = ReadLayout(f);
    if (!l)
        return std::nullopt;
    RecordingFacts facts;
    facts.fileSize = f.size();
    facts.dataBytes = RealDataBytes(*l, facts.fileSize);
    // Whole seconds, rounded down: 40000 bytes at 16000 per second give 2.
    facts.seconds = int(facts.dataBytes / l->bytesPerSecond);
    facts.headerFinished = l->declared == facts.dataBytes && qint64(l->riffDeclared) == facts.fileSize - 8;
    return facts;
}

bool FinishRecordingHeader(const QString& path)
{
    QFile f(path);
    // ReadWrite keeps the file's contents; opening it with WriteOnly alone would truncate the
    // recording.
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const std::optional<Layout> l = ReadLayout(f);
    if (!l)
        return false;
    const qint64 data = RealDataBytes(*l, f.size());
    char riff[4], chunk[4];
    // The RIFF size leaves out the first 8 bytes of the file. With the data at offset 44 and 1000
    // bytes of it, 44 + 1000 - 8 = 1036 is written at offset 4 and 1000 in the data chunk's size
    // field.
    qToLittleEndian<quint32>(quint32(l->dataAt + data - 8), riff);
    qToLittleEndian<quint32>(quint32(data), chunk);
    return f.seek(4) && f.write(riff, 4) == 4 && f.seek(l->dataSizeAt) && f.write(chunk, 4) == 4;
}

int AdoptOrphanRecordings(CVelmoraApp& app)
{
    const QString voiceFolder = app.m_strVoiceMailPath.get();
    const QString waveFolder = app.m_strWavePath.get();
    const std::optional<Named> named = ReadNamedRecordings();
    // Without the names nothing can be called an orphan, so no file is touched.
    if (!named)
        return 0;
    // Voice mail must be named by its number alone, as in 00000012.wav. A call recording may have
    // other text before the number if "_" separates them, as in Kim_00000012.wav.
    static const QRegularExpression numbered(QStringLiteral("^\\d{8,10}\\.wav$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression recording(QStringLiteral("(?:^|_)\\d{8,10}\\.wav$"), QRegularExpression::CaseInsensitiveOption);
    const QString home = app.m_strAppPath.get();
    int adopted = 0;

    // A recording's facts and its header finished; nullopt (logged) when it is no recording.
    auto facts = [&](const QString& path) -> std::optional<RecordingFacts> {
        std::optional<RecordingFacts> f = ReadRecordingFacts(path);
        // If the header cannot be completed, the facts already read still stand, as they rest on
        // the file size and not on the header.
        if (f && !f->headerFinished && FinishRecordingHeader(path))
            f = ReadRecordingFacts(path);
        return f;
    };
    // A row for the recording, written when the database takes writes.
    auto adopt = [&](const QString& path, bool voiceMail) {
        const std::optional<RecordingFacts> f = facts(path);
        // A call recording not longer than the minimum gets no row when it is recorded either.
        if (!f || (!voiceMail && f->seconds <= app.m_nRecSec))
            return;
        const QDateTime end = QFileInfo(path).lastModified();
        const QDateTime start = end.addSecs(-f->seconds);
        // The zeros for NotifiedTel and NotifiedEmail make an adopted voice message count as
        // pending in CVMSInfoSet::CountPending.
        const QString sql = voiceMail ? QStringLiteral("INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, "
                                                       "Contents, fCompressed, NotifiedTel, NotifiedEmail, DialNumber) "
                                                       "VALUES (1, ?, ?, %1, ?, %2, '', 0, 0, 0, '')")
                                      : QStringLiteral("INSERT INTO CallInfo (CustomerID, Contents, WaveFile, StartDate, StartTime, EndDate, "
                                                       "EndTime, Priority, Duration, fCompressed, fHaveSentToServer, WaveFileSize) "
                                                       "VALUES (1, '', ?, ?, ?, ?, ?, 3, %1, 0, 0, %2)");
        // Voice mail is stored by its name in the voice-mail folder, a call recording by its path.
        const QVariantList params = voiceMail ? QVariantList{DateOf(start), TimeOf(start), GetPathFileName(path)}
                                              : QVariantList{path, DateOf(start), TimeOf(start), DateOf(end), TimeOf(end)};
        DeferWrite({QStringLiteral("AdoptOrphanRecordings"), sql.arg(f->seconds).arg(f->fileSize), params, {}});
        WriteLog(home, QStringLiteral("%1 without a row adopted: %2 (%3 s, %4 bytes)").arg(voiceMail ? QStringLiteral("voice mail") : QStringLiteral("call recording"), path).arg(f->seconds).arg(f->fileSize));
        // Counts rows handed to DeferWrite, not rows already in the table.
        ++adopted;
    };

    if (!voiceFolder.isEmpty()) {
        for (const QFileInfo& info : QDir(voiceFolder).entryInfoList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name)) {
            const QString path = QDir::cleanPath(info.absoluteFilePath());
            // Rows name voice mail by file name but attachments by full path, so each set is asked
            // in its own form. The attachment test keeps recorded replies out.
            if (numbered.match(info.fileName()).hasMatch() && !named->voiceMail.contains(info.fileName()) && !named->attachments.contains(path))
                adopt(path, true);
        }
    }

    if (!waveFolder.isEmpty()) {
        QDirIterator it(waveFolder, {QStringLiteral("*.wav")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        // The paths are gathered before any is adopted, because adopting may write to the files,
        // and sorting makes the order the same on each run.
        while (it.hasNext())
            paths << QDir::cleanPath(it.next());
        paths.sort();
        for (const QString& path : paths) {
            const QFileInfo info(path);
            // The voice-mail folder may lie inside the recordings folder.
            if (!voiceFolder.isEmpty() && QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(voiceFolder))
                continue;
            if (recording.match(info.fileName()).hasMatch() && !named->callRecordings.contains(path) && !named->attachments.contains(path))
                adopt(path, false);
        }
    }
    return adopted;
}
