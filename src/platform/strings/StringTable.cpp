// String tables in our own text format (resources/strings/README.md): the Korean tables are
// compiled in as Qt resources, language packs are read from files of the same format.
#include "platform/strings/StringTable.h"

#include <QFile>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QSet>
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

constexpr unsigned kMaxId = 0xFFFF;   // string, dialog, menu, control and item ids are 16-bit

// What all lookups share. The other members are read and written under lock; the parsed built-in
// texts stay outside because they do not change once loaded.
struct State {
    QReadWriteLock lock;
    Table table = Table::Main;
    bool packLoaded = false;
    QString packName;
    Texts pack;
    std::function<void(const QString&)> missingLog;
    QSet<QString> reported;   // "string 61207", "dialog 138/1024": logged once each
};

State& state()
{
    static State s;
    return s;
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Takes ASCII digits only, so signs, blanks and the digits of other scripts are refused before
// toUInt sees them. 65535 passes, 65536 does not, and a number too large for unsigned fails
// through ok.
bool parseId(QStringView text, unsigned* id)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    bool ok = false;
    *id = text.toUInt(&ok);
    return ok && *id <= kMaxId;
}

// All or nothing: the first fault ends the parse, and out is written only at the end, so the
// caller's texts survive a failure.
bool parsePack(QByteArray data, Texts* out, QString* error)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding happens in this assignment, so hasError() can be asked only after it.
    const QString text = decoder(data);
    if (decoder.hasError())
        return fail(error, QStringLiteral("not UTF-8 text"));

    Texts texts;
    QMap<unsigned, QString>* section = nullptr;
    bool inSection = false;   // an unknown section's lines are passed over
    QString sectionName;
    // These are views into text, which must stay alive and unchanged while they are used.
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        // A # makes a comment only in the first column; one inside an entry's text is kept.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return fail(error, where + QStringLiteral("unterminated section header"));
            const QString name = line.mid(1, line.size() - 2).toString().simplified();
            const QStringList words = name.split(u' ');
            inSection = true;
            sectionName = name;
            if (name == u"strings") {
                section = &texts.strings;
            } else if (words[0] == u"dialog" || words[0] == u"menu") {
                unsigned id = 0;
                if (words.size() != 2 || !parseId(words[1], &id))
                    return fail(error, where + QStringLiteral("bad section header \"%1\"").arg(name));
                // operator[] creates the map on first use and finds it again when the same header
                // returns, so an id repeated across both parts is still refused as a duplicate.
                section = words[0] == u"dialog" ? &texts.dialogs[id] : &texts.menus[id];
            } else {
                section = nullptr;
            }
            continue;
        }
        if (!inSection)
            return fail(error, where + QStringLiteral("entry before the first section header"));
        if (!section)
            continue;
        // Only the first tab separates; later ones belong to the text. tab is -1 when there is
        // none and 0 when the id is empty. An entry with nothing after the tab is valid and stores
        // an empty text.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            return fail(error, where + QStringLiteral("expected id<TAB>text"));
        const QStringView idText = line.left(tab);
        unsigned id = 0;
        if (!parseId(idText, &id))
            return fail(error, where + QStringLiteral("bad id \"%1\"").arg(idText));
        if (section->contains(id))
            return fail(error, where + QStringLiteral("id %1 defined twice in [%2]").arg(id).arg(sectionName));
        QString value;
        if (!UnescapeText(line.mid(tab + 1), &value))
            return fail(error, where + QStringLiteral("bad escape in id %1").arg(id));
        section->insert(id, value);
    }
    *out = std::move(texts);
    return true;
}

// A failure gives empty texts and a warning, since parsePack leaves texts alone when it fails. The
// resources must be registered before the file is opened.
Texts loadBuiltin(const char* resource)
{
    initStringResources();
    QFile f(QString::fromLatin1(resource));
    Texts texts;
    QString error;
    if (!f.open(QIODevice::ReadOnly) || !parsePack(f.readAll(), &texts, &error))
        qWarning("built-in texts %s cannot be read: %s", resource, qPrintable(error));
    return texts;
}

// Both tables are parsed on the first call, whichever is asked for, and live until the program
// ends. That is why references into them may be handed out without the lock.
const Texts& builtin(Table table)
{
    static const Texts mainTexts = loadBuiltin(":/vl/strings/RcKor.txt");
    static const Texts dialbookTexts = loadBuiltin(":/vl/strings/RcDialbookKor.txt");
    return table == Table::Dialbook ? dialbookTexts : mainTexts;
}

// The text of an id in one section kind: the pack's, else the built-in one. A loaded pack that
// lacks an id the program has is a fault of the pack: logged once, the Korean text shown.
template <typename Section>
QString lookup(Section section, const QString& what)
{
    State& s = state();
    QString line;
    QString text;
    {
        // This block must end before ReportPackFault, which takes the same lock for writing and
        // would deadlock inside it. The text is copied out here because the pack can be replaced
        // as soon as the lock is released.
        QReadLocker lock(&s.lock);
        const QString* found = s.packLoaded ? section(s.pack) : nullptr;
        if (found)
            return *found;
        // An id that the built-in table lacks too is not reported and gives an empty text.
        const QString* korean = section(builtin(s.table));
        if (!korean)
            return QString();
        text = *korean;
        if (!s.packLoaded)
            return text;
        line = QStringLiteral("language pack %1 has no text for %2").arg(s.packName, what);
    }
    ReportPackFault(what, line);
    return text;
}

