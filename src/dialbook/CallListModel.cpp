/*
 * Builds the SQL for lists of incoming or outgoing calls, shows the rows through a Qt table model,
 * and exports or deletes listed calls. A search posts its work to a reader thread, which sends
 * back the totals with the first page, then the keys in list order; later pages are read by those
 * keys on the model's own connection. A row travels as one packed text that packedColumns makes
 * and ParsePacked splits, so the two must agree on the column order. A generation number, raised
 * by searches, sorts and clears, lets late replies be dropped. Export and DeleteKeys run on the
 * same thread while the caller waits in a nested event loop.
 */
#include "dialbook/CallListModel.h"

#include "data/DataSet.h"
#include "platform/db/BulkReader.h"
#include "platform/db/Database.h"
#include "platform/strings/FormatFill.h"

#include <QCollator>
#include <QEventLoop>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace dialbook {

// ---------------------------------------------------------------- the query

void CallQuery::AddSortPass(int column, bool ascending)
{
    // A column holds one place in the order at most, so its earlier pass goes before the new one
    // is put in front. The newest pass sorts first and older ones break its ties: [(3, true)] and
    // then column 6 descending gives [(6, false), (3, true)].
    order.erase(std::remove_if(order.begin(), order.end(), [column](const auto& p) { return p.first == column; }),
                order.end());
    order.prepend({column, ascending});
}

