/*
 * Decides for each contact whether it is added, names an existing customer or is already known,
 * and writes those decisions to the database. Plan only reads and can be called alone for a
 * preview; Import runs it again inside a transaction and then applies its lists by index. All
 * steps use the one record set, so each moves its current record. A failing step stores its error
 * text and returns false, which Import turns into a rollback.
 */
#include "addrimport/CustomerImport.h"

#include <QSet>

namespace {

bool IsNameless(const QString& name)
{
    const QString n = name.trimmed();
    return n.isEmpty() || n.compare(QLatin1String("[Noname]"), Qt::CaseInsensitive) == 0;
}

}   // namespace

// Prefers the record set's own error and falls back on the database's. The constant false lets
// callers write `return Fail()`.
bool CCustomerImport::Fail()
{
    m_strError = m_set.GetLastError();
    if (m_strError.isEmpty())
        m_strError = m_set.GetDatabase().LastError();
    return false;
}

// On failure the lists stay shorter than `contacts`, so they may be indexed only after a true
// return.
bool CCustomerImport::Plan(const QList<ImportContact>& contacts, ImportPlan* plan)
{
    plan->actions.clear();
    plan->targets.clear();
    // What the contacts before this one take, as the database will have it once they are in.
    QSet<QString> takenDigits, takenEmails;
    QSet<LONG> named;
    for (const ImportContact& c : contacts) {
        const QStringList digits = c.NumberDigits();
        ImportAction action = ImportAction::Add;
        LONG target = 0;
        if (!digits.isEmpty()) {
            for (const QString& d : digits)
                if (takenDigits.contains(d))
                    action = ImportAction::Known;
            if (action == ImportAction::Add) {
                if (!m_set.OpenByDigits(digits))
                    return Fail();
                // A single match that has a name, or that an earlier contact is already going to
                // name, makes the contact Known. If all matches are nameless, the first one
                // becomes the target.
                for (; !m_set.IsEOF(); m_set.MoveNext()) {
                    if (!IsNameless(m_set.m_Name) || named.contains(m_set.m_CustomerID)) {
                        action = ImportAction::Known;
                        break;
                    }
                    if (!target)
                        target = m_set.m_CustomerID;
                }
                if (action == ImportAction::Known)
                    target = 0;
                else if (target)
                    action = ImportAction::Name;
            }
        } else if (!c.email.trimmed().isEmpty()) {
            const QString email = c.email.trimmed().toLower();
            if (takenEmails.contains(email)) {
                action = ImportAction::Known;
            } else {
                if (!m_set.OpenByEmail(c.email.trimmed()))
                    return Fail();
                if (!m_set.IsEOF())
                    action = ImportAction::Known;
            }
        }
        // Known contacts take nothing, since nothing of them is stored. If A is added with number
        // 1 and B holds 1 and 2, B is Known, and a later C with number 2 is still judged by the
        // database alone.
        if (action != ImportAction::Known) {
            for (const QString& d : digits)
                takenDigits.insert(d);
            if (!c.email.trimmed().isEmpty())
                takenEmails.insert(c.email.trimmed().toLower());
            if (target)
                named.insert(target);
        }
        plan->actions << action;
        plan->targets << target;
    }
    return true;
}

bool CCustomerImport::AddCustomer(const ImportContact& c)
{
    if (!m_set.AddNew())
        return Fail();
    // The same placeholder that IsNameless recognises, so a later import can still give this
    // customer a name.
    m_set.m_Name = c.name.trimmed().isEmpty() ? QStringLiteral("[Noname]") : c.name.trimmed();
    m_set.m_JuminID = m_set.m_GreetingFile = m_set.m_BellFile = QStringLiteral("");
    m_set.m_Phone = c.phone;
    m_set.m_Mobile = c.mobile;
    m_set.m_HomePhone = c.homePhone;
    m_set.m_Fax = c.fax;
    m_set.m_Email = c.email;
    m_set.m_Address = c.address;
    m_set.m_Notes = c.notes;
    m_set.m_CallReject = FALSE;
    if (!m_set.Update()) {
        m_set.CancelUpdate();
        return Fail();
    }
    return true;
}

bool CCustomerImport::NameCustomer(LONG id, const ImportContact& c)
{
    if (!m_set.FindById(id) || !m_set.Edit())
        return Fail();
    m_set.m_Name = c.name.trimmed().isEmpty() ? m_set.m_Name : c.name.trimmed();
    // Fields the customer has stay as they are; the contact fills the empty ones.
    const struct {
        QString* field;
        const QString& value;
    } fields[] = {{&m_set.m_Phone, c.phone}, {&m_set.m_Mobile, c.mobile}, {&m_set.m_HomePhone, c.homePhone}, {&m_set.m_Fax, c.fax}, {&m_set.m_Email, c.email}, {&m_set.m_Address, c.address}, {&m_set.m_Notes, c.notes}};
    // For a customer with only a phone, a contact with another phone and an e-mail adds the e-mail
    // and leaves the phone alone.
    for (const auto& f : fields)
        if (f.field->trimmed().isEmpty() && !f.value.isEmpty())
            *f.field = f.value;
    if (!m_set.Update()) {
        m_set.CancelUpdate();
        return Fail();
    }
    return true;
}

bool CCustomerImport::Import(const QList<ImportContact>& contacts, ImportPlan* done)
{
    m_strError.clear();
    if (!m_set.EnsureConnection())
        return Fail();
    vl::db::Database& db = m_set.GetDatabase();
    if (!db.BeginTrans())
        return Fail();
    // Planning inside the transaction works on the address book as it is now, not as it was at the
    // preview.
    bool ok = Plan(contacts, done);
    for (qsizetype i = 0; ok && i < contacts.size(); ++i) {
        if (done->actions[i] == ImportAction::Add)
            ok = AddCustomer(contacts[i]);
        else if (done->actions[i] == ImportAction::Name)
            ok = NameCustomer(done->targets[i], contacts[i]);
    }
    if (ok && db.CommitTrans())
        return true;
    // A failed step has already stored its error; only a failed commit arrives here without one,
    // and it is recorded before the rollback.
    if (ok)
        Fail();
    db.Rollback();
    m_set.Close();
    return false;
}
