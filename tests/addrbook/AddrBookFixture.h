/*
 * Fills the address book tables with direct SQL inserts and hands back the new keys, which a test
 * passes to join and uses in its queries.
 */
#pragma once
#include "DataFixture.h"

#include <QVariant>

// The data fixture with helpers that put customers, groups and memberships into the database.
class AddrBookTest : public DataTest {
protected:
    LONG addCustomer(const QString& name, const QString& email = {}, const QString& home = {},
                     const QString& phone = {}, const QString& mobile = {})
    {
        // The values follow the column list, not the parameter order: home is the second-last
        // value though it is the third parameter.
        exec("INSERT INTO Customer (Name, JuminID, Phone, Mobile, HomePhone, Email, Fax, Address, Notes, "
             "GreetingFile, BellFile, CallReject) VALUES (?, '', ?, ?, ?, ?, '', '', '', '', '', 0)",
             {name, phone, mobile, home, email});
        // The highest key is the new row's only while keys rise with each insert.
        return LONG(rows("SELECT max(CustomerID) FROM Customer").value(0).value(0).toLongLong());
    }
    LONG addGroup(const QString& name, const QString& notes = {})
    {
        exec("INSERT INTO \"Group\" (Name, Notes, GreetingFile, BellFile, CallReject) VALUES (?, ?, '', '', 0)",
             {name, notes});
        return LONG(rows("SELECT max(GroupID) FROM \"Group\"").value(0).value(0).toLongLong());
    }
    void join(LONG group, LONG customer)
    {
        exec("INSERT INTO GroupInfo (GroupID, CustomerID) VALUES (?, ?)", {qlonglong(group), qlonglong(customer)});
    }
    // Without a result row this gives 0, as the default QVariant converts to 0.
    int count(const QString& sql, const QVariantList& params = {}) { return rows(sql, params).value(0).value(0).toInt(); }
};
