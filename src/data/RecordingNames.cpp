#include "data/RecordingNames.h"

#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/CallInfoSet.h"
#include "data/CustomerSet.h"
#include "data/DataSet.h"
#include "data/DeferredWrites.h"
#include "data/MessageSets.h"
#include "platform/db/BulkReader.h"
#include "platform/db/Database.h"
#include "platform/msg/Clock.h"
#include "platform/strings/FormatFill.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <future>
#include <vector>
#include <mutex>

namespace {

// The one mode of GetWaveFileName that uses up a number.
constexpr int kTakeName = 4;
constexpr qint64 kSecondsPerMonth = 2592000;   // 30 days

// Guards g_purgeFactory, which may be replaced while a purge is about to call it.
std::mutex g_factoryLock;
PurgeProgressFactory g_purgeFactory;

// Pads to eight digits: 42 gives "00000042.wav". A number with more digits is not cut, so its name
// is longer.
QString waveName(qint64 number) { return QStringLiteral("%1.wav").arg(number, 8, 10, QLatin1Char('0')); }

// The folder as the file system has it (symbolic links resolved), with a trailing "/".
QString canonicalFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    // Empty for a folder that does not exist, so such a folder contains nothing.
    QString c = QFileInfo(folder).canonicalFilePath();
    if (c.isEmpty())
        return {};
    // The trailing "/" keeps a neighbour with the same beginning out: "/data/rec/" does not match
    // "/data/rec2/a.wav".
    return c.endsWith(QLatin1Char('/')) ? c : c + QLatin1Char('/');
}

// The folders as the file system has them, each with a trailing "/" (those that exist).
QStringList canonicalFolders(const QStringList& folders)
{
    QStringList out;
    for (const QString& f : folders) {
        const QString c = canonicalFolder(f);
        if (!c.isEmpty())
            out << c;
    }
    return out;
}

// True when the files of the folder `parent` lie inside one of the canonical folders; the
// parent is resolved, or judged as written when it is gone.
bool isFolderInside(const QString& parent, const QStringList& canonical)
{
    QString resolved = QFileInfo(parent).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = parent;   // folder already gone: judge the path as written
    if (!resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    return std::any_of(canonical.begin(), canonical.end(), [&](const QString& c) { return resolved.startsWith(c); });
}

// True when `path` is a file inside one of the folders (after resolving its own folder).
bool isInside(const QString& path, const QStringList& folders)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(QDir::cleanPath(path));
    return !info.fileName().isEmpty() && isFolderInside(info.absolutePath(), canonicalFolders(folders));
}

// The folders as configured and as the file system has them, each with a trailing "/": the
// forms in which a recording's path may have been stored.
QStringList folderPrefixes(const QStringList& folders)
{
    QStringList out;
    for (const QString& f : folders) {
        if (f.isEmpty() || !QDir::isAbsolutePath(f))
            continue;
        for (QString p : {QDir::cleanPath(f), canonicalFolder(f)}) {
            if (p.isEmpty())
                continue;
            if (!p.endsWith(QLatin1Char('/')))
                p += QLatin1Char('/');
            if (!out.contains(p))
                out << p;
        }
    }
    return out;
}

}   // namespace

bool IsPathInsideFolders(const QString& path, const QStringList& folders) { return isInside(path, folders); }