// Null means the id is absent, which differs from an empty text: a pack's empty text is returned
// as it is, without turning to the Korean one.
const QString* find(const QMap<unsigned, QString>& map, unsigned id)
{
    const auto it = map.constFind(id);
    return it == map.constEnd() ? nullptr : &*it;
}

const QString* find(const QMap<unsigned, QMap<unsigned, QString>>& map, unsigned outer, unsigned id)
{
    const auto it = map.constFind(outer);
    return it == map.constEnd() ? nullptr : find(*it, id);
}

}   // namespace

// The lambda says where to look; lookup() runs it on the pack, then on the built-in texts if
// needed. The second argument is the key that limits the log to one line, for instance "string
// 61207".
QString LoadString(unsigned id)
{
    return lookup([id](const Texts& t) { return find(t.strings, id); }, QStringLiteral("string %1").arg(id));
}

QString DialogText(unsigned dialog, unsigned control)
{
    return lookup([=](const Texts& t) { return find(t.dialogs, dialog, control); },
                  QStringLiteral("dialog %1 control %2").arg(dialog).arg(control));
}

QString MenuText(unsigned menu, unsigned item)
{
    return lookup([=](const Texts& t) { return find(t.menus, menu, item); },
                  QStringLiteral("menu %1 item %2").arg(menu).arg(item));
}

// Checking and inserting under one write lock lets only one thread report a key. The sink is
// copied and called after the lock is released, so it may look up texts itself without a deadlock.
void ReportPackFault(const QString& what, const QString& line)
{
    State& s = state();
    std::function<void(const QString&)> sink;
    {
        QWriteLocker lock(&s.lock);
        if (s.reported.contains(what))
            return;
        s.reported.insert(what);
        sink = s.missingLog;
    }
    if (sink)
        sink(line);
    else
        qWarning("%s", qPrintable(line));
}

QString LoadBuiltinString(unsigned id)
{
    State& s = state();
    QReadLocker lock(&s.lock);
    const QString* text = find(builtin(s.table).strings, id);
    return text ? *text : QString();
}

bool LoadLanguagePack(const QString& folder, const QString& name)
{
    Texts pack;
    QString error;
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".lang");
    // Read and parsed before the lock is taken, so lookups wait only for the swap and a bad file
    // changes nothing.
    if (!ReadPack(path, &pack, &error)) {
        qWarning("language pack %s not loaded: %s", qPrintable(path), qPrintable(error));
        return false;
    }
    State& s = state();
    QWriteLocker lock(&s.lock);
    s.pack = std::move(pack);
    s.packName = name;
    s.packLoaded = true;
    // A new pack starts with no reported keys, so its gaps are logged even if the last pack had
    // the same ones.
    s.reported.clear();
    return true;
}

void UnloadLanguagePack()
{
    State& s = state();
    QWriteLocker lock(&s.lock);
    s.pack = Texts();
    s.packName.clear();
    s.packLoaded = false;
    s.reported.clear();
}

QString LoadedPackName()
{
    State& s = state();
    QReadLocker lock(&s.lock);
    return s.packName;
}

// Changes only the built-in side: a loaded pack still answers first.
void SelectBuiltinTable(Table table)
{
    State& s = state();
    QWriteLocker lock(&s.lock);
    s.table = table;
}

// An empty function brings back the warning. The old sink may still be running in another thread
// when this returns, since ReportPackFault calls its copy without the lock.
void SetMissingTextLog(std::function<void(const QString&)> sink)
{
    State& s = state();
    QWriteLocker lock(&s.lock);
    s.missingLog = std::move(sink);
}

const Texts& BuiltinTexts(Table table)
{
    return builtin(table);
}

QMap<unsigned, QString> BuiltinTable(Table table)
{
    return builtin(table).strings;
}

bool ReadPack(const QString& path, Texts* out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, f.errorString());
    const QByteArray data = f.readAll();
    // readAll() has no way to signal a failed read, so the error is checked apart; otherwise a
    // cut-off file could pass as a shorter pack.
    if (f.error() != QFileDevice::NoError)
        return fail(error, f.errorString());
    Texts texts;
    if (!parsePack(data, &texts, error))
        return false;
    if (out)
        *out = std::move(texts);
    return true;
}

// The whole file must parse, dialogs and menus included, although only the strings are handed on.
bool ReadPack(const QString& path, QMap<unsigned, QString>* out, QString* error)
{
    Texts texts;
    if (!ReadPack(path, &texts, error))
        return false;
    if (out)
        *out = std::move(texts.strings);
    return true;
}

// Works left to right, so two backslashes and an n give a backslash and an n, not a line break. A
// lone backslash at the end fails. On failure out holds the part read so far.
bool UnescapeText(QStringView in, QString* out)
{
    out->clear();
    out->reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != u'\\') {
            *out += in[i];
            continue;
        }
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

}   // namespace vl::strings
