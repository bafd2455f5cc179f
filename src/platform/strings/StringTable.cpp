// String tables in our own text format (resources/strings/README.md): the Korean tables are
// compiled in as Qt resources, language packs are read from files of the same format.
#include "platform/strings/StringTable.h"

#include <QFile>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QStringDecoder>
#include <QWriteLocker>

#include <algorithm>

// Resources of a static library are registered by hand; the macro must be used outside any
// namespace.
static void initStringResources()
{
    Q_INIT_RESOURCE(vl_strings);
}

namespace vl::strings {

namespace {

constexpr unsigned kMaxId = 0xFFFF;   // string ids are 16-bit

// Shared by the whole process; lock guards the other four fields. packLoaded is kept apart from
// pack because a pack without a single entry still counts as loaded.
struct State {
    QReadWriteLock lock;
    Table table = Table::Main;
    bool packLoaded = false;
    QString packName;
    QMap<unsigned, QString> pack;
};

// Built on the first call, which the language makes once only even when several threads arrive
// together.
State& state()
{
    static State s;
    return s;
}

// Returns false in each case, so a parser can report and leave in one statement; error may be
// null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Works line by line into a local table and moves it to out only at the end, so a failure on the
// last line leaves out as it was.
bool parsePack(QByteArray data, QMap<unsigned, QString>* out, QString* error)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(data);
    if (decoder.hasError())
        return fail(error, QStringLiteral("not UTF-8 text"));

    QMap<unsigned, QString> table;
    enum { None, Strings, Other } section = None;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Only one carriage return is taken off, so CRLF files work and a header still ends with
        // its bracket. Other trailing blanks stay, since they belong to the text.
        QStringView line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return fail(error, where + QStringLiteral("unterminated section header"));
            // Only [strings] is read for now; dialog and menu sections are passed over.
            section = line.mid(1, line.size() - 2).trimmed() == u"strings" ? Strings : Other;
            continue;
        }
        // Comes before the entry checks, so lines of a passed-over section need not have the
        // id<TAB>text form. Headers are handled above, which lets a later [strings] section be
        // read again.
        if (section == Other)
            continue;
        if (section == None)
            return fail(error, where + QStringLiteral("entry before the first section header"));
        const qsizetype tab = line.indexOf(u'\t');
        // Covers two cases: -1 when there is no tab and 0 when the id is empty. Only the first tab
        // separates; later ones stay in the text.
        if (tab <= 0)
            return fail(error, where + QStringLiteral("expected id<TAB>text"));
        const QStringView idText = line.left(tab);
        bool ok = false;
        const unsigned id = idText.toUInt(&ok);
        // toUInt alone would take "+12" as 12; the digit check turns away signs and blanks around
        // the number.
        if (!ok || id > kMaxId || !std::all_of(idText.begin(), idText.end(), [](QChar c) { return c.isDigit(); }))
            return fail(error, where + QStringLiteral("bad string id \"%1\"").arg(idText));
        if (table.contains(id))
            return fail(error, where + QStringLiteral("string %1 defined twice").arg(id));
        QString value;
        if (!UnescapeText(line.mid(tab + 1), &value))
            return fail(error, where + QStringLiteral("bad escape in string %1").arg(id));
        table.insert(id, value);
    }
    *out = std::move(table);
    return true;
}

// On failure the table is empty and a warning is logged, so lookups in it give empty strings.
QMap<unsigned, QString> loadBuiltin(const char* resource)
{
    initStringResources();
    QFile f(QString::fromLatin1(resource));
    QMap<unsigned, QString> table;
    QString error;
    if (!f.open(QIODevice::ReadOnly) || !parsePack(f.readAll(), &table, &error))
        qWarning("built-in string table %s cannot be read: %s", resource, qPrintable(error));
    return table;
}

// The first call parses both tables, whichever is asked for. They are never changed afterwards, so
// the returned reference stays good without the state lock.
const QMap<unsigned, QString>& builtin(Table table)
{
    static const QMap<unsigned, QString> mainTable = loadBuiltin(":/vl/strings/RcKor.txt");
    static const QMap<unsigned, QString> dialbookTable = loadBuiltin(":/vl/strings/RcDialbookKor.txt");
    return table == Table::Dialbook ? dialbookTable : mainTable;
}

} // namespace

QString LoadString(unsigned id)
{
    State& s = state();
    QReadLocker lock(&s.lock);
    // The fallback works id by id: an id the pack lacks is still answered from the built-in table.
    // The result is a copy, so it outlives a later change of pack.
    if (s.packLoaded) {
        const auto it = s.pack.constFind(id);
        if (it != s.pack.constEnd())
            return *it;
    }
    return builtin(s.table).value(id);
}

bool LoadLanguagePack(const QString& folder, const QString& name)
{
    QMap<unsigned, QString> pack;
    QString error;
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".lang");
    // Reading and parsing happen before the lock is taken, so lookups are not held up by the file.
    // On failure the state is untouched and a pack loaded earlier stays active.
    if (!ReadPack(path, &pack, &error)) {
        qWarning("language pack %s not loaded: %s", qPrintable(path), qPrintable(error));
        return false;
    }
    State& s = state();
    QWriteLocker lock(&s.lock);
    s.pack = std::move(pack);
    s.packName = name;
    s.packLoaded = true;
    return true;
}

void UnloadLanguagePack()
{
    State& s = state();
    QWriteLocker lock(&s.lock);
    s.pack.clear();
    s.packName.clear();
    s.packLoaded = false;
}

QString LoadedPackName()
{
    State& s = state();
    QReadLocker lock(&s.lock);
    return s.packName;
}

void SelectBuiltinTable(Table table)
{
    State& s = state();
    QWriteLocker lock(&s.lock);
    s.table = table;
}

QMap<unsigned, QString> BuiltinTable(Table table)
{
    return builtin(table);
}

bool ReadPack(const QString& path, QMap<unsigned, QString>* out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, f.errorString());
    const QByteArray data = f.readAll();
    // readAll reports no failure itself; without this check a read that broke off could pass as a
    // shorter pack.
    if (f.error() != QFileDevice::NoError)
        return fail(error, f.errorString());
    QMap<unsigned, QString> table;
    if (!parsePack(data, &table, error))
        return false;
    // With a null out the file is only checked.
    if (out)
        *out = std::move(table);
    return true;
}

// Clears out first; on false it holds the part converted before the bad escape.
bool UnescapeText(QStringView in, QString* out)
{
    out->clear();
    out->reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != u'\\') {
            *out += in[i];
            continue;
        }
        // Steps to the character behind the backslash, so a pair is consumed together: C:\\new
        // gives C:\new, not a line break. A lone backslash at the end fails.
        if (++i == in.size())
            return false;
        switch (in[i].unicode()) {
        case u'n': *out += u'\n'; break;
        case u't': *out += u'\t'; break;
        case u'\\': *out += u'\\'; break;
        default: return false;
        }
    }
    return true;
}

} // namespace vl::strings
