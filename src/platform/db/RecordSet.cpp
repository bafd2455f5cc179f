/*
 * Turns a table name or SELECT into a full statement, reads its rows into memory, and writes
 * single-row changes back as INSERT, UPDATE or DELETE. A class binds its members as fields once.
 * From then on a row moves from m_rows through LoadBuffer and StoreValue into the members, and
 * back through BufferValue when Update runs. Fields, null flags and row values share one index,
 * the order of DoFieldExchange. m_nPos picks the current row, and m_mode records whether AddNew or
 * Edit came before Update.
 */
#include "platform/db/RecordSet.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vl::db {

// Keeps the address of the member, not its value. The type stored beside it is what BufferValue
// and StoreValue go by when they cast the untyped pointer back, so the two must agree.
void FieldExchange::add(const char* column, Type type, void* member, int maxLength, unsigned flags)
{
    m_fields->push_back({QString::fromLatin1(column), type, member, maxLength, flags});
}
void FieldExchange::Long(const char* column, LONG& value, unsigned flags) { add(column, Type::Long, &value, 0, flags); }
void FieldExchange::Byte(const char* column, BYTE& value, unsigned flags) { add(column, Type::Byte, &value, 0, flags); }
void FieldExchange::Bool(const char* column, BOOL& value, unsigned flags) { add(column, Type::Bool, &value, 0, flags); }
void FieldExchange::Text(const char* column, QString& value, int maxLength, unsigned flags)
{
    add(column, Type::Text, &value, maxLength, flags);
}
void FieldExchange::Date(const char* column, QDateTime& value, unsigned flags) { add(column, Type::Date, &value, 0, flags); }

namespace {

// The statement with quoted texts blanked out and in upper case, for finding keywords.
QString maskedUpper(const QString& sql)
{
    // Quoted characters are blanked, not removed, so that a position found in the result can be
    // used to cut the original text, as BuildStatement does at ORDER BY. A doubled quote inside a
    // text closes and reopens it, which leaves the masking right.
    QString out = sql.toUpper();
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out[i] = ' ';
        } else if (c == '\'' || c == '"') {
            quote = c;
        }
    }
    return out;
}

// The word is pasted into a regular expression, so it may be a pattern such as ORDER\s+BY. It must
// be in upper case, because the masked text is and the match is case-sensitive. Returns -1 when
// nothing is found.
qsizetype findKeyword(const QString& masked, const QString& word, qsizetype from = 0)
{
    const QRegularExpression re(QStringLiteral("\\b%1\\b").arg(word));
    const auto m = re.match(masked, from);
    return m.hasMatch() ? m.capturedStart() : -1;
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // A driver may deliver a date as text. The forms are tried in turn and each must fit the whole
    // text, so one with a date alone falls through to the last form and gets midnight. Text that
    // fits none gives an invalid QDateTime, which BufferValue treats as null.
    const QString s = v.toString().trimmed();
    for (const char* form : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                             "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(s, QString::fromLatin1(form));
        if (t.isValid())
            return t;
    }
    return {};
}

}   // namespace

QString RecordSet::NormalizeNames(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Inside quotes everything is copied as it stands, so a bracket in a text value survives.
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '[') {
            const qsizetype end = sql.indexOf(']', i + 1);
            // A bracket that is never closed is kept as an ordinary character.
            if (end < 0) {
                out += c;
                continue;
            }
            const QString name = sql.mid(i + 1, end - i - 1).trimmed();
            // [Customer] becomes Customer, and [Group] in any case becomes "Group" with its
            // quotes.
            out += name.compare(QLatin1String("Group"), Qt::CaseInsensitive) == 0 ? QStringLiteral("\"Group\"") : name;
            i = end;
        } else {
            out += c;
        }
    }
    // A bare Group used as a table name is quoted too.
    static const QRegularExpression bare(QStringLiteral("^\\s*Group\\s*$"), QRegularExpression::CaseInsensitiveOption);
    if (bare.match(out).hasMatch())
        return QStringLiteral("\"Group\"");
    return out;
}

