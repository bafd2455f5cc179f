// Private-profile (ini) files: read on every call (the files are a few lines long), written by
// editing the one line concerned so that comments, order and unknown lines stay as they are.
#include "platform/profile/IniText.h"
#include "platform/profile/Profile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vl {

// Works in unsigned arithmetic throughout, so overflow wraps instead of being undefined. A sign
// without digits gives 0 with isNumber false.
DWORD ini::leadingDecimal(QStringView text, bool* isNumber)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    DWORD value = 0;
    bool digits = false;
    // Only the digits 0 to 9 count; the first other character ends the number. 4294967297 wraps to
    // 1.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10u + DWORD(text[i].unicode() - u'0');
        digits = true;
    }
    if (isNumber)
        *isNumber = digits;
    return negative ? DWORD(0u - value) : value;
}

namespace {

// Serialises the read-modify-write of every writer in this process.
QMutex g_writeMutex;

const QByteArray kBom("\xEF\xBB\xBF");

struct IniFile {
    bool bom = false;
    bool crlf = false;
    QList<QByteArray> lines;   // as they stand, without their '\n' (a '\r' stays)
};

enum class ReadResult { Ok,
                        Missing,
                        Error };

// Expects a fresh IniFile, since bom is only ever switched on here.
ReadResult readIni(const QString& path, IniFile* ini)
{
    QFile f(path);
    if (!f.exists())
        return ReadResult::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return ReadResult::Error;
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return ReadResult::Error;
    // Taken off the data and remembered, so that the first line holds only text and writeIni can
    // put the mark back.
    if (data.startsWith(kBom)) {
        ini->bom = true;
        data.remove(0, kBom.size());
    }
    if (data.isEmpty())
        return ReadResult::Ok;
    ini->lines = data.split('\n');
    // Splitting "a\nb\n" yields a, b and an empty piece; the last is dropped because writeIni ends
    // every line with '\n'. A file without a final line break gains one when written.
    if (data.endsWith('\n'))
        ini->lines.removeLast();
    // The first line decides the style for lines added later; existing lines keep their own
    // endings.
    ini->crlf = !ini->lines.isEmpty() && ini->lines.first().endsWith('\r');
    return ReadResult::Ok;
}

bool writeIni(const QString& path, const IniFile& ini)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray data;
    if (ini.bom)
        data += kBom;
    for (const QByteArray& line : ini.lines) {
        data += line;
        data += '\n';
    }
    // A failed write makes commit() return false, and the old file then stays as it was.
    f.write(data);
    return f.commit();
}

enum class Kind { Other,
                  Section,
                  Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;    // section or key name, trimmed
    QString value;   // trimmed
};

Parsed parseLine(const QByteArray& raw)
{
    Parsed p;
    // Trimming also removes the '\r' left on the line, so " Port = 80\r" gives the key Port with
    // the value 80.
    const QString text = QString::fromUtf8(raw).trimmed();
    if (text.isEmpty() || text.startsWith(u';'))
        return p;
    if (text.startsWith(u'[')) {
        // The last bracket closes the name and text after it is ignored. A line that opens with a
        // bracket but has none to close it is Other, even if it contains an equals sign.
        const qsizetype end = text.lastIndexOf(u']');
        if (end > 0) {
            p.kind = Kind::Section;
            p.name = text.mid(1, end - 1).trimmed();
        }
        return p;
    }
    // The first equals sign splits the line, so a=b=c is the key a with the value b=c.
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0)
        return p;
    p.name = text.left(eq).trimmed();
    if (p.name.isEmpty())
        return p;
    p.kind = Kind::Key;
    p.value = text.mid(eq + 1).trimmed();
    return p;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A section's lines: its header at `header`, its body up to (not including) `end`.
struct SectionSpan {
    qsizetype header = -1;
    qsizetype end = -1;
};