QString GetPathFileName(const QString& path)
{
    // Both separators count, so "C:\rec\a.wav" gives "a.wav". Without one, cut is -1 and the whole
    // text is returned.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString GetPathTitle(const QString& path)
{
    const QString name = GetPathFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "a.b.wav" gives "a.b", and its extension is "wav".
    return dot < 0 ? name : name.left(dot);
}

QString GetPathExt(const QString& path)
{
    const QString name = GetPathFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

int SplitString(const QString& text, QChar separator, QStringList& out)
{
    // The list must come in empty; otherwise it is left untouched and -1 returned.
    if (!out.isEmpty())
        return -1;
    for (const QString& piece : text.split(separator)) {
        // Blank pieces are dropped, so "DT| |UM" gives two entries.
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return int(out.size());
}

QString SafeFileNamePart(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            continue;
        out += (c == QLatin1Char('/') || c == QLatin1Char('\\')) ? QLatin1Char('_') : c;
    }
    // One pass can leave a new pair behind: "...." becomes ".." and only then ".", hence the loop.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    return out;
}

void SetPurgeProgressFactory(PurgeProgressFactory factory)
{
    std::lock_guard<std::mutex> g(g_factoryLock);
    g_purgeFactory = std::move(factory);
}

std::optional<DWORD> ReadWaveSequence()
{
    CSystemInfoSet set;
    if (!set.Open()) {
        set.LogError(QStringLiteral("CSystemInfoSet"));
        return std::nullopt;
    }
    if (set.IsEOF()) {
        LogDatabaseError(QStringLiteral("CSystemInfoSet"), QStringLiteral("the SystemInfo row is missing"));
        return std::nullopt;
    }
    // An empty optional means that the counter could not be read, which keeps that case apart from
    // a counter of 0.
    return DWORD(set.m_dwWaveSequence);
}

QString CVelmoraApp::GetWaveFileName(int mode)
{
    // The counter lives in the database and is taken there in one transaction, so two threads
    // or two programs never get the same number; a look (any other mode) takes nothing.
    CSystemInfoSet set;
    auto fail = [&](const QString& error) {
        LogDatabaseError(QStringLiteral("GetWaveFileName"), error);
        return QString();
    };
    if (!set.EnsureConnection())
        return fail(set.GetLastError());
    vl::db::Database& db = set.GetDatabase();
    if (!db.BeginTrans())
        return fail(db.LastError());
    int updated = 1;
    QVariant next;
    const bool take = mode == kTakeName;
    if ((take && !db.Execute(QStringLiteral("UPDATE SystemInfo SET dwWaveSequence = dwWaveSequence + 1"), {}, &updated)) || !db.QueryValue(QStringLiteral("SELECT dwWaveSequence FROM SystemInfo"), {}, &next)) {
        const QString error = db.LastError();
        db.Rollback();
        return fail(error);
    }
    if (updated < 1 || !next.isValid()) {
        db.Rollback();
        return fail(QStringLiteral("the SystemInfo row is missing"));
    }
    if (!db.CommitTrans()) {
        const QString error = db.LastError();
        db.Rollback();
        return fail(error);
    }
    const qint64 value = next.toLongLong();
    m_dwWaveSequence = DWORD(value);
    return waveName(take ? value - 1 : value);
}

qint64 NextNumberAfterFolders(const QStringList& folders, qint64 known)
{
    static const QRegularExpression form(QStringLiteral("(?:^|_)(\\d{8,10})\\.wav(?:\\.bak)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    qint64 next = std::max<qint64>(known, 1);
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            const auto m = form.match(name);
            if (m.hasMatch())
                next = std::max(next, m.captured(1).toLongLong() + 1);
        }
    }
    return next;
}

QString TakeRecordingName(CVelmoraApp& app, const QStringList& folders, int waitMs)
{
    const std::optional<QString> taken = AskWriter([&app] { return app.GetWaveFileName(kTakeName); }, waitMs);
    if (taken && !taken->isEmpty())
        return *taken;
    const qint64 number = NextNumberAfterFolders(folders, app.m_dwWaveSequence);
    app.m_dwWaveSequence = DWORD(number + 1);
    WriteLog(app.m_strAppPath, QStringLiteral("recording number %1 taken from the folders: the recording counter %2").arg(number).arg(taken ? QStringLiteral("cannot be read") : QStringLiteral("did not answer in time")));
    DeferWrite({QStringLiteral("recording counter"),
                QStringLiteral("UPDATE SystemInfo SET dwWaveSequence = %1 WHERE dwWaveSequence <= %2").arg(number + 1).arg(number),
                {},
                {}});
    return waveName(number);
}

bool GiveBackWaveFileName(CVelmoraApp& app, const QString& filePath)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{8,10})\\.wav$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(GetPathFileName(filePath));
    // Only a plain numbered name qualifies, and only when neither the recording nor its ".bak"
    // exists, because otherwise the number is in use.
    if (!m.hasMatch() || QFileInfo::exists(filePath) || QFileInfo::exists(filePath + QStringLiteral(".bak")))
        return false;
    const qint64 number = m.captured(1).toLongLong();
    CSystemInfoSet set;
    int updated = 0;
    // The WHERE makes this work only for the last number taken. Giving back 41 needs a counter of
    // 42; if another caller has moved it to 43, no row changes and the result is false. Test and
    // change are one statement, so nobody can take a number in between.
    if (!set.ExecuteSQL(QStringLiteral("UPDATE SystemInfo SET dwWaveSequence = %1 WHERE dwWaveSequence = %2")
                            .arg(number)
                            .arg(number + 1),
                        {}, &updated)) {
        set.LogError(QStringLiteral("GiveBackWaveFileName"));
        return false;
    }
    // The copy in memory follows only when the database row really changed.
    if (updated > 0)
        app.m_dwWaveSequence = DWORD(number);
    return updated > 0;
}

void CVelmoraApp::LoadElementTable()
{
    m_arrElements.clear();
    QStringList pieces;
    SplitString(vl::strings::LoadString(IDS_RECORDING_NAME_ELEMENTS), QLatin1Char('|'), pieces);
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char(';'));
        if (parts.size() >= 2)
            m_arrElements.append(FileNameElement{parts.at(1), parts.at(0)});
    }
}

void CVelmoraApp::FreeElementTable() { m_arrElements.clear(); }

