#include "data/CustomerForm.h"

namespace {

// Texts are stored as empty strings, never as nulls.
QString NonNull(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return NonNull(s.left(n));
}

}   // namespace

QString StoredPhoneNumber(const QString& typed)
{
    QString out = QStringLiteral("");
    for (QChar c : typed)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('(') || c == QLatin1Char(')') ||
            c == QLatin1Char('-'))
            out += c;
    return out;
}

void CustomerForm::Clear()
{
    const bool bell = holdsBellFile;
    *this = CustomerForm();
    holdsBellFile = bell;
}

void CustomerForm::Read(const CCustomerSet& set)
{
    id = set.m_CustomerID;
    name = set.m_Name;
    juminId = set.m_JuminID;
    phone = set.m_Phone;
    fax = set.m_Fax;
    mobile = set.m_Mobile;
    address = set.m_Address;
    homePhone = set.m_HomePhone;
    email = set.m_Email;
    notes = set.m_Notes;
    greetingFile = set.m_GreetingFile;
    bellFile = set.m_BellFile;
    callReject = set.m_CallReject;
}

bool CustomerForm::Load(CCustomerSet& set, LONG customerId)
{
    if (!set.FindById(customerId))
        return false;
    Read(set);
    return true;
}

bool CustomerForm::Store(CCustomerSet& set)
{
    const bool adding = id == 0;
    if (adding) {
        // A closed set is opened on no rows: adding one customer reads none.
        if (!set.IsOpen())
            set.FindById(0);
        if (!set.IsOpen() || !set.AddNew())
            return false;
    } else {
        set.FindById(id);
        if (!set.IsOpen() || !set.Edit())
            return false;
    }
    set.m_Name = name.isEmpty() ? QStringLiteral("[Noname]") : name;
    if (!juminId.trimmed().isEmpty())
        set.m_JuminID = juminId;
    else if (adding)
        set.m_JuminID = QString(13, QLatin1Char(' '));
    set.m_Phone = StoredPhoneNumber(phone);
    set.m_Fax = NonNull(fax);
    set.m_Mobile = NonNull(mobile);
    set.m_Address = NonNull(address);
    set.m_HomePhone = NonNull(homePhone);
    set.m_Email = NonNull(email);
    set.m_Notes = NonNull(notes);
    set.m_GreetingFile = TrimRight(greetingFile);
    if (holdsBellFile || adding)
        set.m_BellFile = holdsBellFile ? TrimRight(bellFile) : QStringLiteral("");
    set.m_CallReject = callReject;
    set.SetFieldNull(&set.m_CallReject, false);
    CustomerForm stored = *this;
    stored.Read(set);
    if (!set.Update()) {
        set.CancelUpdate();
        return false;
    }
    if (adding) {
        stored.id = LONG(set.GetLastInsertId().toLongLong());
        set.MoveLast();
    }
    *this = stored;
    return true;
}