// With the lines [a], x=1, [b], [a], a search for a gives the spans 0 to 2 and 3 to 4.
QList<SectionSpan> findSections(const IniFile& ini, const QString& section)
{
    QList<SectionSpan> spans;
    for (qsizetype i = 0; i < ini.lines.size(); ++i) {
        const Parsed p = parseLine(ini.lines[i]);
        if (p.kind != Kind::Section)
            continue;
        // A header of any name closes the open span, and this must come before the append, or a
        // repeated header would close its own span.
        if (!spans.isEmpty() && spans.last().end < 0)
            spans.last().end = i;
        if (sameName(p.name, section))
            spans.append({i, -1});
    }
    if (!spans.isEmpty() && spans.last().end < 0)
        spans.last().end = ini.lines.size();
    return spans;
}

// Reads use the first section and the first key of a name, as the system's own reader does.
bool lookup(const IniFile& ini, const QString& section, const QString& key, QString* value)
{
    const QList<SectionSpan> spans = findSections(ini, section);
    if (spans.isEmpty())
        return false;
    // A key found only in a later section of the same name is not seen.
    for (qsizetype i = spans.first().header + 1; i < spans.first().end; ++i) {
        const Parsed p = parseLine(ini.lines[i]);
        if (p.kind == Kind::Key && sameName(p.name, key)) {
            *value = p.value;
            return true;
        }
    }
    return false;
}