RecordSet::RecordSet() = default;
RecordSet::~RecordSet() = default;

// Runs on first use and not in the constructor, since DoFieldExchange is virtual and the derived
// class does not exist yet at that point. The addresses taken here stay good because a record set
// cannot be copied. m_null gets its size here, so it always has one flag per field.
void RecordSet::BindFields()
{
    if (m_bBound)
        return;
    FieldExchange fx;
    fx.m_fields = &m_fields;
    DoFieldExchange(fx);
    m_null.assign(m_fields.size(), 0);
    m_bBound = true;
}

// Fields are found by the address of the member, so callers must pass the bound member itself and
// not a copy. Gives -1 for an address that is not bound, or before the fields are bound.
int RecordSet::FieldIndex(const void* member) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].member == member)
            return int(i);
    return -1;
}

bool RecordSet::EnsureConnection()
{
    if (m_db.EnsureOpen([this] { return GetDefaultConnect(); }))
        return true;
    m_strError = m_db.LastError();
    return false;
}

bool RecordSet::ExecuteSQL(const QString& sql, const QVariantList& params, int* rowsAffected)
{
    if (!EnsureConnection())
        return false;
    if (!m_db.Execute(NormalizeNames(sql), params, rowsAffected)) {
        m_strError = m_db.LastError();
        return false;
    }
    return true;
}

bool RecordSet::Open(std::optional<OpenType> type, const QString& sql)
{
    // The fields must be bound before BuildStatement, which takes its column list from them when
    // the source is a table name.
    BindFields();
    if (m_bOpen)
        Close();
    m_strError.clear();
    m_type = type.value_or(GetDefaultType());
    m_strSource = sql;
    BuildStatement(sql);
    if (!EnsureConnection())
        return false;
    if (!Fetch())
        return false;
    // Set last, so a set whose connection or read failed counts as closed and CanUpdate refuses
    // it.
    m_bOpen = true;
    return true;
}

// Takes the same steps as Open up to running the statement, but fills no rows and leaves m_bOpen
// false. The moves therefore find nothing, and AddNew, Edit and Delete are refused.
std::optional<QSqlQuery> RecordSet::OpenForward(const QString& sql)
{
    BindFields();
    if (m_bOpen)
        Close();
    m_strError.clear();
    BuildStatement(sql);
    if (!EnsureConnection())
        return std::nullopt;
    std::optional<QSqlQuery> query = m_db.OpenQuery(m_strSQL, m_params);
    if (!query)
        m_strError = m_db.LastError();
    return query;
}

void RecordSet::LoadRow(const QSqlQuery& row)
{
    BindFields();
    const int n = row.record().count();
    // Fields beyond the columns of the result are loaded as null, so no value of an earlier row
    // lingers in a member.
    for (int i = 0; i < int(m_fields.size()); ++i)
        StoreValue(i, i < n ? row.value(i) : QVariant());
}

QString RecordSet::SelectSql()
{
    BindFields();
    BuildStatement({});
    return m_strSQL;
}

