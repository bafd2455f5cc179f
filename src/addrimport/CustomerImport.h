#pragma once
#include "addrimport/ImportContact.h"
#include "data/CustomerSet.h"

#include <QList>
#include <QString>

// What the import does with each contact of a file.
enum class ImportAction {
    Add,     // a new customer
    Name,    // the customer with its number has no name yet ("[Noname]", as calls add them): it takes the contact's
    Known,   // a customer (or an earlier contact of the file) already has one of its numbers
};

struct ImportPlan {
    QList<ImportAction> actions;   // one per contact
    QList<LONG> targets;           // the customer a Name action names, else 0
    int Count(ImportAction action) const { return int(actions.count(action)); }
};

// Puts contacts into the address book as customers. A contact is known by its numbers (the digits
// the caller display looks up), and a contact without a number by its e-mail address.
class CCustomerImport {
public:
    // What importing the contacts would do now; reads only. False when the address book cannot be read.
    bool Plan(const QList<ImportContact>& contacts, ImportPlan* plan);
    // Plans again and carries the plan out in one transaction: all of it or, on a failure, nothing.
    bool Import(const QList<ImportContact>& contacts, ImportPlan* done);
    QString GetLastError() const { return m_strError; }

private:
    bool Fail();
    bool AddCustomer(const ImportContact& c);
    bool NameCustomer(LONG id, const ImportContact& c);

    CCustomerSet m_set;
    QString m_strError;
};