namespace calls {

namespace {

// The base table serves the totals and the deletes; rows and keys are read from view(), which has
// the names joined in.
QString table(const CallQuery& q) { return q.incoming ? QStringLiteral("CallerLog") : QStringLiteral("Dialbook"); }
QString keyColumn(const CallQuery& q) { return q.incoming ? QStringLiteral("CallerLogID") : QStringLiteral("DialbookgingID"); }

QString view(const CallQuery& q) { return q.incoming ? QStringLiteral("QryCallerIDInfo") : QStringLiteral("QryDialbook"); }

// A row's columns joined into one text by a unit separator (no name or number holds one): the
// ODBC stack charges by the value read, and a long export reads a million rows. Date-times come
// as their stored text, read without time-zone lookups.
QString packedColumns(const CallQuery& q, bool postgres)
{
    // Both lists keep one layout: key, start, end, duration, customer, number, name, and last the
    // flag or the user. ParsePacked splits by position, so a column added or moved here must
    // change there too.
    const QStringList columns =
        q.incoming ? QStringList{"CallerLogID", "StartDateTime", "EndDateTime", "Duration", "CustomerID", "CallerID",
                                 "CASE WHEN CustomerID <> 0 THEN Name ELSE CallerName END", "CallFlag"}
                   : QStringList{"DialbookgingID", "StartDateTime", "EndDateTime", "Duration", "CustomerID", "DialedNo",
                                 "Name", "CallUser"};
    if (!postgres) {
        // One printf makes the text at once (a NULL number as 0, a NULL text as empty), where
        // a chain of || would make a new text for every piece.
        const QString numbers = QStringLiteral("%d\x1f%s\x1f%s\x1f%d\x1f%d\x1f%s\x1f%s\x1f");
        // The eighth conversion follows the list: the flag is a number, the user a text.
        // QString::arg replaces only a % followed by a digit, so the %d and %s of the SQL printf
        // pass through unharmed.
        return QStringLiteral("printf('%1%2', %3) FROM ")
                   .arg(numbers, q.incoming ? QStringLiteral("%d") : QStringLiteral("%s"), columns.join(QStringLiteral(", "))) +
            view(q);
    }
    QStringList parts;
    // In SQL one NULL piece makes a whole || chain NULL, so each column gets an empty text in its
    // place; otherwise a call without a name would lose its entire row.
    for (const QString& column : columns)
        parts << QStringLiteral("coalesce(CAST(%1 AS TEXT), '')").arg(column);
    return parts.join(QStringLiteral(" || chr(31) || ")) + QStringLiteral(" FROM ") + view(q);
}

constexpr char kSeparator = 0x1F;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number as QString::toLongLong reads one: an optional sign and digits, else 0.
qint64 toNumber(std::string_view t)
{
    qint64 v = 0;
    // std::from_chars takes a leading '-' but no '+', so a plus sign is stepped over here.
    const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    const char* last = t.data() + t.size();
    const auto [end, error] = std::from_chars(first, last, v);
    // The text must be used up to its end: "12" gives 12, while "12a", an empty text and a number
    // too large for 64 bits give 0.
    return error == std::errc() && end == last && first != last ? v : 0;
}

int toInt(std::string_view t)
{
    // A value beyond the range of int becomes 0 instead of wrapping round to some other number.
    const qint64 v = toNumber(t);
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? int(v) : 0;
}

// A stored date-time text, "YYYY-MM-DD HH:MM:SS" with fractions or a 'T' as may be.
DateTimeFields parseDateTime(std::string_view t)
{
    // Reads a fixed-width field of digits; a character that is no digit, or lies past the end of
    // the text, makes the field -1.
    auto number = [&t](size_t from, size_t length) {
        int v = 0;
        for (size_t i = from; i < from + length; ++i) {
            if (i >= t.size() || !isDigit(t[i]))
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    // Fields are taken by position and the characters between them are not looked at, which is why
    // a blank or a 'T' at position 10 both work and fractions after position 19 are ignored.
    // "2024-03-05 10:20" has no seconds at 17, so s is -1 and the time is refused.
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
              s = number(17, 2);
    if (!QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, s))
        return {};
    return {y, mo, d, h, mi, s, true};
}

// The view does not own its bytes: the array must live as long as the view is used. A temporary is
// fine as an argument of one call, but not to keep.
std::string_view bytes(const QByteArray& a) { return std::string_view(a.constData(), size_t(a.size())); }
QString fromUtf8(std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); }

// A call must lie wholly inside the period. The two placeholders take the values of PeriodParams
// in that order, start first.
const QString kPeriod = QStringLiteral(" WHERE StartDateTime >= ? AND EndDateTime <= ?");

// Without regard to case on both engines (COLLATE NOCASE is SQLite's alone).
QString text(const QString& column) { return QStringLiteral("lower(coalesce(%1, ''))").arg(column); }

// The value a column is ordered by: what its text shows, typed where the text would sort wrong
// (durations and ids as numbers). Empty when the column shows one text on every row.
QString sortExpression(const CallQuery& q, int column, bool postgres)
{
    // Date and time of day are ordered separately, as they are shown in separate columns. Calls of
    // one day tie in column 3, so the next sort pass decides between them.
    const QString date = postgres ? QStringLiteral("CAST(%1 AS DATE)") : QStringLiteral("date(%1)");
    const QString time = postgres ? QStringLiteral("CAST(%1 AS TIME)") : QStringLiteral("time(%1)");
    switch (column) {
    case 0: {
        if (!q.incoming)
            return {};
        // The call-result texts in the order of their texts; a flag without a text is empty.
        QStringList sorted = q.results;
        // Flags are numbers, so ordering by them would not follow the texts on screen. With the
        // results "Missed", "Answered" the sorted list is "Answered", "Missed": flag 0 gets rank 1
        // and flag 1 gets rank 0.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
        QString cases = QStringLiteral("CASE CallFlag");
        for (int flag = 0; flag < q.results.size(); ++flag) {
            // The first equal text gives the rank, so two flags whose texts differ only in case
            // share one rank and leave the order to the next term.
            const qsizetype rank = std::find_if(sorted.begin(), sorted.end(), [&](const QString& s) {
                                       return QString::compare(s, q.results[flag], Qt::CaseInsensitive) == 0;
                                   }) -
                sorted.begin();
            cases += QStringLiteral(" WHEN %1 THEN %2").arg(flag).arg(rank);
        }
        return cases + QStringLiteral(" ELSE -1 END");
    }
    case 1:
        return q.incoming ? text(QStringLiteral("CASE WHEN CustomerID <> 0 THEN Name ELSE CallerName END"))
                          : text(QStringLiteral("Name"));
    case 2: return text(q.incoming ? QStringLiteral("CallerID") : QStringLiteral("DialedNo"));
    case 3: return date.arg(QStringLiteral("StartDateTime"));
    case 4: return time.arg(QStringLiteral("StartDateTime"));
    case 5: return time.arg(QStringLiteral("EndDateTime"));
    case 6: return QStringLiteral("coalesce(Duration, 0)");
    // The two lists part here: outgoing calls show the user in column 7, which moves the
    // customer's id to column 8. MakeTexts fills its texts in the same order, and a column changed
    // in one must change in the other.
    case 7: return q.incoming ? QStringLiteral("coalesce(CustomerID, 0)") : text(QStringLiteral("CallUser"));
    case 8: return q.incoming ? QString() : QStringLiteral("coalesce(CustomerID, 0)");
    default: return {};
    }
}

QString orderBy(const CallQuery& q, bool postgres)
{
    // Passes become terms in their stored order, the most recent first. A column without a sort
    // expression is left out, so a pass on it has no effect.
    QStringList terms;
    for (const auto& [column, ascending] : q.order) {
        const QString e = sortExpression(q, column, postgres);
        if (!e.isEmpty())
            terms << e + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    // The key comes last so that calls that tie in everything else still have a fixed order. The
    // first page, the key list and the export are separate queries, and without this they could
    // put equal rows in different places.
    terms << QStringLiteral("StartDateTime DESC") << keyColumn(q) + QStringLiteral(" DESC");
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

// Adds to the two results rather than setting them, so several queries can be summed. A sum over
// no rows is NULL, which toLongLong reads as 0; the callback returns false because an aggregate
// has one row.
bool addAggregate(vl::db::Database& db, const QString& sql, const QVariantList& params, long* count, qint64* seconds)
{
    return db.Select(sql, params, [&](const QSqlQuery& r) {
        *count += r.value(0).toLongLong();
        *seconds += r.value(1).toLongLong();
        return false;
    });
}

}   // namespace

// A limit of 0 or less reads the whole list. The two values of PeriodParams must be bound.
QString SelectSql(const CallQuery& query, bool postgres, int limit)
{
    QString sql = QStringLiteral("SELECT ") + packedColumns(query, postgres) + kPeriod + orderBy(query, postgres);
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    return sql;
}

// Sets params to what the returned text needs: the two period values on PostgreSQL, none on
// SQLite. The caller must pass on exactly this list.
QString StreamSql(const CallQuery& query, bool postgres, QVariantList* params)
{
    if (postgres) {
        *params = PeriodParams(query);
        return SelectSql(query, postgres);
    }
    // The SQLite driver reads every row of a statement with parameters before it gives the first
    // (a million rows at once, in memory); the period's date-times, made here, go into the text
    // in the form the bound ones take, so that the rows stream.
    params->clear();
    // An invalid date-time becomes NULL; a comparison with NULL is not true in SQL, so such a
    // period lists no rows.
    auto literal = [](const QDateTime& t) {
        return t.isValid() ? u'\'' + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u'\'' : QStringLiteral("NULL");
    };
    return QStringLiteral("SELECT %1 WHERE StartDateTime >= %2 AND EndDateTime <= %3")
               .arg(packedColumns(query, postgres), literal(query.from), literal(query.to)) +
        orderBy(query, postgres);
}

// Same view, period and order as SelectSql, so that the key at position i belongs to row i of the
// list.
QString KeysSql(const CallQuery& query, bool postgres)
{
    return QStringLiteral("SELECT ") + keyColumn(query) + QStringLiteral(" FROM ") + view(query) + kPeriod +
        orderBy(query, postgres);
}

// The rows come in whatever order the database finds them, and a key that no longer exists gives
// none; callers match the rows by key. An empty key list becomes IN (NULL), which is valid SQL and
// matches nothing.
QString RowsByKeySql(const CallQuery& query, const QList<qint64>& keys, bool postgres)
{
    QString list;
    list.reserve(keys.size() * 8);
    for (qint64 key : keys) {
        if (!list.isEmpty())
            list += u',';
        list += QString::number(key);
    }
    return QStringLiteral("SELECT ") + packedColumns(query, postgres) + QStringLiteral(" WHERE ") + keyColumn(query) +
        QStringLiteral(" IN (") + (list.isEmpty() ? QStringLiteral("NULL") : list) + u')';
}

QVariantList PeriodParams(const CallQuery& query) { return {query.from, query.to}; }

// Fills the typed values but not the display texts, which MakeTexts adds. A text that cannot be
// split gives a default row.
CallRow ReadRow(const QSqlQuery& q, const CallQuery& query)
{
    // Kept in a variable of its own because the fields of p are views into these bytes until they
    // are copied into the row.
    const QByteArray packed = q.value(0).toString().toUtf8();
    PackedRow p;
    CallRow row;
    if (!ParsePacked(bytes(packed), &p))
        return row;
    row.key = p.key;
    row.start = p.start.ToDateTime();
    row.end = p.end.ToDateTime();
    row.duration = p.duration;
    row.customerId = p.customerId;
    row.number = fromUtf8(p.number);
    row.name = fromUtf8(p.name);
    if (query.incoming)
        row.flag = toInt(p.last);
    else
        row.kind = fromUtf8(p.last);
    return row;
}

// UTC is used as a plain calendar without clock changes: the stored hour and minute come out as
// they were, even for a time that local daylight saving skips.
QDateTime DateTimeFields::ToDateTime() const
{
    return valid ? QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC) : QDateTime();
}

// The key is the first column, so it can be read even from a text whose end was cut off. Export
// relies on this to read such a row again.
qint64 LeadingKey(std::string_view packed) { return toNumber(packed.substr(0, packed.find(kSeparator))); }

// Six fields are taken from the left and one from the right; what lies between is the name.
// Writing the separator as |, the tail "555|A|B|1" gives number 555, name "A|B" and last "1". The
// text fields of the result are views into packed and must not outlive it.
bool ParsePacked(std::string_view packed, PackedRow* row)
{
    // The fixed columns around the name: a separator in a name only makes it longer.
    std::string_view fields[6];
    size_t at = 0;
    for (std::string_view& f : fields) {
        const size_t end = packed.find(kSeparator, at);
        if (end == std::string_view::npos)
            return false;
        f = packed.substr(at, end - at);
        at = end + 1;
    }
    // Needs a seventh separator after the six fields. With six only, rfind finds the one just
    // before at, and the row is refused with nothing written to it.
    const size_t last = packed.rfind(kSeparator);
    if (last < at)
        return false;
    row->key = toNumber(fields[0]);
    row->start = parseDateTime(fields[1]);
    row->end = parseDateTime(fields[2]);
    row->duration = toInt(fields[3]);
    row->customerId = toInt(fields[4]);
    row->number = fields[5];
    row->name = packed.substr(at, last - at);
    row->last = packed.substr(last + 1);
    return true;
}

// Appends one field without the comma after it. The text must be UTF-8.
void AppendCsvField(QByteArray& out, std::string_view text)
{
    // A caller's name comes from the line: a leading '=', '@', '+' or '-' would make a
    // spreadsheet run it as a formula. Numbers such as "+82 2 555" or "-" stay as they are.
    bool formula = false;
    if (!text.empty()) {
        const char first = text[0];
        formula = first == '=' || first == '@' || first == '\t' || first == '\r';
        // After a sign, digits, blanks, '-' and parentheses are still taken as a phone number.
        // "-1+A1" meets a second '+' and is marked as a formula, and so is "+1.5" because of its
        // point.
        if (first == '+' || first == '-') {
            for (size_t i = 1; i < text.size() && !formula; ++i) {
                // The bytes before i are ASCII, so i is the start of a character and the rest can
                // be decoded from here. It is checked in one go, hence the break.
                if (uchar(text[i]) >= 0x80) {
                    // Beyond ASCII a digit is any that the character tables call one.
                    for (QChar c : fromUtf8(text.substr(i)))
                        formula = formula || (!c.isDigit() && c != u' ' && c != u'-' && c != u'(' && c != u')');
                    break;
                }
                const char c = text[i];
                formula = !isDigit(c) && c != ' ' && c != '-' && c != '(' && c != ')';
            }
        }
    }
    const bool quoted = text.find_first_of(",\"\n\r") != std::string_view::npos;
    if (quoted)
        out += '"';
    // The apostrophe goes inside the quotes, where it is part of the field: =1,2 is written as
    // "'=1,2".
    if (formula)
        out += '\'';
    if (!quoted) {
        out.append(text.data(), qsizetype(text.size()));
        return;
    }
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// Prepares what stays the same from row to row: which parts of a date-time the formats use, and
// the result texts as finished CSV fields. The object keeps caches and a scratch buffer, so one
// export on one thread should own it.
ExportLines::ExportLines(const CallQuery& query) : m_bIncoming(query.incoming), m_durationFormat(query.durationFormat)
{
    for (auto [format, text] : {std::pair{&m_date, &query.dateFormat}, std::pair{&m_time, &query.timeFormat}}) {
        format->text = *text;
        // The fields its placeholders use; one it does not know counts as using both.
        for (qsizetype i = 0; i + 1 < text->size(); ++i) {
            if (text->at(i) != u'%')
                continue;
            // Steps over the character after the % as well, so "%%" is read as one pair and its
            // second sign does not open a placeholder.
            const char16_t k = text->at(++i).unicode();
            const bool date = k == u'Y' || k == u'y' || k == u'm' || k == u'd';
            const bool time = k == u'H' || k == u'M' || k == u'S';
            format->date = format->date || date || (!time && k != u'%');
            format->time = format->time || time || (!date && k != u'%');
        }
    }
    for (const QString& result : query.results) {
        QByteArray field;
        AppendCsvField(field, bytes(result.toUtf8()));
        m_results << field;
    }
}

// Formatting is slow beside a lookup, so finished fields are kept by the parts the format uses.
// The blanks setting is not part of the key: a Format must be used with the same setting
// throughout, as Append does.
void ExportLines::AppendDateTime(QByteArray& out, Format& format, const DateTimeFields& value, bool blanks)
{
    // Seconds of a day stay below 100000, so date and time do not overlap: 2024-03-05 10:20:30
    // gives 20240305 * 100000 + 37230 = 2024030537230. With a format such as "%H:%M" the date part
    // is 0, and calls at the same second of different days share one field.
    const qint64 key = !value.valid ? -1
                                    : (format.date ? value.year * 10000LL + value.month * 100 + value.day : 0) * 100000 +
            (format.time ? value.hour * 3600 + value.minute * 60 + value.second : 0);
    auto it = format.done.constFind(key);
    if (it == format.done.constEnd()) {
        QString text = FormatDateTime(value.ToDateTime(), format.text);
        if (!blanks)
            text.remove(u' ');
        QByteArray field;
        AppendCsvField(field, bytes(text.toUtf8()));
        // Bounds the memory of a long export. Clearing comes before the insert, so the iterator
        // used below points at a live entry.
        if (format.done.size() > 100000)
            format.done.clear();
        it = format.done.insert(key, field);
    }
    out += *it;
}

// Writes one line: name, number, start date, start time, end time, duration, then user or result.
// This order differs from the columns on screen, where the result comes first.
void ExportLines::Append(QByteArray& out, const PackedRow& row)
{
    AppendCsvField(out, row.name);
    out += ',';
    // The buffer is a member so that its memory is reused from row to row. Commas in the number
    // become blanks: "555,12" is written as 555 12.
    m_field.resize(0);
    m_field.append(row.number.data(), qsizetype(row.number.size()));
    AppendCsvField(out, bytes(m_field.replace(',', ' ')));
    out += ',';
    AppendDateTime(out, m_date, row.start, true);
    out += ',';
    AppendDateTime(out, m_time, row.start, false);
    out += ',';
    AppendDateTime(out, m_time, row.end, false);
    out += ',';
    auto duration = m_durations.constFind(row.duration);
    if (duration == m_durations.constEnd()) {
        QByteArray field;
        AppendCsvField(field, bytes(FormatDuration(row.duration, m_durationFormat).remove(u' ').toUtf8()));
        if (m_durations.size() > 100000)
            m_durations.clear();
        duration = m_durations.insert(row.duration, field);
    }
    out += *duration;
    out += ',';
    // For an outgoing call the last column is free text and needs escaping. For an incoming one it
    // is a flag that picks a field made in the constructor; a flag outside the list leaves the
    // field empty.
    if (!m_bIncoming)
        AppendCsvField(out, row.last);
    else if (const int flag = toInt(row.last); flag >= 0 && flag < m_results.size())
        out += m_results[flag];
    out += '\n';
}

// Makes the display texts in the order of the model's columns, eight for an incoming call and nine
// for an outgoing one. data() picks them by column number.
void MakeTexts(CallRow& row, const CallQuery& query)
{
    // Outgoing calls have no flag and all show the first result text; value(0) gives an empty one
    // when the list is empty.
    const QString result = query.incoming ? (row.flag >= 0 && row.flag < query.results.size() ? query.results[row.flag]
                                                                                              : QString())
                                          : query.results.value(0);
    row.texts = QStringList{result,
                            row.name,
                            row.number,
                            FormatDateTime(row.start, query.dateFormat),
                            FormatDateTime(row.start, query.timeFormat),
                            FormatDateTime(row.end, query.timeFormat),
                            FormatDuration(row.duration, query.durationFormat)};
    if (!query.incoming)
        row.texts << row.kind;
    row.texts << QString::number(row.customerId);
}

bool IsPostgres(vl::db::Database& db)
{
    const QSqlDriver* driver = db.Handle().driver();
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
}

// Sums three groups that do not overlap. For 1 March 08:00 to 3 March 18:00 these are calls that
// start on 1 March from 08:00, calls that end on 3 March by 18:00 and start on 2 March or later,
// and days strictly between, from the summary. When it returns false, the results may hold a
// partial sum and must not be used.
bool Totals(vl::db::Database& db, const CallQuery& query, long* count, qint64* seconds)
{
    // A listed call either starts on the first day, or ends on the last, or lies between them,
    // where the day summary counts it; the calls of the first and the last day are read by index.
    *count = 0;
    *seconds = 0;
    const QString t = table(query);
    const QDate firstDay = query.from.date(), lastDay = query.to.date();
    // The start of the second day parts the first group from the other two: a call from the first
    // day that ends on the last is counted once, as a first-day call.
    const QDateTime nextDay(firstDay.addDays(1), QTime(0, 0));
    const QDateTime lastMidnight(lastDay, QTime(0, 0));
    return addAggregate(db,
                        QStringLiteral("SELECT sum(Calls), sum(Seconds) FROM %1Days WHERE StartDay > ? AND "
                                       "EndDay < ? AND EndDay <> ''")
                            .arg(t),
                        {firstDay.toString(Qt::ISODate), lastDay.toString(Qt::ISODate)}, count, seconds) &&
        addAggregate(db,
                     QStringLiteral("SELECT count(*), sum(Duration) FROM %1 WHERE StartDateTime >= ? AND "
                                    "StartDateTime < ? AND EndDateTime <= ?")
                         .arg(t),
                     {query.from, nextDay, query.to}, count, seconds) &&
        addAggregate(db,
                     QStringLiteral("SELECT count(*), sum(Duration) FROM %1 WHERE EndDateTime >= ? AND "
                                    "EndDateTime <= ? AND StartDateTime >= ?")
                         .arg(t),
                     {lastMidnight, query.to, std::max(query.from, nextDay)}, count, seconds);
}

QString FormatDateTime(const QDateTime& value, const QString& format)
{
    return vl::strings::FillTimeFormat(format, value);
}

// Splits seconds into hours, minutes and seconds: 3725 gives 1, 2 and 5, or 1:02:05 in the
// built-in form. Hours are not cut at 24, so 90000 seconds show as 25:00:00.
QString FormatDuration(long seconds, const QString& format)
{
    // A pack's text that does not take the three numbers gets the built-in form.
    QString out;
    if (!vl::strings::FillFormat(format, {seconds / 3600, (seconds / 60) % 60, seconds % 60}, &out))
        vl::strings::FillFormat(QStringLiteral("%d:%02d:%02d"), {seconds / 3600, (seconds / 60) % 60, seconds % 60}, &out);
    return out;
}

}   // namespace calls

// ---------------------------------------------------------------- the reader thread

// The list's reads that may take long, on a thread and a connection of their own.
class CCallListModel::Worker : public QObject {
public:
    // Used on the reader thread; the model reads its pages through m_db instead, so a long search
    // does not hold up scrolling.
    vl::db::Database db;
    vl::db::BulkReader reader{1};   // an export's rows, one packed text each
    bool postgres = false;
    // Number of the newest search, written by the model and read on the reader thread, hence
    // atomic. Work holding another number knows that it is stale.
    std::atomic<int> generation{0};
    // Asks a running export or delete to stop. Both look at it between blocks, so the block at
    // hand is finished first.
    std::atomic<bool> cancel{false};

