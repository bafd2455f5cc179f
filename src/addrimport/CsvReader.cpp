/*
 * Parses CSV bytes into contacts in stages: check the UTF-8, choose the separator from the first
 * line, split the text into records, map the header to columns, then read each row through that
 * map. The stages pass plain values along, and the only shared state is the header word table and
 * the patterns, built once. Line numbers are carried from the splitter onward so that an error can
 * name the place in the file. An error at any stage gives up the whole file, so no partial list of
 * contacts leaves here.
 */
#include "addrimport/CsvReader.h"

#include "addrimport/ImportTexts.h"
#include "addrimport/TextDecode.h"

#include <QHash>
#include <QRegularExpression>

namespace addrimport {

namespace {

// One row of the file; `line` is where it starts, which differs from its row number once a quoted
// field spans several lines.
struct Record {
    QStringList fields;
    int line = 0;
};

// What a column feeds. The two typed kinds belong together: the type cell labels the number in the
// value cell of the same group.
enum class Column { None,
                    Name,
                    Given,
                    Family,
                    Middle,
                    Phone,
                    Mobile,
                    Home,
                    Fax,
                    Email,
                    Address,
                    Notes,
                    Org,
                    TypedPhoneType,
                    TypedPhoneValue };

// Counts separators outside quotes in the first line only. Commas win a tie with either of the
// others, and semicolons win a tie with tabs: "Name;Phone;Fax" has two semicolons and no comma and
// gives ';', while one comma and one semicolon give ','.
QChar ChooseSeparator(const QString& text)
{
    const QString first = text.section(QLatin1Char('\n'), 0, 0);
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (QChar c : first) {
        // A doubled quote toggles twice and so leaves the state as it was.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            commas += c == QLatin1Char(','), semicolons += c == QLatin1Char(';'), tabs += c == QLatin1Char('\t');
    }
    if (semicolons > commas && semicolons >= tabs)
        return QLatin1Char(';');
    if (tabs > commas)
        return QLatin1Char('\t');
    return QLatin1Char(',');
}

// Splits the text into records; false with `error` set on broken quoting.
bool SplitRecords(const QString& text, QChar separator, QList<Record>* records, ImportError* error)
{
    // `line` must grow with every LF consumed, inside quotes as well as between records, or later
    // errors would name the wrong line.
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        Record record;
        record.line = line;
        for (;;) {
            QString field;
            if (i < n && text[i] == QLatin1Char('"')) {
                // Kept because an unclosed quote is noticed only at the end of the text, while the
                // useful line is the one where it opened.
                const int quoteLine = line;
                ++i;
                for (;;) {
                    if (i >= n) {
                        *error = ImportError::At(quoteLine, IDS_OPEN_QUOTE);
                        return false;
                    }
                    if (text[i] == QLatin1Char('"')) {
                        // Two quotes inside a quoted field stand for one, so the cell "a ""b""" is
                        // read as: a "b".
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                        ++i;   // a line break in a field is kept as one LF
                    if (text[i] == QLatin1Char('\n'))
                        ++line;
                    field += text[i++];
                }
                // Steps over the CR of a CRLF so that the check below finds the LF; after a
                // closing quote only a separator, a line end or the end of the text may follow.
                if (i < n && text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                    ++i;
                if (i < n && text[i] != separator && text[i] != QLatin1Char('\n')) {
                    *error = ImportError::At(line, IDS_AFTER_QUOTE);
                    return false;
                }
            } else {
                while (i < n && text[i] != separator && text[i] != QLatin1Char('\n')) {
                    // A quote is legal only as the first character of a field, so even a blank
                    // before the opening quote ends up here.
                    if (text[i] == QLatin1Char('"')) {
                        *error = ImportError::At(line, IDS_QUOTE_INSIDE);
                        return false;
                    }
                    field += text[i++];
                }
                // The loop above stops at LF only, so the CR of a CRLF line end is still at the
                // end of the field.
                if (field.endsWith(QLatin1Char('\r')))
                    field.chop(1);
            }
            record.fields << field;
            // Going round again after a separator also yields the empty last field: "a,b," has
            // three fields, even at the end of the text.
            if (i < n && text[i] == separator) {
                ++i;
                continue;
            }
            break;
        }
        if (i < n && text[i] == QLatin1Char('\n')) {
            ++i;
            ++line;
        }
        // An empty line gives one blank field and is dropped here, so it never fails the field
        // count in ReadCsv. A line holding just "," has two fields and is kept.
        const bool blank = record.fields.size() == 1 && record.fields[0].trimmed().isEmpty();
        if (!blank)
            records->append(record);
    }
    return true;
}

// Reduces a header to a comparable form: "E-mail Address" becomes "emailaddress" and "Phone 1 -
// Value" becomes "phone1value". The word table is built with the same function, so a change here
// applies to both sides, but the patterns in ReadHeader are written for its result and must be
// adjusted by hand.
QString Key(const QString& header)
{
    QString key;
    for (QChar c : header.toLower())
        if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char('.') &&
            c != QLatin1Char('(') && c != QLatin1Char(')') && c != QChar(0xFEFF))
            key += c;
    return key;
}

// Header words by field. "이름" and "nome" are a whole name unless a family-name column exists.
const QHash<QString, Column>& Words()
{
    static const QHash<QString, Column> words = [] {
        QHash<QString, Column> w;
        auto add = [&w](Column c, std::initializer_list<const char*> keys) {
            // Spellings that reduce to the same key share one entry. A word listed under two
            // columns would go to the one added last, because insert replaces the value.
            for (const char* k : keys)
                w.insert(Key(QString::fromUtf8(k)), c);
        };
        add(Column::Name, {"name", "full name", "display name", "이름", "성명", "고객명", "표시 이름", "nome", "nome completo", "nome de exibição"});
        add(Column::Given, {"first name", "given name", "first", "primeiro nome", "nome próprio"});
        add(Column::Middle, {"middle name", "additional name", "중간 이름", "nome do meio"});
        add(Column::Family, {"last name", "family name", "surname", "last", "성", "sobrenome"});
        add(Column::Phone, {"phone", "telephone", "tel", "phone number", "business phone", "work phone", "primary phone", "company main phone", "other phone", "전화", "전화번호", "회사 전화", "직장 전화", "telefone", "telefone comercial"});
        add(Column::Mobile, {"mobile", "mobile phone", "cell", "cell phone", "cellular", "휴대전화", "휴대폰", "핸드폰", "휴대전화번호", "celular", "telefone celular"});
        add(Column::Home, {"home phone", "home", "집전화", "집 전화", "자택 전화", "telefone residencial", "residencial"});
        add(Column::Fax, {"fax", "business fax", "home fax", "팩스", "팩스 번호", "fax comercial"});
        add(Column::Email, {"email", "e-mail", "email address", "e-mail address", "primary email", "전자메일", "전자메일주소", "전자 메일 주소", "이메일", "메일", "e-mail 주소", "endereço de e-mail"});
        add(Column::Address, {"address", "home address", "business address", "street", "home street", "business street", "주소", "집 주소", "회사 주소", "endereço", "endereco", "endereço residencial", "endereço comercial"});
        add(Column::Notes, {"notes", "note", "memo", "메모", "비고", "notas", "observações", "anotações"});
        add(Column::Org, {"company", "organization", "organisation", "org", "회사", "회사명", "직장", "empresa", "organização"});
        return w;
    }();
    return words;
}

// The two lists run parallel, one entry per header cell; columns that are not typed phones have
// group 0.
struct Layout {
    QList<Column> columns;
    QList<int> typedGroup;   // for "Phone 1 - Type"/"Phone 1 - Value": the number 1
};

// Looks each header up in the word table first and tries the numbered patterns only for words not
// found there. An unknown header becomes None but keeps its place, since rows are matched to
// columns by index.
Layout ReadHeader(const QStringList& headers)
{
    static const QRegularExpression typed(QStringLiteral("^phone(\\d+)(type|value)$"));
    static const QRegularExpression email(QStringLiteral("^e?mail(\\d+)value$"));
    static const QRegularExpression address(QStringLiteral("^address(\\d+)formatted$"));
    static const QRegularExpression org(QStringLiteral("^organization(\\d+)name$"));
    Layout layout;
    bool family = false;
    for (const QString& h : headers) {
        const QString key = Key(h);
        Column c = Words().value(key, Column::None);
        int group = 0;
        if (c == Column::None) {
            if (auto m = typed.match(key); m.hasMatch()) {
                c = m.captured(2) == QLatin1String("type") ? Column::TypedPhoneType : Column::TypedPhoneValue;
                group = m.captured(1).toInt();
            } else if (email.match(key).hasMatch()) {
                c = Column::Email;
            } else if (address.match(key).hasMatch()) {
                c = Column::Address;
            } else if (org.match(key).hasMatch()) {
                c = Column::Org;
            }
        }
        family = family || c == Column::Family;
        layout.columns << c;
        layout.typedGroup << group;
    }
    // Done after the loop because the family-name column may stand to the right of the ambiguous
    // one. With the headers "이름" and "성" the first turns into Given, so ReadRow composes the full
    // name from both; "full name" stays Name in any case.
    if (family) {
        for (int i = 0; i < headers.size(); ++i)
            if (layout.columns[i] == Column::Name && (Key(headers[i]) == Key(QStringLiteral("이름")) || Key(headers[i]) == QLatin1String("nome")))
                layout.columns[i] = Column::Given;
    }
    return layout;
}

// The order of the tests decides labels that match twice: "Home Fax" is a fax, not a home number.
// An empty or unknown label falls through to Phone.
ImportContact::NumberKind KindOfLabel(const QString& label)
{
    const QString l = label.toLower();
    if (l.contains(QLatin1String("fax")) || l.contains(QStringLiteral("팩스")))
        return ImportContact::NumberKind::Fax;
    if (l.contains(QLatin1String("mobile")) || l.contains(QLatin1String("cell")) || l.contains(QStringLiteral("휴대")) ||
        l.contains(QLatin1String("celular")))
        return ImportContact::NumberKind::Mobile;
    if (l.contains(QLatin1String("home")) || l.contains(QStringLiteral("집")) || l.contains(QLatin1String("residencial")))
        return ImportContact::NumberKind::Home;
    return ImportContact::NumberKind::Phone;
}

// Address programs put several values into one cell with " ::: " between them; the first is kept.
QString FirstValue(const QString& cell) { return cell.section(QStringLiteral(" ::: "), 0, 0).trimmed(); }

// Needs as many fields as the layout has columns, which ReadCsv checks before the call.
ImportContact ReadRow(const Layout& layout, const Record& record)
{
    ImportContact c;
    c.line = record.line;
    QString name, given, middle, family, org;
    QStringList notes;
    QHash<int, QString> typedKind;
    // Type cells are collected in a pass of their own, so a value column finds its label even when
    // it stands left of its type column.
    for (int i = 0; i < record.fields.size(); ++i) {
        if (layout.columns[i] == Column::TypedPhoneType)
            typedKind.insert(layout.typedGroup[i], record.fields[i]);
    }
    // Where several columns feed the same field, the leftmost one with a value wins. Numbers go
    // through AddNumber instead, which can move a surplus one to another field.
    auto setFirst = [](QString& field, const QString& value) {
        if (field.isEmpty())
            field = value;
    };
    for (int i = 0; i < record.fields.size(); ++i) {
        const QString value = FirstValue(record.fields[i]);
        if (value.isEmpty())
            continue;
        switch (layout.columns[i]) {
        case Column::Name: setFirst(name, value); break;
        case Column::Given: setFirst(given, value); break;
        case Column::Middle: setFirst(middle, value); break;
        case Column::Family: setFirst(family, value); break;
        case Column::Phone: c.AddNumber(ImportContact::NumberKind::Phone, value); break;
        case Column::Mobile: c.AddNumber(ImportContact::NumberKind::Mobile, value); break;
        case Column::Home: c.AddNumber(ImportContact::NumberKind::Home, value); break;
        case Column::Fax: c.AddNumber(ImportContact::NumberKind::Fax, value); break;
        case Column::TypedPhoneValue:
            // A group without a type column yields an empty label and so counts as Phone.
            c.AddNumber(KindOfLabel(typedKind.value(layout.typedGroup[i])), value);
            break;
        case Column::Email: setFirst(c.email, value); break;
        case Column::Address: setFirst(c.address, QString(value).replace(QLatin1Char('\n'), QStringLiteral(", "))); break;
        // Takes the whole cell instead of the first value, so a note containing " ::: " is not cut
        // short; several note columns are joined by line breaks.
        case Column::Notes: notes << record.fields[i].trimmed(); break;
        case Column::Org: setFirst(org, value); break;
        case Column::TypedPhoneType:
        case Column::None: break;
        }
    }
    // A whole-name column beats the separate parts. The company serves as the name when there is
    // no other, and otherwise becomes the first line of the notes so that it is not lost.
    c.name = !name.isEmpty() ? name : ComposeName(family, given, middle);
    if (c.name.isEmpty())
        c.name = org;
    else if (!org.isEmpty())
        notes.prepend(org);
    c.notes = notes.join(QLatin1Char('\n'));
    return c;
}

}   // namespace

ContactFile ReadCsv(const QByteArray& bytes)
{
    // Checked on the raw bytes because fromUtf8 would silently put replacement characters in place
    // of broken sequences.
    if (const qsizetype bad = FindInvalidUtf8(bytes); bad >= 0)
        return ContactFile::Failed(ImportError::At(LineOfOffset(bytes, bad), IDS_BAD_TEXT, {QStringLiteral("UTF-8")}));
    const QString text = QString::fromUtf8(bytes);
    QList<Record> records;
    ImportError error;
    if (!SplitRecords(text, ChooseSeparator(text), &records, &error))
        return ContactFile::Failed(error);
    ContactFile file;
    // Text without any record is not an error at this level; ReadContactBytes reports the missing
    // contacts.
    if (records.isEmpty())
        return file;
    const Layout layout = ReadHeader(records[0].fields);
    // A phone type alone stores nothing, so a header with no other known column is refused just
    // like one with none.
    if (std::all_of(layout.columns.begin(), layout.columns.end(),
                    [](Column c) { return c == Column::None || c == Column::TypedPhoneType; }))
        return ContactFile::Failed(ImportError::At(records[0].line, IDS_NO_COLUMNS));
    const int width = int(layout.columns.size());
    for (qsizetype r = 1; r < records.size(); ++r) {
        const Record& record = records[r];
        // One row of a different width stops the import, because a missing or extra separator
        // would shift values into the wrong fields. The message gets the count found, then the
        // count expected.
        if (record.fields.size() != width)
            return ContactFile::Failed(ImportError::At(record.line, IDS_FIELD_COUNT,
                                                       {QString::number(record.fields.size()), QString::number(width)}));
        const ImportContact contact = ReadRow(layout, record);
        if (!contact.IsEmpty())
            file.contacts.append(contact);
    }
    return file;
}

}   // namespace addrimport
