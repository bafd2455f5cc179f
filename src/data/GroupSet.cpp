#include "data/GroupSet.h"

#include <QSet>

using vl::db::FieldAutoNumber;
using vl::db::FieldKey;

void CGroupSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    fx.Long("GroupID", m_GroupID, FieldKey | FieldAutoNumber);
    fx.Text("Name", m_Name);
    fx.Text("Notes", m_Notes);
    fx.Text("GreetingFile", m_GreetingFile);
    fx.Text("BellFile", m_BellFile);
    fx.Bool("CallReject", m_CallReject);
}

BOOL CGroupSet::FindById(LONG id)
{
    return FindWhereEquals("GroupID", id, QStringLiteral("CGroupSet::FindById"));
}

void CGroupSet::RequeryAll()
{
    OpenFiltered({}, {}, QStringLiteral("CGroupSet::RequeryAll"));
}

void CCustomerGroupSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    fx.Long("GroupID", m_GroupID, FieldKey);
    fx.Long("CustomerID", m_CustomerID, FieldKey);
}

BOOL CCustomerGroupSet::FindByGroupOrCustomer(BOOL byGroup, LONG id)
{
    return FindWhereEquals(byGroup ? "GroupID" : "CustomerID", id, QStringLiteral("CCustomerGroupSet::FindByGroupOrCustomer"));
}

void CAddrListSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    ExchangeCustomer(fx, 0);
    fx.Long("GID", m_GID);
    fx.Text("GName", m_GName);
    fx.Text("GGreetingFile", m_GGreetingFile);
    fx.Text("GBellFile", m_GBellFile);
    fx.Long("GCallReject", m_GCallReject);
}

BOOL CAddrListSet::FilterByGroup(const QString& groupName)
{
    if (!OpenFiltered(QStringLiteral("GName = ?"), {groupName}, QStringLiteral("CAddrListSet::FilterByGroup")))
        return FALSE;
    if (IsEOF())
        return FALSE;
    MoveFirst();
    return TRUE;
}

bool CAddrListSet::ForEachCustomerOnce(const std::function<void()>& row)
{
    m_strFilter.clear();
    m_params.clear();
    if (!IsOpen() && !Open())
        return false;
    if (IsEOF()) {
        Close();
        return false;
    }
    // Remembering the IDs seen makes the rows' order irrelevant: customers 7, 9, 7 give two calls,
    // for 7 and for 9.
    QSet<LONG> listed;
    for (MoveFirst(); !IsEOF(); MoveNext()) {
        if (listed.contains(m_CustomerID))
            continue;
        listed.insert(m_CustomerID);
        // The callback gets no argument and reads this set's members; it must not move or close
        // the set, since the loop goes on from the current row.
        row();
    }
    return true;
}