QString unquoted(QString value)
{
    // Removes one pair of quotes, which lets a value keep its outer blanks. The size test leaves a
    // lone quote alone.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString cut(QString text, DWORD size)
{
    // The size counts a terminating null, as in the Windows call, so 5 leaves room for 4
    // characters. It must be at least 1 here; GetPrivateProfileString returns early on 0.
    const qsizetype max = qsizetype(size) - 1;
    if (text.size() > max) {
        text.truncate(max);
        // A cut between the halves of a surrogate pair would leave an invalid character, so the
        // first half goes too and the result is one shorter.
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// The file as this process has written it so far: what is in it, then what is still posted to
// it. Never waits for the writer thread (defined with it).
ReadResult readCurrent(const QString& file, IniFile* ini);

bool lookupValue(const QString& section, const QString& key, const QString& file, QString* value)
{
    if (section.isNull() || key.isNull())
        return false;
    IniFile ini;
    if (readCurrent(file, &ini) != ReadResult::Ok)
        return false;
    QString raw;
    if (!lookup(ini, section, key, &raw))
        return false;
    *value = unquoted(raw);
    return true;
}

// A name as a log line shows it: line breaks written as escapes.
QString shown(QString name)
{
    return name.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
}

bool hasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// Adds just the '\r' where the file uses it, since writeIni supplies the '\n'.
QByteArray newLine(const IniFile& ini, const QString& text)
{
    QByteArray line = text.toUtf8();
    if (ini.crlf)
        line += '\r';
    return line;
}

bool isBlank(const QByteArray& line)
{
    return line.trimmed().isEmpty();
}

// Applies one write to the lines; false when nothing changed.
bool apply(IniFile& ini, const QString& section, const QString& key, const QString& value)
{
    QList<SectionSpan> spans = findSections(ini, section);
    if (key.isNull()) {
        // Every section of that name goes, from the last so that the spans stay valid.
        for (qsizetype s = spans.size() - 1; s >= 0; --s)
            ini.lines.remove(spans[s].header, spans[s].end - spans[s].header);
        return !spans.isEmpty();
    }
    if (spans.isEmpty()) {
        if (value.isNull())
            return false;
        if (!ini.lines.isEmpty() && !isBlank(ini.lines.last()))
            ini.lines.append(newLine(ini, QString()));
        ini.lines.append(newLine(ini, QLatin1Char('[') + section + QLatin1Char(']')));
        ini.lines.append(newLine(ini, key + QLatin1Char('=') + value));
        return true;
    }
    const SectionSpan span = spans.first();
    qsizetype lastKey = span.header;
    QList<qsizetype> matches;
    QString storedKey;
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const Parsed p = parseLine(ini.lines[i]);
        if (p.kind != Kind::Key)
            continue;
        lastKey = i;
        if (sameName(p.name, key)) {
            if (matches.isEmpty())
                storedKey = p.name;
            matches.append(i);
        }
    }
    if (value.isNull()) {
        for (qsizetype m = matches.size() - 1; m >= 0; --m)
            ini.lines.removeAt(matches[m]);
        return !matches.isEmpty();
    }
    if (!matches.isEmpty()) {
        // A line that would stand as it is needs no write (a synced write is slow on a busy disk).
        const QByteArray line = newLine(ini, storedKey + QLatin1Char('=') + value);
        if (ini.lines[matches.first()] == line)
            return false;
        ini.lines[matches.first()] = line;
        return true;
    }
    // New keys go after the section's last key, before the blank lines and comments that lead
    // into the next section.
    ini.lines.insert(lastKey + 1, newLine(ini, key + QLatin1Char('=') + value));
    return true;
}

// Names that would not read back as the same section or key are refused. A ']' inside a section
// name is fine: a header is read up to its last ']'. Null when the names can be written.
const char* nameError(const PrivateProfileWrite& w)
{
    if (w.section.isEmpty() || w.section.trimmed() != w.section || hasLineBreak(w.section))
        return "section";
    const QString& key = w.key;
    if (!key.isNull()) {
        const QString k = key.trimmed();
        if (k.isEmpty() || k != key || hasLineBreak(key) || key.contains(u'=') || key.startsWith(u'[') || key.startsWith(u';'))
            return "key";
    }
    return nullptr;
}

// Applies the writes whose names can be written; false when nothing changed.
bool applyAll(IniFile& ini, const QList<PrivateProfileWrite>& writes)
{
    bool changed = false;
    for (const PrivateProfileWrite& w : writes) {
        if (nameError(w))
            continue;
        // A line break would end the line and let the rest be read as other keys.
        QString text = w.value;
        if (!text.isNull()) {
            text.replace(u'\r', u' ');
            text.replace(u'\n', u' ');
        }
        changed = apply(ini, w.section, w.key, text) || changed;
    }
    return changed;
}

// One read, the writes in order, and one write of the file when anything changed. A refused
// name is said so and makes the result false; the other writes still go in.
bool writeNow(const QList<PrivateProfileWrite>& writes, const QString& file)
{
    bool ok = true;
    for (const PrivateProfileWrite& w : writes) {
        if (const char* what = nameError(w)) {
            const QString& name = qstrcmp(what, "section") == 0 ? w.section : w.key;
            qWarning("%s: %s name \"%s\" cannot be written", qPrintable(file), what, qPrintable(shown(name)));
            ok = false;
        }
    }
    QMutexLocker lock(&g_writeMutex);
    IniFile ini;
    if (readIni(file, &ini) == ReadResult::Error)
        return false;
    if (applyAll(ini, writes) && !writeIni(file, ini))
        return false;
    return ok;
}

// The writer thread of posted writes: started on first use, ended at exit after it has written
// everything. A file has at most one batch waiting; later posts join it, so the writes keep
// their order and a busy disk gets one write for many posts.
class PostedWrites {
public:
    ~PostedWrites()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
        lock.unlock();
        if (m_worker.joinable())
            m_worker.join();
    }
    void post(const QList<PrivateProfileWrite>& writes, const QString& file)
    {
        const QString name = canonical(file);
        std::lock_guard<std::mutex> lock(m_mutex);
        auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [&](const Batch& b) { return b.name == name; });
        if (waiting != m_queue.end())
            waiting->writes += writes;
        else
            m_queue.push_back({name, file, writes});
        if (!m_worker.joinable())
            m_worker = std::thread([this] { run(); });
        m_wake.notify_all();
    }
    // Returns once nothing posted to the file before is still to be written.
    void waitFor(const QString& file)
    {
        const QString name = canonical(file);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] {
            return m_writing != name && std::none_of(m_queue.begin(), m_queue.end(), [&](const Batch& b) { return b.name == name; });
        });
    }
    void flush()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return m_queue.empty() && m_writing.isNull(); });
    }
    // What is still to be written to the file, in order, and how many batches have been written.
    QList<PrivateProfileWrite> pending(const QString& file, quint64* written)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *written = m_written;
        QList<PrivateProfileWrite> writes;
        if (m_writing.isNull() && m_queue.empty())
            return writes;
        const QString name = canonical(file);
        if (m_writing == name)
            writes = m_writingWrites;
        for (const Batch& b : m_queue)
            if (b.name == name)
                writes += b.writes;
        return writes;
    }
    quint64 written()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }

