#pragma once
#include "data/CustomerSet.h"

#include <QString>

// A customer's fields as the address book's forms edit them (the record editor's customer page,
// the caller pop-up, the viewer's customer dialog), read from and written to the customer set by
// one set of rules. Each form keeps its own widgets and decides itself which customer a save
// goes to.
struct CustomerForm {
    LONG id = 0;   // the stored customer the form holds; 0 for one not stored yet
    QString name, juminId, phone, fax, mobile, address, homePhone, email, notes, greetingFile, bellFile;
    BOOL callReject = FALSE;
    // False for a form that does not show the ring file: an edit keeps the stored one and a new
    // customer has none.
    bool holdsBellFile = true;

    // Every field empty and the id 0.
    void Clear();
    // The fields and the id from that customer's row, the set left on it; false, the form
    // unchanged, when there is no such customer.
    bool Load(CCustomerSet& set, LONG customerId);
    // Writes the form: with an id into that customer's row, which must still be there (an edit
    // never adds a customer), without one into a new customer, whose id the form takes. The
    // telephone keeps only its digits, '-', '(' and ')'; an empty name is stored as "[Noname]";
    // with no resident number typed an edited customer keeps the stored one and a new customer
    // gets 13 blanks; file names lose their trailing blanks. The form then holds what was stored.
    // False when nothing was stored: the set's error says why.
    bool Store(CCustomerSet& set);

private:
    void Read(const CCustomerSet& set);
};

// The telephone as stored: only '0' to '9', '(', ')' and '-' of the typed text.
QString StoredPhoneNumber(const QString& typed);