    // Opens once and keeps the connection, so info matters only while it is closed. The engine is
    // asked once, right after opening, and later work relies on postgres being set.
    bool Open(const vl::db::ConnectInfo& info, QString* error)
    {
        if (!db.IsOpen()) {
            if (!db.Open(info)) {
                *error = db.LastError();
                return false;
            }
            postgres = calls::IsPostgres(db);
        }
        return true;
    }
};

CCallListModel::CCallListModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Nothing is being read yet, so WaitUntilLoaded returns at once on a fresh model.
    m_bLoaded = true;
    // Created without a parent because Qt refuses to move an object that has one to another
    // thread; the destructor therefore deletes it.
    m_pWorker = new Worker;
    m_pWorker->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("call list reader"));
    m_thread.start();
}

CCallListModel::~CCallListModel()
{
    // Both marks are set before the blocking call below, which waits behind the work already
    // queued: they let a search, export or delete in progress end early.
    m_pWorker->generation = -1;
    m_pWorker->cancel = true;
    Worker* worker = m_pWorker;
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            // On the thread that opened them; the thread's kept connection closes as it ends.
            worker->reader.Close();
            worker->db.Close();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // The thread has ended by now, so nothing can still be using the worker.
    delete m_pWorker;
}

// Queued work runs on the reader thread one piece after another, in the order posted, so the
// pieces need no lock against each other for the worker's connections. Whatever a piece needs from
// the model must be copied into it.
void CCallListModel::Post(std::function<void(Worker&)> work)
{
    Worker* worker = m_pWorker;
    QMetaObject::invokeMethod(
        worker, [worker, work = std::move(work)] { work(*worker); }, Qt::QueuedConnection);
}

