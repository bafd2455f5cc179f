/*
 * Reads a vCard file into contacts in one pass over its physical lines. ReadVCards joins continued
 * lines into a logical line, ParseProperty splits that into name, parameters and value, and
 * TakeProperty decodes the value and stores it in a CardBuilder, which END:VCARD turns into a
 * contact. A logical line is known to be complete only when the next line does not continue it, so
 * a property is taken one step late. The first error ends the reading, and the failure carries the
 * line number where it arose.
 */
#include "addrimport/VCardReader.h"

#include "addrimport/ImportTexts.h"
#include "addrimport/TextDecode.h"

#include <QSet>
#include <algorithm>

namespace addrimport {

namespace {

// A physical line or, once continuations are joined to it, a logical one; the number stays that of
// the first physical line, so errors point to where the property starts.
struct Line {
    QByteArray text;
    int line = 0;
};

struct Property {
    QString name;                            // upper case, group prefix removed
    QList<QPair<QString, QString>> params;   // name upper case; bare 2.1 values named TYPE or ENCODING
    QByteArray value;
    int line = 0;

    // The first parameter of that name wins. Absent gives an empty text, which callers treat like
    // a missing setting: no transfer encoding, or UTF-8 for the character set.
    QString Param(const QString& key) const
    {
        for (const auto& p : params)
            if (p.first == key)
                return p.second;
        return {};
    }
    // Every TYPE value, lower case, comma lists split; PREF=n counts as "pref".
    QSet<QString> Types() const
    {
        QSet<QString> out;
        for (const auto& p : params) {
            if (p.first == QLatin1String("TYPE")) {
                for (const QString& t : p.second.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    out << t.trimmed().toLower();
            } else if (p.first == QLatin1String("PREF")) {
                out << QStringLiteral("pref");
            }
        }
        return out;
    }
};

// Compares the whole line without outer blanks or case: " begin:vcard " matches BEGIN:VCARD, while
// "BEGIN:VCARD;X" does not.
bool IsLine(const QByteArray& text, const char* what)
{
    return text.trimmed().compare(what, Qt::CaseInsensitive) == 0;
}

bool StartsWithBlank(const QByteArray& text) { return !text.isEmpty() && (text[0] == ' ' || text[0] == '\t'); }

// Numbers count from 1 and include blank lines, which stay in the list because a blank line can
// end a value.
QList<Line> SplitLines(const QByteArray& bytes)
{
    QList<Line> lines;
    int number = 1;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray text = bytes.mid(start, end - start);
        if (text.endsWith('\r'))
            text.chop(1);
        // A newline at the end of the file opens no further line: "a\n" gives one line, "a\n\n"
        // two. A last line without a newline is kept when it has text.
        if (end < bytes.size() || !text.isEmpty())
            lines.append({text, number});
        ++number;
        start = end + 1;
    }
    return lines;
}

// Splits "group.NAME;param;param:value". False when the line has no ':' outside quotes.
bool ParseProperty(const Line& line, Property* out)
{
    const QByteArray& t = line.text;
    qsizetype i = 0;
    while (i < t.size() && t[i] != ';' && t[i] != ':')
        ++i;
    if (i >= t.size())
        return false;
    QString name = QString::fromLatin1(t.left(i)).trimmed().toUpper();
    // "item1.TEL" becomes "TEL"; without a dot lastIndexOf gives -1 and the name stays whole.
    name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    out->name = name;
    out->line = line.line;
    out->params.clear();
    while (i < t.size() && t[i] == ';') {
        ++i;
        QByteArray param;
        bool quoted = false;
        // Inside quotes ';' and ':' are ordinary characters, and the quotes themselves are
        // dropped: LABEL="a:b" is one parameter with the value a:b. A quote left open runs to the
        // end of the line, so the test for ':' below fails.
        while (i < t.size() && (quoted || (t[i] != ';' && t[i] != ':'))) {
            if (t[i] == '"')
                quoted = !quoted;
            else
                param += t[i];
            ++i;
        }
        const QString p = QString::fromUtf8(param).trimmed();
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        // With '=' the name is put in upper case and the value keeps its case, so "type=Cell" is
        // stored as TYPE and Cell.
        if (eq >= 0) {
            out->params.append({p.left(eq).trimmed().toUpper(), p.mid(eq + 1).trimmed()});
        } else if (!p.isEmpty()) {
            // vCard 2.1 writes bare values: "TEL;CELL;HOME:", "NOTE;QUOTED-PRINTABLE:".
            const QString upper = p.toUpper();
            // A bare word is an encoding if it is one of these four and a type otherwise, so later
            // code finds both under the names that newer versions write out.
            const bool encoding = upper == QLatin1String("QUOTED-PRINTABLE") || upper == QLatin1String("BASE64") ||
                upper == QLatin1String("8BIT") || upper == QLatin1String("7BIT");
            out->params.append({encoding ? QStringLiteral("ENCODING") : QStringLiteral("TYPE"), p});
        }
    }
    if (i >= t.size() || t[i] != ':')
        return false;
    // Everything after the first unquoted colon, so "TEL;VALUE=uri:tel:+12" keeps the value
    // "tel:+12".
    out->value = t.mid(i + 1);
    return true;
}

bool IsQuotedPrintable(const Property& p)
{
    return p.Param(QStringLiteral("ENCODING")).compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0;
}

// BASE64 is the name used in version 2.1, B the one in 3.0.
bool IsBase64(const Property& p)
{
    const QString e = p.Param(QStringLiteral("ENCODING"));
    return e.compare(QLatin1String("BASE64"), Qt::CaseInsensitive) == 0 || e.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Each "=XY" becomes one byte: "=41" gives 4 * 16 + 1 = 65, the letter A. Other bytes are copied,
// and '=' without two hex digits after it fails the value.
bool DecodeQuotedPrintable(const QByteArray& in, QByteArray* out)
{
    out->clear();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            *out += in[i];
            continue;
        }
        if (i + 1 == in.size())
            break;   // a soft line break at the very end
        // The length is tested before the digits are read, and lo is looked up only after hi was
        // good, so the index stays inside the value. "=4" at the end gives -1 and fails.
        const int hi = i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
        const int lo = hi >= 0 ? HexDigit(in[i + 2]) : -1;
        if (lo < 0)
            return false;
        *out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// The value as text: transfer encoding undone, then read in its character set.
bool ValueText(const Property& p, QString* out, ImportError* error)
{
    QByteArray bytes = p.value;
    if (IsQuotedPrintable(p)) {
        QByteArray decoded;
        if (!DecodeQuotedPrintable(bytes, &decoded)) {
            *error = ImportError::At(p.line, IDS_BAD_QP);
            return false;
        }
        bytes = decoded;
    } else if (IsBase64(p)) {
        // fromBase64 skips characters outside its alphabet, so blanks left over from joined lines
        // do no harm and this branch has no error of its own.
        bytes = QByteArray::fromBase64(bytes.trimmed());
    }
    const QString charset = p.Param(QStringLiteral("CHARSET"));
    // The character set describes the bytes after the transfer encoding is undone, so this has to
    // come last.
    switch (DecodeText(bytes, charset, out)) {
    case Decode::Ok:
        return true;
    case Decode::UnknownCharset:
        *error = ImportError::At(p.line, IDS_UNKNOWN_CHARSET, {charset});
        return false;
    case Decode::BadText:
        *error = ImportError::At(p.line, IDS_BAD_TEXT, {charset.isEmpty() ? QStringLiteral("UTF-8") : charset});
        return false;
    }
    return false;
}

// Turns \n and \N into a line break and removes the backslash before a comma, semicolon, colon or
// backslash. A backslash before another character, or at the very end, stays as written.
QString Unescape(const QString& in)
{
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c != QLatin1Char('\\') || i + 1 == in.size()) {
            out += c;
            continue;
        }
        const QChar n = in[i + 1];
        if (n == QLatin1Char('n') || n == QLatin1Char('N'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char(',') || n == QLatin1Char(';') || n == QLatin1Char('\\') || n == QLatin1Char(':'))
            out += n;
        else {
            out += c;
            out += n;
        }
        // Steps over the escaped character too, so in \\n the second backslash is used up and the
        // result is a backslash and an n, not a line break.
        ++i;
    }
    return out;
}

// The components of a structured value (N, ADR, ORG), split at unescaped ';'.
QStringList Components(const QString& value)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The pair is copied with its backslash, since Unescape still has to see it.
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            current += value[i];
            current += value[i + 1];
            ++i;
        } else if (value[i] == QLatin1Char(';')) {
            parts << Unescape(current).trimmed();
            current.clear();
        } else {
            current += value[i];
        }
    }
    // The last part has no ';' after it. An empty value therefore gives one empty component, not
    // an empty list.
    parts << Unescape(current).trimmed();
    return parts;
}