void CVelmoraApp::SetSelectedElements(const QString& codes)
{
    // Needed before the call, because SplitString refuses a list that is not empty.
    m_arrSelectedElements.clear();
    SplitString(codes, QLatin1Char('|'), m_arrSelectedElements);
}

BOOL CVelmoraApp::IsElementSelected(const QString& code) const { return m_arrSelectedElements.contains(code); }

QString CVelmoraApp::ElementNameToCode(const QString& name) const
{
    for (const FileNameElement& e : m_arrElements)
        if (e.strName == name)
            return e.strCode;
    return {};
}

QString CVelmoraApp::ElementCodeToName(const QString& code) const
{
    for (const FileNameElement& e : m_arrElements)
        if (e.strCode == code)
            return e.strName;
    return {};
}

QString CVelmoraApp::GetElementValue(const QString& code, CCallInfoSet& call, CCustomerSet& customer) const
{
    if (code == QLatin1String("DT")) {
        const QDate d = QDate::fromString(call.m_StartDate, QStringLiteral("yyyyMMdd"));
        if (call.m_StartDate.size() != 8 || !d.isValid())
            return {};
        return vl::strings::FillTimeFormat(vl::strings::LoadString(IDS_RECORDING_DATE_FORMAT), QDateTime(d, QTime(0, 0)));
    }
    if (code == QLatin1String("ST")) {
        const QTime t = QTime::fromString(call.m_StartTime, QStringLiteral("HHmmss"));
        if (call.m_StartTime.size() != 6 || !t.isValid())
            return {};
        return vl::strings::FillTimeFormat(vl::strings::LoadString(IDS_RECORDING_TIME_FORMAT), QDateTime(QDate(2000, 1, 1), t));
    }
    if (code == QLatin1String("DR")) {
        return vl::strings::FormatString(IDS_RECORDING_LENGTH_FORMAT, {call.m_Duration});
    }
    if (code == QLatin1String("UM"))
        return customer.m_Name == QLatin1String("[Noname]") ? QString() : customer.m_Name;
    if (code == QLatin1String("UN"))
        return customer.m_Phone;
    if (code == QLatin1String("JM"))
        return customer.m_JuminID.trimmed();
    return {};
}

QString CVelmoraApp::MakeRecordFileName(CCallInfoSet& call, CCustomerSet& customer) const
{
    QStringList values;
    for (const QString& code : m_arrSelectedElements) {
        // Each value is cleaned before joining, so a name such as "A/B" becomes "A_B" and cannot
        // add a folder to the path.
        const QString v = SafeFileNamePart(GetElementValue(code, call, customer));
        if (!v.isEmpty())
            values << v;
    }
    QString own = GetPathFileName(call.m_WaveFile);
    // Twelve characters are eight digits and ".wav". Taking the last twelve drops elements added
    // earlier: "A_00000041.wav" gives "00000041.wav". A shorter name is replaced by that of the
    // current voice-mail file.
    if (own.size() >= 12)
        own = own.right(12);
    else
        own = GetPathFileName(m_strVoiceMailFile.get());
    own = SafeFileNamePart(own);
    // Values "A" and "123" give "A_123_00000041.wav"; with no values the numbered name stands
    // alone.
    return values.isEmpty() ? own : values.join(QLatin1Char('_')) + QLatin1Char('_') + own;
}

