#include "data/CustomerSet.h"

using vl::db::FieldAutoNumber;
using vl::db::FieldKey;

void CCustomerColumns::ExchangeCustomer(vl::db::FieldExchange& fx, unsigned idFlags)
{
    fx.Long("CustomerID", m_CustomerID, idFlags);
    fx.Text("Name", m_Name);
    fx.Text("JuminID", m_JuminID);
    fx.Text("Phone", m_Phone);
    fx.Text("Fax", m_Fax);
    fx.Text("Mobile", m_Mobile);
    fx.Text("Address", m_Address);
    fx.Text("HomePhone", m_HomePhone);
    fx.Text("Email", m_Email);
    fx.Text("Notes", m_Notes);
    fx.Text("GreetingFile", m_GreetingFile);
    fx.Text("BellFile", m_BellFile);
    fx.Bool("CallReject", m_CallReject);
}

void CCustomerSet::DoFieldExchange(vl::db::FieldExchange& fx) { ExchangeCustomer(fx, FieldKey | FieldAutoNumber); }

LONG CCustomerSet::FindNamedCustomerOfDialNumber(const QString& number, const QString& context)
{
    const qsizetype comma = number.indexOf(u',');
    const QString digits = StripNonDigits(comma < 0 ? number : number.mid(comma + 1));
    if (digits.isEmpty())
        return 0;
    m_strFilter = NumberDigitsFilter();
    m_params = {digits};
    m_strSort = QStringLiteral("CustomerID");
    if (!(IsOpen() ? Requery() : Open())) {
        LogError(context);
        return 0;
    }
    for (; !IsEOF(); MoveNext()) {
        const QString name = m_Name.trimmed();
        if (!name.isEmpty() && name.compare(QLatin1String("[Noname]"), Qt::CaseInsensitive) != 0)
            return m_CustomerID;
    }
    return 0;
}

QString CCustomerSet::NumberDigitsFilter()
{
    // CustomerDigits is kept by the schema's triggers, one row per customer and distinct digits.
    return QStringLiteral("CustomerID IN (SELECT CustomerID FROM CustomerDigits WHERE Digits = ?)");
}