// With source T, columns a and b, filter "b = ?" and sort "a" the result is SELECT a, b FROM T
// WHERE b = ? ORDER BY a. A SELECT that already ends in ORDER BY b gets the filter before that
// clause and ends in ORDER BY b, a. Marks in the source thus come before those of the filter, and
// m_params must follow that order.
void RecordSet::BuildStatement(const QString& sql)
{
    QString base = NormalizeNames(sql.isEmpty() ? GetDefaultSQL() : sql).trimmed();
    const bool isSelect = base.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
    if (!isSelect) {
        m_strTable = base;
        QStringList columns;
        for (const auto& f : m_fields)
            columns << f.column;
        base = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1String(", ")), m_strTable);
    } else {
        static const QRegularExpression from(QStringLiteral("\\bFROM\\s+(\"[^\"]+\"|\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        // The first name after FROM becomes the table that Update and Delete write to. When none
        // is found the name stays empty and CanUpdate returns false.
        const auto m = from.match(base);
        m_strTable = m.hasMatch() ? m.captured(1) : QString();
    }

    // Filter and sort go before an ORDER BY the statement has, and join a WHERE it has.
    const QString filter = NormalizeNames(m_strFilter).trimmed();
    const QString sort = NormalizeNames(m_strSort).trimmed();
    QString masked = maskedUpper(base);
    qsizetype orderAt = findKeyword(masked, QStringLiteral("ORDER\\s+BY"));
    QString head = orderAt >= 0 ? base.left(orderAt).trimmed() : base;
    QString order = orderAt >= 0 ? base.mid(orderAt).trimmed() : QString();
    if (!filter.isEmpty()) {
        if (findKeyword(maskedUpper(head), QStringLiteral("WHERE")) >= 0)
            head += QStringLiteral(" AND (%1)").arg(filter);
        else
            head += QStringLiteral(" WHERE %1").arg(filter);
    }
    if (!sort.isEmpty())
        order = order.isEmpty() ? QStringLiteral("ORDER BY %1").arg(sort) : order + QStringLiteral(", ") + sort;
    m_strSQL = order.isEmpty() ? head : head + QLatin1Char(' ') + order;
}

// Copies the whole result into m_rows, so moves and edits need no open cursor on the connection
// that the thread's other users share.
bool RecordSet::Fetch()
{
    m_rows.clear();
    m_deleted.clear();
    m_nLive = 0;
    m_mode = Mode::None;
    QSqlQuery query(m_db.Handle());
    query.setForwardOnly(true);
    if (!query.prepare(m_strSQL)) {
        m_strError = ErrorText(query.lastError());
        return false;
    }
    for (const QVariant& p : m_params)
        query.addBindValue(p);
    if (!query.exec()) {
        m_strError = ErrorText(query.lastError());
        return false;
    }
    // Each stored row gets exactly one value per field: surplus columns are dropped and missing
    // ones filled with invalid values. Update relies on this when it assigns row[i].
    const int n = std::min<int>(int(m_fields.size()), query.record().count());
    while (query.next()) {
        QVariantList row;
        row.reserve(int(m_fields.size()));
        for (int i = 0; i < n; ++i)
            row << query.value(i);
        for (int i = n; i < int(m_fields.size()); ++i)
            row << QVariant();
        m_rows << row;
    }
    // next() returns false both at the end and on a failure, so the error has to be checked here.
    // A partly read result is thrown away rather than shown as complete.
    if (query.lastError().isValid()) {
        m_strError = ErrorText(query.lastError());
        m_rows.clear();
        return false;
    }
    m_deleted = QList<bool>(m_rows.size(), false);
    m_nLive = long(m_rows.size());
    // Starting before the first row and skipping forward makes row 0 current and loads it. With no
    // rows the position ends at 0, which equals the size and so means EOF.
    m_nPos = -1;
    Skip(+1);
    return true;
}

void RecordSet::Close()
{
    m_bOpen = false;
    m_rows.clear();
    m_deleted.clear();
    m_nLive = 0;
    m_nPos = -1;
    m_mode = Mode::None;
}

bool RecordSet::Requery()
{
    if (!m_bOpen) {
        m_strError = QStringLiteral("the record set is not open");
        return false;
    }
    // Open assigns its argument to m_strSource, so it gets a copy and not a reference to that same
    // member. If the read fails, the set is left closed, because Open closes it first.
    const QString source = m_strSource;
    return Open(m_type, source);
}

// Steps in one direction until it meets a row that is not deleted. With rows 0 to 2, row 1 deleted
// and position 0, a step of +1 lands on 2. Running off an end stops at -1 or the row count, and
// the members then keep the values they last had.
void RecordSet::Skip(int step)
{
    const long n = m_rows.size();
    long p = m_nPos + step;
    while (p >= 0 && p < n && m_deleted[p])
        p += step;
    m_nPos = std::clamp<long>(p, -1, n);
    if (m_nPos >= 0 && m_nPos < n)
        LoadBuffer();
}

// A set with no live rows is at BOF and EOF together, even while the position still rests on a row
// just deleted.
bool RecordSet::IsBOF() const { return m_nLive == 0 || m_nPos < 0; }
bool RecordSet::IsEOF() const { return m_nLive == 0 || m_nPos >= m_rows.size(); }
bool RecordSet::IsDeleted() const { return m_nPos >= 0 && m_nPos < m_rows.size() && m_deleted[m_nPos]; }

void RecordSet::MoveFirst()
{
    m_mode = Mode::None;
    m_nPos = -1;
    Skip(+1);
}
void RecordSet::MoveNext()
{
    m_mode = Mode::None;
    if (m_nPos < m_rows.size())
        Skip(+1);
}
void RecordSet::MovePrev()
{
    m_mode = Mode::None;
    if (m_nPos >= 0)
        Skip(-1);
}
void RecordSet::MoveLast()
{
    m_mode = Mode::None;
    m_nPos = m_rows.size();
    Skip(-1);
}

long RecordSet::GetRecordCount() const { return m_nLive; }

// Counts the live rows before the current one: at m_nPos 3 with row 1 deleted the answer is 2. The
// cost grows with the position.
long RecordSet::GetPosition() const
{
    if (m_nPos < 0 || m_nPos >= m_rows.size())
        return -1;
    long p = 0;
    for (long i = 0; i < m_nPos; ++i)
        p += m_deleted[i] ? 0 : 1;
    return p;
}

QVariant RecordSet::BufferValue(int i) const
{
    const auto& f = m_fields[size_t(i)];
    switch (f.type) {
    case FieldExchange::Type::Long: return QVariant(int(*static_cast<LONG*>(f.member)));
    case FieldExchange::Type::Byte: return QVariant(int(*static_cast<BYTE*>(f.member)));
    case FieldExchange::Type::Bool: return QVariant(*static_cast<BOOL*>(f.member) ? 1 : 0);
    case FieldExchange::Type::Text: {
        const QString& s = *static_cast<QString*>(f.member);
        // A null QString is written as NULL, an empty one as an empty text. The null carries its
        // type, so it can be bound like a value.
        if (s.isNull())
            return QVariant(QMetaType(QMetaType::QString));
        return QVariant(f.maxLength > 0 ? s.left(f.maxLength) : s);
    }
    case FieldExchange::Type::Date: {
        const QDateTime& t = *static_cast<QDateTime*>(f.member);
        return t.isValid() ? QVariant(t) : QVariant(QMetaType(QMetaType::QDateTime));
    }
    }
    return {};
}

void RecordSet::StoreValue(int i, const QVariant& v)
{
    const auto& f = m_fields[size_t(i)];
    const bool null = !v.isValid() || v.isNull();
    // A null number is stored in the member as 0 and a null Bool as FALSE, so this flag is what
    // tells them apart from real zeros.
    m_null[size_t(i)] = null;
    switch (f.type) {
    case FieldExchange::Type::Long: *static_cast<LONG*>(f.member) = null ? 0 : LONG(v.toLongLong()); break;
    case FieldExchange::Type::Byte: *static_cast<BYTE*>(f.member) = null ? 0 : BYTE(v.toInt()); break;
    case FieldExchange::Type::Bool: {
        // Yes/no may come back as a number, a bool or a text.
        bool yes = false;
        // A bool variant turns into "true" or "false", and numbers are tested for non-zero, so
        // both 1 and -1 count as yes.
        if (!null) {
            const QString s = v.toString().trimmed();
            yes = s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (s.toLongLong() != 0);
        }
        *static_cast<BOOL*>(f.member) = yes ? TRUE : FALSE;
        break;
    }
    case FieldExchange::Type::Text: {
        QString s = null ? QString() : v.toString();
        if (f.maxLength > 0 && s.size() > f.maxLength)
            s.truncate(f.maxLength);
        *static_cast<QString*>(f.member) = s;
        break;
    }
    case FieldExchange::Type::Date: *static_cast<QDateTime*>(f.member) = null ? QDateTime() : toDateTime(v); break;
    }
}

void RecordSet::LoadBuffer()
{
    const QVariantList& row = m_rows[m_nPos];
    for (int i = 0; i < int(m_fields.size()); ++i)
        StoreValue(i, row.value(i));
}

bool RecordSet::IsFieldNull(const void* member) const
{
    const int i = FieldIndex(member);
    return i >= 0 && m_null[size_t(i)];
}

void RecordSet::SetFieldNull(const void* member, bool null)
{
    // Fields may still be unbound when a caller sets a null state before the first Open, and
    // without binding the address would not be found.
    const_cast<RecordSet*>(this)->BindFields();
    const int i = FieldIndex(member);
    if (i >= 0)
        m_null[size_t(i)] = null;
}

bool RecordSet::CanUpdate() const { return m_bOpen && !m_strTable.isEmpty(); }

bool RecordSet::AddNew()
{
    if (!CanUpdate()) {
        m_strError = QStringLiteral("the record set cannot be updated");
        return false;
    }
    for (int i = 0; i < int(m_fields.size()); ++i)
        StoreValue(i, QVariant());
    // StoreValue has just flagged every field null, which would make Update leave them all out.
    // With the flags cleared, an untouched number is inserted as 0, while a null text or invalid
    // date is still left out. The position does not move, so CancelUpdate can return to the
    // current row.
    std::fill(m_null.begin(), m_null.end(), 0);
    m_mode = Mode::Adding;
    return true;
}

bool RecordSet::Edit()
{
    if (!CanUpdate() || m_nPos < 0 || m_nPos >= m_rows.size() || m_deleted[m_nPos]) {
        m_strError = QStringLiteral("there is no current row to edit");
        return false;
    }
    // Starting values are taken through BufferValue, as Update does later, so a text cut to its
    // maximum length does not look changed. Members altered before Edit count as starting values
    // and are not written.
    m_editStart.clear();
    for (int i = 0; i < int(m_fields.size()); ++i)
        m_editStart << BufferValue(i);
    m_editStartNull = m_null;
    m_mode = Mode::Editing;
    return true;
}

void RecordSet::CancelUpdate()
{
    if (m_mode == Mode::None)
        return;
    m_mode = Mode::None;
    if (m_nPos >= 0 && m_nPos < m_rows.size())
        LoadBuffer();
}

// Uses the values in m_rows and not the members, so a row whose key is being edited is still found
// by its old key. Without any FieldKey field all columns are compared. The caller must be on a
// valid row.
bool RecordSet::WhereForCurrent(QString* where, QVariantList* params) const
{
    const QVariantList& row = m_rows[m_nPos];
    QStringList terms;
    bool keyed = false;
    for (const auto& f : m_fields)
        keyed = keyed || (f.flags & FieldKey);
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const auto& f = m_fields[size_t(i)];
        if (keyed && !(f.flags & FieldKey))
            continue;
        const QVariant& v = row.value(i);
        // In SQL a comparison with NULL by = is never true, so a null needs IS NULL and takes no
        // parameter.
        if (!v.isValid() || v.isNull()) {
            terms << f.column + QStringLiteral(" IS NULL");
        } else {
            terms << f.column + QStringLiteral(" = ?");
            *params << v;
        }
    }
    *where = terms.join(QLatin1String(" AND "));
    return !terms.isEmpty();
}