// Drops blank parts so that no doubled separators arise: "", "Main St 1", "", "Town" with ", "
// gives "Main St 1, Town".
QString JoinNonEmpty(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(separator);
}

// Collects the values of one card until its end, since the choices among them (which name, which
// number first) need the whole card. It is replaced by a fresh one at BEGIN:VCARD, so nothing
// carries over from the card before.
struct CardBuilder {
    QString fn, n, org, email, address, label;
    QStringList notes;
    bool emailPref = false, addressPref = false;
    struct Number {
        ImportContact::NumberKind kind;
        QString value;
        bool pref;
    };
    QList<Number> numbers;

    ImportContact Build(int line) const
    {
        ImportContact c;
        c.line = line;
        // The formatted name comes first, then the one composed from N, then the organisation, so
        // a company card without a person still gets a name.
        c.name = !fn.isEmpty() ? fn : !n.isEmpty() ? n
                                                   : org;
        QList<Number> ordered = numbers;
        // Preferred numbers go to the front and the rest keep their file order, which needs a
        // stable sort: A, B (preferred), C becomes B, A, C. The order matters because the numbers
        // are handed to the contact one by one.
        std::stable_sort(ordered.begin(), ordered.end(), [](const Number& a, const Number& b) { return a.pref && !b.pref; });
        for (const Number& number : ordered)
            c.AddNumber(number.kind, number.value);
        c.email = email;
        // LABEL stands in only when no ADR gave an address.
        c.address = !address.isEmpty() ? address : label;
        QStringList noteLines;
        // The organisation heads the notes unless it already serves as the name.
        if (!org.isEmpty() && c.name != org)
            noteLines << org;
        noteLines << notes;
        c.notes = noteLines.join(QLatin1Char('\n'));
        return c;
    }
};