void CCallListModel::Search(const CallQuery& query)
{
    m_query = query;
    Start(false);
}

// Passes are applied in turn, so the last one given becomes the main order. The current rows stay
// visible until the sorted first page arrives; before a first search the call does nothing.
void CCallListModel::Sort(const QList<QPair<int, bool>>& passes)
{
    if (!m_bSearched)
        return;
    for (const auto& [column, ascending] : passes)
        m_query.AddSortPass(column, ascending);
    Start(true);
}

void CCallListModel::Clear()
{
    beginResetModel();
    // Replies already on their way carry an older number and will be ignored, so they cannot
    // refill the emptied list.
    ++m_nGeneration;
    m_pWorker->generation = m_nGeneration;
    m_bSearched = false;
    m_bLoaded = true;
    m_nRows = 0;
    m_nCount = 0;
    m_nSeconds = 0;
    m_keys.clear();
    m_pages.clear();
    m_pageUse.clear();
    endResetModel();
}

void CCallListModel::Start(bool keepRows)
{
    if (!keepRows)
        Clear();
    const int generation = ++m_nGeneration;
    m_pWorker->generation = generation;
    m_bSearched = true;
    m_bLoaded = false;
    m_strError.clear();
    // Copies for the reader thread, which must not touch the model's members while this thread may
    // change them.
    const CallQuery query = m_query;
    const vl::db::ConnectInfo info = GetDefaultConnect();
    const int pageRows = m_nPageRows;
    QPointer<CCallListModel> self(this);
    Post([self, generation, query, info, pageRows](Worker& w) {
        // Checked before the work and again for each key read, so a search replaced by a newer one
        // gives the thread free soon.
        auto stale = [&] { return w.generation != generation; };
        if (stale())
            return;
        QString error;
        QList<CallRow> first;
        long count = 0;
        qint64 seconds = 0;
        // One read transaction: the totals, the first page and the keys see the same calls.
        const bool opened = w.Open(info, &error);
        // If the transaction cannot begin, the reads go on without one; OnKeys compares its keys
        // with the first page and the count, and corrects both.
        const bool inTransaction = opened && w.db.BeginTrans();
        bool ok = opened && calls::Totals(w.db, query, &count, &seconds) &&
            w.db.Select(calls::SelectSql(query, w.postgres, pageRows), calls::PeriodParams(query),
                        [&](const QSqlQuery& q) {
                            first << calls::ReadRow(q, query);
                            return true;
                        });
        if (opened && !ok)
            error = w.db.LastError();
        // Sent before the keys are read, so the first rows show while a long key list is still
        // coming. The lambda runs on the model's thread, where members may be changed.
        QMetaObject::invokeMethod(
            self, [self, generation, first, count, seconds, error] {
                if (self)
                    self->OnFirstPage(generation, first, count, seconds, error);
            },
            Qt::QueuedConnection);
        QList<qint64> keys;
        // After a failure the error has already gone out with the first page, so no second reply
        // follows.
        if (ok && !stale()) {
            keys.reserve(count);
            ok = w.db.Select(calls::KeysSql(query, w.postgres), calls::PeriodParams(query), [&](const QSqlQuery& q) {
                keys << q.value(0).toLongLong();
                return !stale();
            });
            if (!ok)
                error = w.db.LastError();
            QMetaObject::invokeMethod(
                self, [self, generation, keys, error] {
                    if (self)
                        self->OnKeys(generation, keys, error);
                },
                Qt::QueuedConnection);
        }
        // Ends the transaction after a failure too; nothing was written in it, and the connection
        // stays open for the next piece of work.
        if (inTransaction)
            w.db.CommitTrans();
    });
}