void CVelmoraApp::AutoRemoveOldData()
{
    const QDateTime cutoff = vl::currentClock().localNow().addSecs(-qint64(m_nAutoDeleteMonth.load()) * kSecondsPerMonth);
    const QString cutoffDate = cutoff.toString(QStringLiteral("yyyyMMdd"));
    const QString what = QStringLiteral("AutoRemoveOldData");

    // Desks of an office may share the database: only the rows whose recording this desk holds
    // are removed, those whose file lies in this desk's folders and is there. The rows of other
    // desks (elsewhere, or in folders named like ours but without the file here) stay.
    const QStringList folders{m_strWavePath.get(), m_strVoiceMailPath.get()};
    QStringList terms;
    QVariantList params{cutoffDate};
    for (const QString& prefix : folderPrefixes(folders)) {
        terms << QStringLiteral("WaveFile LIKE ? ESCAPE '\\'");
        params << EscapeLike(prefix) + QLatin1Char('%');
    }
    if (terms.isEmpty())
        return;
    // Only the key and the file of each old row are read. Each folder the rows name is judged
    // and listed once: a clean-up of many rows meets the same day folder for all of them.
    struct Folder {
        bool inside = false;
        QSet<QString> files;   // the regular files it holds (symbolic links followed)
    };
    const QStringList canonical = canonicalFolders(folders);
    QHash<QString, Folder> seen;
    auto folderOf = [&](const QString& parent) -> const Folder& {
        auto it = seen.constFind(parent);
        if (it != seen.constEnd())
            return *it;
        Folder f;
        f.inside = isFolderInside(parent, canonical);
        if (f.inside) {
            QDirIterator entries(parent, QDir::Files | QDir::Hidden);
            while (entries.hasNext()) {
                entries.next();
                f.files.insert(entries.fileName());
            }
        }
        return *seen.insert(parent, std::move(f));
    };
    vl::db::Database db;
    struct OldRow {
        qint64 id;
        QString file;
        bool wave, backup;   // which of the file and its ".bak" are there
    };
    std::vector<OldRow> held;
    auto judge = [&](qint64 id, const QString& file) {
        const QString clean = QDir::cleanPath(file);
        const qsizetype cut = clean.lastIndexOf(QLatin1Char('/'));
        const QString name = clean.mid(cut + 1);
        bool inside, wave, backup;
        if (clean == file && cut >= 0 && !name.isEmpty() && QDir::isAbsolutePath(file)) {
            const Folder& folder = folderOf(cut == 0 ? QStringLiteral("/") : clean.left(cut));
            inside = folder.inside;
            wave = folder.files.contains(name);
            backup = folder.files.contains(name + QStringLiteral(".bak"));
        } else {
            // A path not in its plain form: "..", "." and doubled "/" go as the file system has them.
            inside = isInside(file, folders);
            wave = QFileInfo(file).isFile();
            backup = QFileInfo(file + QStringLiteral(".bak")).isFile();
        }
        if (!inside)
            WriteLog(m_strAppPath, QStringLiteral("AutoRemoveOldData: recording %1 is outside the recording folders, left alone: %2").arg(id).arg(file));
        else if (wave || backup)
            held.push_back({id, file, wave, backup});
    };
    // The rows come through the bulk reader: a clean-up may read tens of thousands. A path longer
    // than its buffer is longer than any path a file can have here, so its row is not this desk's.
    vl::db::BulkReader reader(2, 4096);
    const vl::db::ConnectInfo connect = ::GetDefaultConnect();
    QString error;
    bool read = reader.Open(connect) &&
        reader.Execute(QStringLiteral("SELECT CallInfoID, WaveFile FROM CallInfo WHERE StartDate < ? AND (%1) ORDER BY CallInfoID")
                           .arg(terms.join(QLatin1String(" OR "))),
                       params);
    for (int rows = 0; read && (rows = reader.Fetch()) != 0;) {
        read = rows > 0;
        for (int r = 0; r < rows; ++r) {
            if (reader.Truncated(r, 1))
                continue;
            const std::string_view id = reader.Text(r, 0), file = reader.Text(r, 1);
            judge(QByteArray::fromRawData(id.data(), qsizetype(id.size())).toLongLong(),
                  QString::fromUtf8(file.data(), qsizetype(file.size())));
        }
    }
    if (!read)
        error = reader.LastError();
    reader.Close();
    read = read && db.Open(connect);
    if (!read && error.isEmpty())
        error = db.LastError();
    if (!read) {
        LogDatabaseError(what, error);
        return;
    }
    if (held.empty())
        return;
    const int count = int(held.size());

    std::unique_ptr<IPurgeProgress> progress;
    {
        std::lock_guard<std::mutex> g(g_factoryLock);
        if (g_purgeFactory)
            progress = g_purgeFactory();
    }
    if (progress)
        progress->Start(count, cutoffDate);

    // Rows go in batches, each one statement in a transaction of its own; a batch's files are
    // removed once its rows are gone, so a failed batch leaves rows and files as they were. The
    // files of one batch are removed on a helper thread while the next batch's rows are deleted;
    // each commit flushes the disk, which holds up the removals, so the batches are large.
    constexpr int kBatch = 5000;
    std::future<void> removing;
    for (int first = 0; first < count; first += kBatch) {
        const int end = std::min(count, first + kBatch);
        QStringList ids;
        for (int i = first; i < end; ++i)
            ids << QString::number(held[size_t(i)].id);
        const bool deleted = db.BeginTrans() && db.Execute(QStringLiteral("DELETE FROM CallInfo WHERE CallInfoID IN (%1)").arg(ids.join(QLatin1Char(',')))) && db.CommitTrans();
        if (!deleted) {
            LogDatabaseError(what, db.LastError());
            db.Rollback();
        }
        if (removing.valid())
            removing.get();
        if (deleted) {
            removing = std::async(std::launch::async, [&held, first, end] {
                for (int i = first; i < end; ++i) {
                    const OldRow& row = held[size_t(i)];
                    if (row.wave)
                        QFile::remove(row.file);
                    if (row.backup)
                        QFile::remove(row.file + QStringLiteral(".bak"));
                }
            });
        }
        if (progress)
            progress->SetPos(end);
    }
    if (removing.valid())
        removing.get();
}