bool RecordSet::Update()
{
    if (m_mode == Mode::None) {
        m_strError = QStringLiteral("Update without AddNew or Edit");
        return false;
    }
    if (!EnsureConnection())
        return false;
    const Mode mode = m_mode;
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const auto& f = m_fields[size_t(i)];
        if (f.flags & FieldAutoNumber)
            continue;
        QVariant v = BufferValue(i);
        if (mode == Mode::Adding) {
            if (m_null[size_t(i)] || v.isNull())
                continue;   // stays null
        } else {
            // SetFieldNull leaves the member as it was. A Long holding 5 that is set null still
            // reads 5 and would look unchanged, so the flag is compared with its state at Edit and
            // a typed null replaces the value.
            const bool nulledNow = m_null[size_t(i)] && !m_editStartNull[size_t(i)];
            const QVariant& was = m_editStart[i];
            // Null state is compared separately, because a null text and an empty one can compare
            // equal as values.
            const bool changed = v.isNull() != was.isNull() || v != was;
            if (!nulledNow && !changed)
                continue;
            if (nulledNow)
                v = QVariant(v.metaType());
        }
        columns << f.column;
        values << v;
    }

    if (mode == Mode::Adding) {
        QString sql;
        // An INSERT with empty column and value lists is not valid SQL, so a row without any value
        // needs this form.
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_strTable);
        } else {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_strTable, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
        // On failure the mode stays Adding and the members keep their values, so the caller can
        // correct them and call Update again, or cancel.
        if (!m_db.Execute(sql, values)) {
            m_strError = m_db.LastError();
            return false;
        }
        // The new row as it was written, with the key the database gave this very insert.
        QVariantList row;
        m_lastInsertId = QVariant();
        for (int i = 0; i < int(m_fields.size()); ++i) {
            const auto& f = m_fields[size_t(i)];
            if (f.flags & FieldAutoNumber) {
                // Must be asked before anything else inserts on this connection, which other
                // Database objects of the thread may share.
                m_lastInsertId = m_db.LastInsertId();
                row << m_lastInsertId;
            } else {
                row << (m_null[size_t(i)] ? QVariant() : BufferValue(i));
            }
        }
        m_mode = Mode::None;
        if (m_type == OpenType::Dynaset) {
            m_rows << row;
            m_deleted << false;
            ++m_nLive;
        }
        // Members return to the row that was current. If a dynaset stood at EOF, the appended row
        // now sits at that position, so it becomes the current one. At BOF the members keep the
        // inserted values.
        if (m_nPos >= 0 && m_nPos < m_rows.size())
            LoadBuffer();
        return true;
    }

    // Cleared before the statement runs, so a failed UPDATE also ends the edit and LoadBuffer puts
    // the old values back. A new try has to begin with Edit.
    m_mode = Mode::None;
    if (columns.isEmpty()) {
        LoadBuffer();
        return true;
    }
    QString where;
    QVariantList whereParams;
    WhereForCurrent(&where, &whereParams);
    QStringList sets;
    for (const QString& c : columns)
        sets << c + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_strTable, sets.join(QLatin1String(", ")), where);
    int affected = 0;
    // The marks of SET come before those of WHERE in the text, so the new values must be bound
    // first.
    if (!m_db.Execute(sql, values + whereParams, &affected)) {
        m_strError = m_db.LastError();
        LoadBuffer();
        return false;
    }
    if (affected == 0) {
        m_strError = QStringLiteral("the row was changed or deleted by another user");
        LoadBuffer();
        return false;
    }
    // The stored row takes the new values, since the next Update or Delete builds its WHERE from
    // them and would otherwise look for the old ones.
    QVariantList& row = m_rows[m_nPos];
    for (int i = 0; i < int(m_fields.size()); ++i)
        row[i] = m_null[size_t(i)] ? QVariant() : BufferValue(i);
    return true;
}

bool RecordSet::Delete()
{
    if (!CanUpdate() || m_nPos < 0 || m_nPos >= m_rows.size() || m_deleted[m_nPos]) {
        m_strError = QStringLiteral("there is no current row to delete");
        return false;
    }
    if (!EnsureConnection())
        return false;
    m_mode = Mode::None;
    QString where;
    QVariantList params;
    WhereForCurrent(&where, &params);
    int affected = 0;
    if (!m_db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_strTable, where), params, &affected)) {
        m_strError = m_db.LastError();
        return false;
    }
    // The row is flagged, not removed, so the indexes of other rows hold. It stays current, with
    // its values in the members, until a move passes on; until then Edit and a second Delete are
    // refused.
    m_deleted[m_nPos] = true;
    --m_nLive;
    return true;
}

}   // namespace vl::db