void CCallListModel::OnFirstPage(int generation, QList<CallRow> rows, long count, qint64 seconds, QString error)
{
    // A newer search, sort or clear has been started since this reply was sent.
    if (generation != m_nGeneration)
        return;
    beginResetModel();
    m_keys.clear();
    m_pages.clear();
    m_pageUse.clear();
    if (!error.isEmpty()) {
        m_strError = error;
        m_bLoaded = true;
        m_nRows = 0;
        m_nCount = 0;
        m_nSeconds = 0;
        endResetModel();
        LogDatabaseError(QStringLiteral("call list"), error);
        emit totalsChanged();
        emit failed(error);
        return;
    }
    for (CallRow& r : rows)
        calls::MakeTexts(r, m_query);
    m_nCount = count;
    m_nSeconds = seconds;
    // The keys tell the last word on the number of rows; until then the totals do.
    m_nRows = int(std::max<qsizetype>(count, rows.size()));
    if (!rows.isEmpty()) {
        m_pages.insert(0, rows);
        m_pageUse << 0;
    }
    // Fewer rows than a page means there are no more: with a page of 100 and 37 rows read, the
    // list has 37 rows even if the totals say otherwise. The key query still follows and sets
    // m_bLoaded.
    if (rows.size() < m_nPageRows) {
        // Everything is on the first page: its keys are all the keys.
        m_nRows = int(rows.size());
        for (const CallRow& r : rows)
            m_keys << r.key;
    }
    endResetModel();
    emit totalsChanged();
    emit firstPageLoaded();
}