QString CCustomerSet::StripNonDigits(const QString& text)
{
    QString out;
    // Only the ASCII digits 0 to 9 are kept; digits of other scripts are dropped.
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

LONG CCustomerSet::AddCustomer(const QString& name, const QString& juminId, const QString& phone)
{
    // An open set takes the row as it is; a closed one is opened on no rows, so that adding one
    // customer never reads the whole address book.
    if (!IsOpen()) {
        m_strFilter = QStringLiteral("CustomerID = 0");
        m_params.clear();
        if (!Open()) {
            LogError(QStringLiteral("CCustomerSet::AddCustomer"));
            return 0;
        }
    }
    AddNew();
    m_Name = name.isEmpty() ? QStringLiteral("[Noname]") : name;
    // A missing JuminID is stored as 13 blanks, not as an empty text.
    m_JuminID = juminId.isEmpty() ? QString(13, QLatin1Char(' ')) : juminId;
    // Qt binds a null QString as SQL NULL, so it is replaced by an empty, non-null text.
    m_Phone = phone.isNull() ? QStringLiteral("") : phone;
    m_Fax = m_Mobile = m_Address = m_HomePhone = m_Email = m_Notes = QStringLiteral("");
    SetFieldNull(&m_CallReject);
    if (!UpdateOrCancel(QStringLiteral("CCustomerSet::AddCustomer")))
        return 0;
    // The id is taken from the insert before the set moves, so the result does not depend on which
    // row MoveLast reaches.
    const LONG id = LONG(GetLastInsertId().toLongLong());
    MoveLast();
    return id;
}

BOOL CCustomerSet::FindById(LONG id)
{
    const QString filter = QStringLiteral("CustomerID = %1").arg(id);
    return OpenFiltered(filter, {}, QStringLiteral("CCustomerSet::FindById")) && !IsEOF();
}

QString CCustomerSet::LookupNameByNumber(const QString& number)
{
    // The set is closed from here on and its members are not filled; the name is queried from the
    // database directly. No match and a failed query both give an empty text.
    Close();
    const QString digits = StripNonDigits(number);
    if (digits.isEmpty())
        return {};
    // CustomerDigits holds the digits of every customer's three numbers, kept by the schema's
    // triggers; the smallest key among the matches is the first customer in key order.
    if (!EnsureConnection()) {
        LogError(QStringLiteral("CCustomerSet::LookupNameByNumber"));
        return {};
    }
    QVariant name;
    if (!GetDatabase().QueryValue(
            QStringLiteral("SELECT Name FROM Customer WHERE CustomerID = "
                           "(SELECT MIN(CustomerID) FROM CustomerDigits WHERE Digits = ?)"),
            {digits}, &name)) {
        SetError(GetDatabase().LastError());
        LogError(QStringLiteral("CCustomerSet::LookupNameByNumber"));
        return {};
    }
    return name.toString().left(kNameLength);
}

LONG CCustomerSet::FindIdByNumber(const QString& phone, const QString& mobile, const QString& home)
{
    // A number without digits (empty, or only separators) would match every customer whose
    // number is just as empty; it takes no part.
    QStringList terms;
    QVariantList params;
    const struct {
        const char* column;
        const QString& value;
    } numbers[] = {{"Phone", phone}, {"Mobile", mobile}, {"HomePhone", home}};
    for (const auto& n : numbers) {
        if (StripNonDigits(n.value).isEmpty())
            continue;
        // Terms and parameters grow together and must keep the same order. Phone "555-0123", an
        // empty mobile and home "555-0199" give "Phone = ? OR HomePhone = ?" with two values.
        terms << QStringLiteral("%1 = ?").arg(QLatin1String(n.column));
        params << n.value;
    }
    if (terms.isEmpty())
        return 0;
    // The caller's sort order is put back after the query, also when it fails; sorting by id
    // meanwhile makes the lowest match the result.
    const QString sort = m_strSort;
    m_strSort = QStringLiteral("CustomerID");
    const QString filter = terms.join(QLatin1String(" OR "));
    const bool ok = OpenFiltered(filter, params, QStringLiteral("CCustomerSet::FindIdByNumber"));
    m_strSort = sort;
    if (!ok)
        return 0;
    return IsEOF() ? 0 : m_CustomerID;
}

BOOL CCustomerSet::OpenByDigits(const QStringList& digits)
{
    QStringList marks;
    QVariantList params;
    for (const QString& d : digits) {
        marks << QStringLiteral("?");
        params << d;
    }
    if (marks.isEmpty())
        marks << QStringLiteral("NULL");
    m_strSort = QStringLiteral("CustomerID");
    return OpenFiltered(QStringLiteral("CustomerID IN (SELECT CustomerID FROM CustomerDigits WHERE Digits IN (%1))")
                            .arg(marks.join(QLatin1String(", "))),
                        params, QStringLiteral("CCustomerSet::OpenByDigits"));
}

BOOL CCustomerSet::OpenByEmail(const QString& email)
{
    m_strSort = QStringLiteral("CustomerID");
    return OpenFiltered(QStringLiteral("Email = ?"), {email}, QStringLiteral("CCustomerSet::OpenByEmail"));
}

LONG CCustomerSet::RenameCustomer(LONG id, const QString& name)
{
    // Customer 1 is never renamed, and 1 is also the answer when the id cannot be found or opened.
    if (id == 1)
        return 1;
    const QString filter = QStringLiteral("CustomerID = %1").arg(id);
    if (!OpenFiltered(filter, {}, QStringLiteral("CCustomerSet::RenameCustomer")) || IsEOF())
        return 1;
    Edit();
    m_Name = name;
    UpdateOrCancel(QStringLiteral("CCustomerSet::RenameCustomer"));
    return id;
}

// Changes the members only and writes nothing to the database; an empty phone keeps the present
// one.
BOOL CCustomerSet::SetNameAndPhone(const QString& name, const QString& phone)
{
    m_Name = name;
    if (!phone.isEmpty())
        m_Phone = phone;
    return TRUE;
}

void CCustomerSet::RequeryAll()
{
    // The empty filter lifts the narrowing left by earlier searches; m_strSort is not touched
    // here.
    OpenFiltered({}, {}, QStringLiteral("CCustomerSet::RequeryAll"));
}
