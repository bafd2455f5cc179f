/*
 * Reads the viewer's menu and dialog texts from sectioned UTF-8 files and looks them up by section
 * and id. The shared object starts with the built-in texts, and Load can later put a language pack
 * in their place. Both go through Parse, which collects its result aside and hands it over after
 * the last line, so a malformed file leaves the earlier texts as they were. A lookup that finds
 * nothing gives an empty string.
 */
#include "dialbook/DialbookTexts.h"

#include "platform/strings/StringTable.h"

#include <QFile>
#include <QStringDecoder>

namespace dialbook {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

CResourceTexts::CResourceTexts() { LoadBuiltin(); }

void CResourceTexts::LoadBuiltin()
{
    // The string table registers the built-in tables' resources on first use.
    vl::strings::BuiltinTable(vl::strings::Table::Dialbook);
    QFile f(QStringLiteral(":/vl/strings/RcDialbookKor.txt"));
    QString error;
    if (!f.open(QIODevice::ReadOnly) || !Parse(f.readAll(), &m_sections, &error))
        qWarning("built-in viewer texts cannot be read: %s", qPrintable(error));
}

bool CResourceTexts::Load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, f.errorString());
    QMap<QString, QMap<unsigned, QString>> sections;
    if (!Parse(f.readAll(), &sections, error))
        return false;
    // Replaces the texts and does not merge them: an id the pack lacks is empty afterwards, not
    // built-in.
    m_sections = std::move(sections);
    return true;
}

QString CResourceTexts::MenuText(unsigned menu, unsigned id) const
{
    return m_sections.value(QStringLiteral("menu %1").arg(menu)).value(id);
}

QString CResourceTexts::DialogText(unsigned dialog, unsigned id) const
{
    return m_sections.value(QStringLiteral("dialog %1").arg(dialog)).value(id);
}

bool CResourceTexts::Parse(const QByteArray& bytes, QMap<QString, QMap<unsigned, QString>>* out, QString* error)
{
    QByteArray data = bytes;
    // A byte order mark is dropped so that it cannot become part of the first line.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(data);
    if (decoder.hasError())
        return fail(error, QStringLiteral("not UTF-8 text"));
    QMap<QString, QMap<unsigned, QString>> sections;
    QString section;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return fail(error, where + QStringLiteral("unterminated section header"));
            // Blanks are evened out to match the lookup keys: "[ menu   128 ]" becomes "menu 128".
            const QString name = line.mid(1, line.size() - 2).trimmed().toString().simplified();
            // Any other section gets an empty name, and its lines are skipped unchecked up to the
            // next header.
            section = name.startsWith(QLatin1String("menu ")) || name.startsWith(QLatin1String("dialog ")) ? name : QString();
            continue;
        }
        if (section.isEmpty())
            continue;   // the string table and sections read elsewhere
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        // Without a tab, or with nothing before it, ok stays false and the line is refused.
        const unsigned id = tab > 0 ? line.left(tab).toUInt(&ok) : 0;
        if (!ok || id > 0xFFFF)
            return fail(error, where + QStringLiteral("expected id<TAB>text"));
        QString value;
        if (!vl::strings::UnescapeText(line.mid(tab + 1), &value))
            return fail(error, where + QStringLiteral("bad escape"));
        // A section may be opened twice, but an id repeated within it fails the whole file.
        if (sections[section].contains(id))
            return fail(error, where + QStringLiteral("id %1 defined twice").arg(id));
        sections[section].insert(id, value);
    }
    *out = std::move(sections);
    return true;
}

CResourceTexts& Texts()
{
    static CResourceTexts texts;
    return texts;
}

} // namespace dialbook