// Second reply of a search. From here on pages beyond the first can be read, since FetchPage needs
// the keys to know which calls a page holds.
void CCallListModel::OnKeys(int generation, QList<qint64> keys, QString error)
{
    if (generation != m_nGeneration)
        return;
    if (!error.isEmpty()) {
        m_strError = error;
        m_bLoaded = true;
        LogDatabaseError(QStringLiteral("call list"), error);
        emit failed(error);
        return;
    }
    const int rows = int(keys.size());
    // The difference is added or removed at the end instead of resetting the model, so that views
    // keep their place. With 1000 rows shown and 1002 keys, rows 1000 and 1001 are inserted.
    if (rows > m_nRows) {
        beginInsertRows({}, m_nRows, rows - 1);
        m_nRows = rows;
        m_keys = keys;
        endInsertRows();
    } else if (rows < m_nRows) {
        beginRemoveRows({}, rows, m_nRows - 1);
        m_nRows = rows;
        m_keys = keys;
        endRemoveRows();
    } else {
        m_keys = keys;
    }
    // The first page was read before the keys; a call written in between moves it.
    const QList<CallRow> first = m_pages.value(0);
    // At this point page 0 is the only one that can be cached. If one of its keys is not where the
    // key list has it, the page is dropped and read again when it is next needed.
    for (int i = 0; i < first.size(); ++i) {
        if (i >= m_keys.size() || first[i].key != m_keys[i]) {
            m_pages.clear();
            m_pageUse.clear();
            break;
        }
    }
    m_bLoaded = true;
    if (rows != m_nCount)
        ReloadTotals();
    // Rows asked for before the keys came were given out empty; this makes the views ask again.
    if (m_nRows > 0)
        emit dataChanged(index(0, 0), index(m_nRows - 1, columnCount() - 1));
    emit loaded();
}

// Returns true when the list is complete and free of errors. A negative timeout waits without
// limit; after a timeout the result is false and the search goes on.
bool CCallListModel::WaitUntilLoaded(int timeoutMs)
{
    if (!m_bLoaded) {
        // The replies arrive as queued calls on this thread, so it must keep handling events while
        // it waits; plain blocking would keep them from ever running. Other events run as well,
        // and the model may change during the wait.
        QEventLoop loop;
        connect(this, &CCallListModel::loaded, &loop, &QEventLoop::quit);
        connect(this, &CCallListModel::failed, &loop, &QEventLoop::quit);
        if (timeoutMs >= 0)
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_bLoaded && m_strError.isEmpty();
}

bool CCallListModel::EnsureDatabase()
{
    if (m_db.EnsureOpen(&GetDefaultConnect))
        return true;
    m_strError = m_db.LastError();
    return false;
}

// Reads the totals again on the calling thread. The old values stay when this fails, as the sums
// are taken into locals first.
bool CCallListModel::ReloadTotals()
{
    if (!m_bSearched || !EnsureDatabase())
        return false;
    long count = 0;
    qint64 seconds = 0;
    if (!calls::Totals(m_db, m_query, &count, &seconds)) {
        m_strError = m_db.LastError();
        return false;
    }
    m_nCount = count;
    m_nSeconds = seconds;
    emit totalsChanged();
    return true;
}

// Makes sure that a page is in the cache. m_pageUse lists the cached pages from the longest unused
// to the latest used, and a hit moves its page to the end.
bool CCallListModel::FetchPage(int page)
{
    if (m_pages.contains(page)) {
        m_pageUse.removeOne(page);
        m_pageUse << page;
        return true;
    }
    const int first = page * m_nPageRows;
    // Before the keys have come, only a cached first page can be served.
    if (!m_bLoaded || first >= m_keys.size() || !EnsureDatabase())
        return false;
    const QList<qint64> keys = m_keys.mid(first, m_nPageRows);
    // The rows come back in no fixed order; they are gathered by key and then laid out in the
    // order of m_keys.
    QHash<qint64, CallRow> found;
    if (!m_db.Select(calls::RowsByKeySql(m_query, keys, calls::IsPostgres(m_db)), {}, [&](const QSqlQuery& q) {
            CallRow r = calls::ReadRow(q, m_query);
            found.insert(r.key, r);
            return true;
        })) {
        m_strError = m_db.LastError();
        LogDatabaseError(QStringLiteral("call list"), m_strError);
        return false;
    }
    QList<CallRow> rows;
    rows.reserve(keys.size());
    for (qint64 key : keys) {
        // A call deleted by someone else since: an empty row until the next search.
        CallRow r = found.value(key);
        // Set even when the call was not found, so that the empty row still has its key and can be
        // chosen for deletion.
        r.key = key;
        calls::MakeTexts(r, m_query);
        rows << r;
    }
    constexpr int kCachedPages = 64;
    // Makes room before the insert: with 64 pages cached the longest unused one goes, and the new
    // page brings the number back to 64.
    while (m_pageUse.size() >= kCachedPages)
        m_pages.remove(m_pageUse.takeFirst());
    m_pages.insert(page, rows);
    m_pageUse << page;
    return true;
}

// Reads the page when needed, which may query the database. The pointer leads into the cache: use
// or copy it before another row is asked for, since that may drop the page. With pages of 100, row
// 250 is entry 50 of page 2.
const CallRow* CCallListModel::Row(int row)
{
    if (row < 0 || row >= m_nRows)
        return nullptr;
    const int page = row / m_nPageRows;
    if (!FetchPage(page))
        return nullptr;
    const QList<CallRow>& rows = m_pages[page];
    const int i = row % m_nPageRows;
    return i < rows.size() ? &rows[i] : nullptr;
}

// Until the keys have come, the first page can answer for its own rows. Gives 0 for a row whose
// key is not known.
qint64 CCallListModel::KeyAt(int row) const
{
    if (row >= 0 && row < m_keys.size())
        return m_keys[row];
    const QList<CallRow> first = m_pages.value(0);
    return row >= 0 && row < first.size() ? first[row].key : 0;
}

// Searches the list from the front; -1 when the key is not listed.
int CCallListModel::RowOfKey(qint64 key) const { return int(m_keys.indexOf(key)); }

// Copies the rows, so the result stays valid when pages are dropped. A row that cannot be read is
// left out, so there may be fewer than count.
QList<CallRow> CCallListModel::Rows(int first, int count)
{
    QList<CallRow> rows;
    for (int row = first; row < std::min(m_nRows, first + count); ++row) {
        if (const CallRow* r = Row(row))
            rows << *r;
    }
    return rows;
}

// Takes rows out of the list, not out of the database, and leaves the totals alone until
// ReloadTotals. The row numbers must be ascending and without duplicates. {2, 3, 7} removes row 7
// first, then 2 to 3 in one step.
void CCallListModel::RemoveRows(const std::vector<int>& rows)
{
    // Contiguous runs from the bottom up, so that the rows above keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend();) {
        const int last = *it;
        int first = last;
        while (++it != rows.rend() && *it == first - 1)
            first = *it;
        // A run that reaches outside the list is skipped as a whole; the loop has already moved it
        // past the run.
        if (first < 0 || last >= m_nRows)
            continue;
        beginRemoveRows({}, first, last);
        if (last < m_keys.size())
            m_keys.remove(first, last - first + 1);
        m_nRows -= last - first + 1;
        // Rows below the gap have moved up, so cached pages no longer match their numbers.
        m_pages.clear();
        m_pageUse.clear();
        endRemoveRows();
    }
}