// The order of the tests decides when a number has several types: "home,fax" is a fax and
// "cell,home" a mobile. Without a telling type, such as "work" alone, it is a plain phone.
ImportContact::NumberKind KindOf(const QSet<QString>& types)
{
    if (types.contains(QStringLiteral("fax")))
        return ImportContact::NumberKind::Fax;
    if (types.contains(QStringLiteral("cell")) || types.contains(QStringLiteral("mobile")) ||
        types.contains(QStringLiteral("iphone")))
        return ImportContact::NumberKind::Mobile;
    if (types.contains(QStringLiteral("home")))
        return ImportContact::NumberKind::Home;
    return ImportContact::NumberKind::Phone;
}

// Reads one property into the card; false with `error` set when its value cannot be read.
bool TakeProperty(const Property& p, CardBuilder* card, bool* version21, ImportError* error)
{
    static const QSet<QString> used = {"VERSION", "FN", "N", "ORG", "TEL", "EMAIL", "ADR", "LABEL", "NOTE"};
    // Tested before the value is decoded, so a photo or an unknown property costs no decoding and
    // cannot fail the file with a bad value.
    if (!used.contains(p.name))
        return true;
    QString text;
    if (!ValueText(p, &text, error))
        return false;
    const bool pref = p.Types().contains(QStringLiteral("pref"));
    if (p.name == QLatin1String("VERSION")) {
        const QString v = text.trimmed();
        // A version other than these three fails the file, as the rules for joining lines depend
        // on it.
        if (v != QLatin1String("2.1") && v != QLatin1String("3.0") && v != QLatin1String("4.0")) {
            *error = ImportError::At(p.line, IDS_BAD_VERSION, {v});
            return false;
        }
        *version21 = v == QLatin1String("2.1");
    } else if (p.name == QLatin1String("FN")) {
        if (card->fn.isEmpty())
            card->fn = Unescape(text).trimmed();
    } else if (p.name == QLatin1String("N")) {
        // Three components are used; value() gives an empty text for those the card leaves out.
        const QStringList c = Components(text);
        if (card->n.isEmpty())
            card->n = ComposeName(c.value(0), c.value(1), c.value(2));
    } else if (p.name == QLatin1String("ORG")) {
        if (card->org.isEmpty())
            card->org = JoinNonEmpty(Components(text), QStringLiteral(" "));
    } else if (p.name == QLatin1String("TEL")) {
        QString number = Unescape(text).trimmed();
        // Version 4.0 can write a number as a URI: "tel:+12;ext=5" loses the scheme and the
        // parameters and leaves "+12".
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            number = number.mid(4).section(QLatin1Char(';'), 0, 0);
        if (!number.isEmpty())
            card->numbers.append({KindOf(p.Types()), number, pref});
    } else if (p.name == QLatin1String("EMAIL")) {
        const QString email = Unescape(text).trimmed();
        // The first address is kept until a preferred one comes; after that neither a plain nor
        // another preferred one replaces it. ADR below follows the same rule.
        if (!email.isEmpty() && (card->email.isEmpty() || (pref && !card->emailPref))) {
            card->email = email;
            card->emailPref = pref;
        }
    } else if (p.name == QLatin1String("ADR")) {
        const QStringList c = Components(text);
        // Components can hold line breaks of their own, which become commas to keep the address on
        // one line.
        const QString address = JoinNonEmpty(c, QStringLiteral(", ")).replace(QLatin1Char('\n'), QStringLiteral(", "));
        if (!address.isEmpty() && (card->address.isEmpty() || (pref && !card->addressPref))) {
            card->address = address;
            card->addressPref = pref;
        }
    } else if (p.name == QLatin1String("LABEL")) {
        // Unescaped before the split, since the label's line breaks are written as \n inside the
        // value.
        if (card->label.isEmpty())
            card->label = JoinNonEmpty(Unescape(text).split(QLatin1Char('\n')), QStringLiteral(", "));
    } else if (p.name == QLatin1String("NOTE")) {
        const QString note = Unescape(text).trimmed();
        if (!note.isEmpty())
            card->notes << note;
    }
    return true;
}

}   // namespace

