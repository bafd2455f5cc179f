#pragma once
#include "data/CustomerSet.h"
#include "data/DataSet.h"

#include <functional>

// [Group], dynaset.
class CGroupSet : public CDataSet {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[Group]"); }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    BOOL FindById(LONG id);
    void RequeryAll();

    LONG m_GroupID = 0;
    QString m_Name, m_Notes, m_GreetingFile, m_BellFile;
    BOOL m_CallReject = FALSE;
};

// [GroupInfo], dynaset: one row per membership.
class CCustomerGroupSet : public CDataSet {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[GroupInfo]"); }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    BOOL FindByGroupOrCustomer(BOOL byGroup, LONG id);

    LONG m_GroupID = 0;
    LONG m_CustomerID = 0;
};

// [QryAddrList], snapshot: each customer with its group.
class CAddrListSet : public CDataSet, public CCustomerColumns {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[QryAddrList]"); }
    vl::db::OpenType GetDefaultType() const override { return vl::db::OpenType::Snapshot; }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    BOOL FilterByGroup(const QString& groupName);
    // Opens the whole list and calls `row` once per customer, standing on its first row: the query
    // gives a customer once per group it belongs to. False, with the set closed, when it cannot be
    // opened or holds nobody.
    bool ForEachCustomerOnce(const std::function<void()>& row);

    LONG m_GID = 0;
    QString m_GName, m_GGreetingFile, m_GBellFile;
    LONG m_GCallReject = 0;
};