bool CCallListModel::Export(const std::function<bool(const QByteArray&)>& write,
                            const std::function<bool(long done)>& progress, QString* error)
{
    // The keys decide which calls are written, so they must be complete before the export starts.
    if (!WaitUntilLoaded()) {
        *error = m_strError;
        return false;
    }
    const CallQuery query = m_query;
    const QList<qint64> keys = m_keys;
    const vl::db::ConnectInfo info = GetDefaultConnect();
    // The work captures by copy, including write. Note the threads: write is called on the writer
    // thread started below, while progress is called on the model's thread.
    return RunOnWorker(
        progress, [=](Worker& w, const std::function<void(long)>& report, QString& why) {
            bool ok = w.Open(info, &why);
            if (ok && !w.reader.Open(info)) {
                why = w.reader.LastError();
                ok = false;
            }
            // One forward-only read of the list's query: its rows come in the list's order.
            QVariantList params;
            if (ok && !w.reader.Execute(calls::StreamSql(query, w.postgres, &params), params)) {
                why = w.reader.LastError();
                ok = false;
            }
            // The rows are read here and written by a thread of their own, so the database's work
            // and the lines' are done at the same time; a few blocks wait between them at most.
            struct Block {
                QByteArray texts;              // the rows' packed texts one after another
                std::vector<qsizetype> ends;   // where each one ends
            };
            // Guards blocks, readAll, failed, stop and written, which the reading and the writing
            // thread share. One condition serves both directions: a block has come, or room has
            // been made.
            std::mutex lock;
            std::condition_variable changed;
            std::deque<Block> blocks;
            bool readAll = false, failed = false, stop = false, written = true;
            std::thread writer([&] {
                calls::ExportLines lines(query);
                QByteArray out;
                out.reserve((1 << 18) + (1 << 16));
                // Stays empty as long as the rows follow the key list, which saves building a
                // large set for the usual export.
                QSet<qint64> listed;
                qsizetype next = 0;
                long done = 0;
                for (;;) {
                    Block block;
                    {
                        std::unique_lock<std::mutex> g(lock);
                        // Waits for a block or for the end of reading; no block after this wait
                        // means that everything has been handled.
                        changed.wait(g, [&] { return !blocks.empty() || readAll; });
                        if (blocks.empty())
                            break;
                        block = std::move(blocks.front());
                        blocks.pop_front();
                    }
                    // Wakes the reading side, which may be waiting for room in the queue.
                    changed.notify_all();
                    qsizetype from = 0;
                    for (qsizetype end : block.ends) {
                        // A row runs from the previous end to its own: ends 5 and 12 mean bytes 0
                        // to 4 and 5 to 11.
                        const std::string_view packed(block.texts.constData() + from, size_t(end - from));
                        from = end;
                        calls::PackedRow row;
                        if (!calls::ParsePacked(packed, &row))
                            continue;
                        // Only the listed calls are written: normally each row is the next listed one;
                        // after a call was written or deleted since the search, the listed keys are
                        // looked up.
                        if (listed.isEmpty() && next < keys.size() && keys[next] == row.key) {
                            ++next;
                        } else {
                            // From the first mismatch on, the set decides. With keys 5, 4, 3 and
                            // rows 5, 9, 4, 3, row 9 is not the expected 4, so the set is built; 9
                            // is skipped, and 4 and 3 are found in it.
                            if (listed.isEmpty())
                                listed = QSet<qint64>(keys.begin(), keys.end());
                            if (!listed.contains(row.key))
                                continue;
                        }
                        lines.Append(out, row);
                        ++done;
                    }
                    bool ok = true;
                    // Lines are gathered to 262144 bytes before a write; what is left at the end
                    // is written after the loop.
                    if (out.size() >= (1 << 18)) {
                        ok = write(out);
                        out.resize(0);
                    }
                    if (!ok) {
                        // The reading side may be waiting for room that will not come any more;
                        // stop wakes it and ends its loop.
                        std::lock_guard<std::mutex> g(lock);
                        written = false;
                        stop = true;
                        changed.notify_all();
                        return;
                    }
                    report(done);
                }
                std::lock_guard<std::mutex> g(lock);
                // After a failed or cancelled read the remaining lines are held back. Earlier full
                // buffers have been written by then, so the caller may be left with part of an
                // export.
                if (!failed && !out.isEmpty() && !write(out))
                    written = false;
            });
            // Fetch gives the number of rows in the next block, 0 at the end and a negative number
            // on an error, which is why rows is looked at again after the loop.
            int rows = 0;
            while (ok && (rows = w.reader.Fetch()) > 0) {
                // No reason is set, so a cancelled export returns false with an empty error, and
                // so does one whose write was refused.
                if (w.cancel) {
                    ok = false;
                    break;
                }
                Block block;
                block.ends.reserve(size_t(rows));
                for (int r = 0; r < rows && ok; ++r) {
                    std::string_view packed = w.reader.Text(r, 0);
                    QByteArray whole;
                    if (w.reader.Truncated(r, 0)) {
                        // Longer than the buffer: the row again, whole, by its key.
                        const qint64 key = calls::LeadingKey(packed);
                        // Goes through the other connection because the reader is in the middle of
                        // its statement. If the call has been deleted meanwhile, whole stays
                        // empty, and ParsePacked then refuses the row.
                        ok = w.db.Select(calls::RowsByKeySql(query, {key}, w.postgres), {}, [&](const QSqlQuery& q) {
                            whole = q.value(0).toString().toUtf8();
                            return false;
                        });
                        if (!ok) {
                            why = w.db.LastError();
                            break;
                        }
                        packed = std::string_view(whole.constData(), size_t(whole.size()));
                    }
                    // The bytes are copied into the block, since packed points into the reader's
                    // buffer or into whole, and neither lasts until the writer runs.
                    block.texts.append(packed.data(), qsizetype(packed.size()));
                    block.ends.push_back(block.texts.size());
                }
                std::unique_lock<std::mutex> g(lock);
                // With four blocks waiting the reading pauses, so a slow disk does not let rows
                // pile up in memory.
                changed.wait(g, [&] { return blocks.size() < 4 || stop; });
                if (stop) {
                    ok = false;
                    break;
                }
                blocks.push_back(std::move(block));
                changed.notify_all();
            }
            if (rows < 0) {
                why = w.reader.LastError();
                ok = false;
            }
            {
                std::lock_guard<std::mutex> g(lock);
                readAll = true;
                failed = !ok;
                // Drops what is still queued, so the writer ends soon instead of finishing an
                // export that has failed.
                if (failed)
                    blocks.clear();
                changed.notify_all();
            }
            // The writer uses locals of this function by reference, so it must have ended before
            // they go. After the join, written can be read without the lock.
            writer.join();
            ok = ok && written;
            w.reader.Finish();
            return ok;
        },
        error);
}