// Looks at the first 4096 bytes, and the first line there that is not blank decides. With blank
// lines alone the answer is false.
bool LooksLikeVCard(const QByteArray& bytes)
{
    for (const Line& l : SplitLines(bytes.left(4096))) {
        if (l.text.trimmed().isEmpty())
            continue;
        return IsLine(l.text, "BEGIN:VCARD");
    }
    return false;
}

// For each line the order of the tests matters: first whether it continues the open property, then
// taking that property, and only then blank, END, BEGIN or a new property. A continuation tested
// later would be read as a property of its own.
ContactFile ReadVCards(const QByteArray& bytes)
{
    ContactFile file;

    bool inCard = false;
    int beginLine = 0;
    bool version21 = false;
    CardBuilder card;
    Line current;           // the logical line being joined
    Property currentProp;   // its head, once parsed
    bool haveCurrent = false;
    // The joining rules need the encoding while the line is still growing, so the head is parsed
    // from the first physical line alone and kept apart from the parse of the complete line.
    Property head;   // the head of its first line
    bool headParsed = false;

    // Parses the joined line and takes it into the card; false with `error` set when it cannot.
    ImportError error;
    auto finish = [&]() -> bool {
        if (!haveCurrent)
            return true;
        // Cleared first, so the same line cannot be taken twice.
        haveCurrent = false;
        if (!ParseProperty(current, &currentProp)) {
            error = ImportError::At(current.line, IDS_NO_COLON);
            return false;
        }
        return TakeProperty(currentProp, &card, &version21, &error);
    };

    for (const Line& l : SplitLines(bytes)) {
        if (!inCard) {
            if (l.text.trimmed().isEmpty())
                continue;
            if (IsLine(l.text, "BEGIN:VCARD")) {
                inCard = true;
                beginLine = l.line;
                version21 = false;
                // version21 and the builder are reset per card, as one file can hold cards of
                // different versions.
                card = CardBuilder();
                continue;
            }
            return ContactFile::Failed(ImportError::At(l.line, IsLine(l.text, "END:VCARD") ? IDS_END_WITHOUT_BEGIN : IDS_OUTSIDE_CARD));
        }
        if (haveCurrent) {
            // A quoted-printable value that ends in '=' goes on in the next line as it stands.
            if (headParsed && IsQuotedPrintable(head) && current.text.endsWith('=') && !IsLine(l.text, "END:VCARD")) {
                // The '=' is the soft line break and goes away: "ab=" and "cd" become "abcd".
                // END:VCARD is exempt, so a stray '=' on the last property does not swallow the
                // card's end; the decoder drops that '='.
                current.text.chop(1);
                current.text += l.text;
                continue;
            }
            if (StartsWithBlank(l.text)) {
                // Version 2.1 folds at a blank that belongs to the text, later versions insert
                // one: "ab" and " cd" give "ab cd" in 2.1 and "abcd" otherwise. Until the VERSION
                // line has been taken, the later rule applies.
                current.text += version21 ? l.text : l.text.mid(1);
                continue;
            }
            // Base64 lines that some writers do not indent, up to the blank line that ends them.
            if (headParsed && IsBase64(head) && !l.text.trimmed().isEmpty() && !l.text.contains(':')) {
                // A colon cannot occur in base64, so a line with one is the next property or
                // END:VCARD and is not joined.
                current.text += l.text;
                continue;
            }
        }
        // Comes before the blank test, so a blank line ends the open property, and before
        // END:VCARD, so the last property is in the card when it is built.
        if (!finish())
            return ContactFile::Failed(error);
        if (l.text.trimmed().isEmpty())
            continue;
        if (IsLine(l.text, "END:VCARD")) {
            // The contact carries the line of its BEGIN.
            const ImportContact contact = card.Build(beginLine);
            if (!contact.IsEmpty())
                file.contacts.append(contact);
            inCard = false;
            continue;
        }
        if (IsLine(l.text, "BEGIN:VCARD"))
            return ContactFile::Failed(ImportError::At(l.line, IDS_NESTED_BEGIN));
        current = l;
        haveCurrent = true;
        // May fail when the fold falls inside the parameters. That is no error yet: indented lines
        // are still joined, and finish() parses the whole.
        headParsed = ParseProperty(current, &head);
    }
    // Reported at the BEGIN line, since the end of the file says little about which card is open.
    if (inCard)
        return ContactFile::Failed(ImportError::At(beginLine, IDS_BEGIN_WITHOUT_END));
    return file;
}

}   // namespace addrimport
