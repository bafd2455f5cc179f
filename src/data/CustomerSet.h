#pragma once
#include "data/DataSet.h"

// [Customer], dynaset. CustomerID 1 is the reserved customer for callers without an entry.
// The customer's columns, in the order the customer table and the address list both give them.
struct CCustomerColumns {
    // Binds them; `idFlags` marks CustomerID.
    void ExchangeCustomer(vl::db::FieldExchange& fx, unsigned idFlags);

    LONG m_CustomerID = 0;
    QString m_Name, m_JuminID, m_Phone, m_Fax, m_Mobile, m_Address, m_HomePhone, m_Email, m_Notes,
        m_GreetingFile, m_BellFile;
    BOOL m_CallReject = FALSE;
};

class CCustomerSet : public CDataSet, public CCustomerColumns {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[Customer]"); }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    // Adds a customer (empty name -> "[Noname]", empty resident number -> 13 blanks) and returns
    // the key the database gave that row; 0 when it could not be added.
    LONG AddCustomer(const QString& name, const QString& juminId, const QString& phone);
    BOOL FindById(LONG id);
    // The name (at most 49 characters) of the first customer, in key order, whose Phone, Mobile or
    // HomePhone has the same digits as the number; empty when none. A number without digits
    // matches nobody.
    QString LookupNameByNumber(const QString& number);
    static QString StripNonDigits(const QString& text);
    // The filter of the customers (of this set or of a query with their CustomerID) whose Phone,
    // Mobile or HomePhone has the digits bound to it; every number lookup goes through it.
    static QString NumberDigitsFilter();
    // The customer a dialled number reaches: the first, in key order, whose Phone, Mobile or
    // HomePhone has the digits after the number's outside-line prefix (up to its first ','), and
    // whose name is a real one (not empty, not "[Noname]"). Opens this set on it and returns its
    // key; 0 when none. `context` names the caller in the error log.
    LONG FindNamedCustomerOfDialNumber(const QString& number, const QString& context);
    // The first customer whose Phone equals phone, or Mobile mobile, or HomePhone home; 0 when
    // none. A number without digits takes no part in the match.
    LONG FindIdByNumber(const QString& phone, const QString& mobile, const QString& home);
    // Opens the set, in key order, on the customers that have one of the digit strings as the
    // digits of their Phone, Mobile or HomePhone. False when the rows could not be read.
    BOOL OpenByDigits(const QStringList& digits);
    // Opens the set, in key order, on the customers with that e-mail address (without regard to case).
    BOOL OpenByEmail(const QString& email);
    // Renames a customer other than 1; returns its key, 1 when it is customer 1 or missing.
    LONG RenameCustomer(LONG id, const QString& name);
    // Puts the name, and a non-empty phone, into the current row's edit buffer.
    BOOL SetNameAndPhone(const QString& name, const QString& phone);
    void RequeryAll();


    static constexpr int kNameLength = 49;
};