// Runs work on the reader thread and returns its result, while the calling thread goes on handling
// events. The reports and the final reply are queued to the model's thread, so progress may safely
// touch the user interface.
bool CCallListModel::RunOnWorker(const std::function<bool(long done)>& progress,
                                 std::function<bool(Worker&, const std::function<void(long)>&, QString&)> work,
                                 QString* error)
{
    struct Outcome {
        bool done = false;
        bool ok = true;
        QString error;
    };
    // Shared with the queued reply, which may be delivered after this function has returned.
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    // Cleared before posting, so that a cancel of an earlier run does not stop this one.
    m_pWorker->cancel = false;
    QPointer<CCallListModel> self(this);
    const std::function<void(long)> report = [self, waiting, progress](long done) {
        QMetaObject::invokeMethod(
            self, [self, waiting, progress, done] {
                // A report may arrive after the wait is over and is then ignored. An empty
                // progress function is allowed; one that returns false asks the work to stop.
                if (self && waiting && progress && !progress(done))
                    self->m_pWorker->cancel = true;
            },
            Qt::QueuedConnection);
    };
    Post([self, outcome, waiting, report, work = std::move(work)](Worker& w) {
        QString why;
        const bool ok = work(w, report, why);
        QMetaObject::invokeMethod(
            self, [outcome, waiting, ok, why] {
                outcome->done = true;
                outcome->ok = ok;
                outcome->error = why;
                if (waiting)
                    waiting->quit();
            },
            Qt::QueuedConnection);
    });
    if (!outcome->done)
        loop.exec();
    *error = outcome->error;
    return outcome->ok;
}

// Deletes from the database only; the rows in the list are left to RemoveRows. On failure or
// cancel, missing is empty, and after a cancel so is error.
bool CCallListModel::DeleteKeys(const QList<qint64>& keys, const std::function<bool(long done)>& progress,
                                QList<qint64>* missing, QString* error)
{
    missing->clear();
    const CallQuery query = m_query;
    const vl::db::ConnectInfo info = GetDefaultConnect();
    auto gone = std::make_shared<QList<qint64>>();
    const bool ok = RunOnWorker(
        progress, [=](Worker& w, const std::function<void(long)>& report, QString& why) {
            // One transaction, by the calls' keys a block at a time: a call that is no longer there is
            // one that someone else deleted. A failure (or a cancel) deletes nothing.
            if (!w.Open(info, &why))
                return false;
            bool done = w.db.BeginTrans();
            const QString t = calls::table(query), key = calls::keyColumn(query);
            constexpr qsizetype kBlock = 1000;
            // Blocks keep each statement short and give room for progress and cancelling: 2500
            // keys are handled as 1000, 1000 and 500.
            for (qsizetype first = 0; done && first < keys.size(); first += kBlock) {
                if (w.cancel) {
                    done = false;
                    break;
                }
                QStringList list;
                const QList<qint64> block = keys.mid(first, kBlock);
                for (qint64 k : block)
                    list << QString::number(k);
                const QString in = QStringLiteral(" WHERE %1 IN (%2)").arg(key, list.join(u','));
                QSet<qint64> found;
                // The keys are read before they are deleted, because a DELETE does not tell which
                // of them were still there.
                done = w.db.Select(QStringLiteral("SELECT %1 FROM %2").arg(key, t) + in, {},
                                   [&](const QSqlQuery& q) {
                                       found.insert(q.value(0).toLongLong());
                                       return true;
                                   }) &&
                    w.db.Execute(QStringLiteral("DELETE FROM %1").arg(t) + in);
                for (qint64 k : block) {
                    if (!found.contains(k))
                        *gone << k;
                }
                report(long(first + block.size()));
            }
            // A commit that fails falls through to the same undoing as a failed block.
            if (done && w.db.CommitTrans())
                return true;
            // The error is taken before Rollback, which is itself a database call and could
            // replace it.
            if (!w.cancel)
                why = w.db.LastError();
            w.db.Rollback();
            // Nothing was deleted in the end, so calls found missing on the way are not reported.
            gone->clear();
            return false;
        },
        error);
    *missing = *gone;
    return ok;
}

// ---------------------------------------------------------------- the model's face

int CCallListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_nRows; }

// A table has no rows or columns below its cells, hence 0 for a valid parent.
int CCallListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CCallListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_nRows)
        return {};
    const int column = index.column();
    // Answered before any row is looked up, so that asking for the alignment does not read from
    // the database.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns.value(column).alignment | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::UserRole)
        return {};
    // Not read yet: the keys are on their way and the row stays empty until they come.
    const int row = index.row();
    if (!m_bLoaded && row >= m_pages.value(0).size())
        return {};
    // Reading a row may load its page and change the cache, though the call is const to the
    // outside.
    const CallRow* r = const_cast<CCallListModel*>(this)->Row(row);
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return r->texts.value(column);
    case Qt::UserRole:
        return column == 0 ? QVariant(r->key) : QVariant();
    case Qt::DecorationRole: {
        if (column != 0)
            return {};
        // An incoming call's picture follows its flag; outgoing calls share the first one. A flag
        // with no picture or no result text shows none.
        const int image = m_query.incoming ? r->flag : 0;
        if (image < 0 || image >= m_images.size() || (m_query.incoming && image >= m_query.results.size()))
            return {};
        return m_images[image];
    }
    default:
        return {};
    }
}

QVariant CCallListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[section].alignment | Qt::AlignVCenter);
    return {};
}

}   // namespace dialbook