private:
    struct Batch {
        QString name;   // the file's absolute path, to find a batch again
        QString file;
        QList<PrivateProfileWrite> writes;
    };
    static QString canonical(const QString& file) { return QFileInfo(file).absoluteFilePath(); }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;   // stopped with nothing left to write
            Batch batch = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = batch.name;
            m_writingWrites = batch.writes;
            lock.unlock();
            if (!writeNow(batch.writes, batch.file))
                qWarning("%s: settings could not be written", qPrintable(batch.file));
            lock.lock();
            m_writing = QString();
            m_writingWrites.clear();
            ++m_written;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::deque<Batch> m_queue;
    QString m_writing;   // the file of the batch being written now, null when none
    QList<PrivateProfileWrite> m_writingWrites;
    quint64 m_written = 0;   // batches written
    bool m_stop = false;
    std::thread m_worker;
};

PostedWrites& posted()
{
    static PostedWrites instance;
    return instance;
}

ReadResult readCurrent(const QString& file, IniFile* ini)
{
    for (;;) {
        quint64 before = 0;
        const QList<PrivateProfileWrite> waiting = posted().pending(file, &before);
        IniFile read;
        ReadResult result = readIni(file, &read);
        // A batch written meanwhile may be in what was read or not: read again. Writes still
        // waiting may be in it already; applying them again changes nothing.
        if (posted().written() != before)
            continue;
        if (result == ReadResult::Error)
            return result;
        if (!waiting.isEmpty() && applyAll(read, waiting))
            result = ReadResult::Ok;
        *ini = std::move(read);
        return result;
    }
}

}   // namespace

// Returns the length of the text after cutting, also when out is null. A key that exists with an
// empty value gives an empty text, not the default.
DWORD GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                              QString* out, DWORD size, const QString& file)
{
    if (out)
        out->clear();
    if (size == 0)
        return 0;
    QString value;
    if (!lookupValue(section, key, file, &value)) {
        value = defaultValue;
        // Only trailing blanks are taken off the default; leading ones stay.
        while (!value.isEmpty() && value.back().isSpace())
            value.chop(1);
    }
    value = cut(value, size);
    if (out)
        *out = value;
    return DWORD(value.size());
}

UINT GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue, const QString& file)
{
    QString value;
    // Unlike the string read, an empty value gives the default here. A value that doesn't start
    // with a number, such as "abc", gives 0.
    if (!lookupValue(section, key, file, &value) || value.isEmpty())
        return UINT(defaultValue);
    return ini::leadingDecimal(value);
}

BOOL WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file)
{
    return WritePrivateProfileStrings({{section, key, value}}, file);
}

BOOL WritePrivateProfileStrings(const QList<PrivateProfileWrite>& writes, const QString& file)
{
    if (file.isEmpty())
        return FALSE;
    posted().waitFor(file);
    return writeNow(writes, file) ? TRUE : FALSE;
}

void PostPrivateProfileStrings(const QList<PrivateProfileWrite>& writes, const QString& file)
{
    if (!file.isEmpty() && !writes.isEmpty())
        posted().post(writes, file);
}

void FlushPrivateProfileWrites() { posted().flush(); }

QStringList GetPrivateProfileSectionNames(const QString& file)
{
    IniFile ini;
    QStringList names;
    if (readCurrent(file, &ini) != ReadResult::Ok)
        return names;
    for (const QByteArray& line : ini.lines) {
        const Parsed p = parseLine(line);
        if (p.kind == Kind::Section && !names.contains(p.name, Qt::CaseInsensitive))
            names.append(p.name);
    }
    return names;
}

QStringList GetPrivateProfileKeys(const QString& section, const QString& file)
{
    IniFile ini;
    QStringList keys;
    if (readCurrent(file, &ini) != ReadResult::Ok)
        return keys;
    const QList<SectionSpan> spans = findSections(ini, section);
    if (spans.isEmpty())
        return keys;
    for (qsizetype i = spans.first().header + 1; i < spans.first().end; ++i) {
        const Parsed p = parseLine(ini.lines[i]);
        if (p.kind == Kind::Key && !keys.contains(p.name, Qt::CaseInsensitive))
            keys.append(p.name);
    }
    return keys;
}

}   // namespace vl
