#include "data/GroupSet.h"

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
    m_strFilter = QStringLiteral("GroupID = %1").arg(id);
    m_params.clear();
    if (!(IsOpen() ? Requery() : Open())) {
        LogError(QStringLiteral("CGroupSet::FindById"));
        return FALSE;
    }
    return !IsEOF();
}

void CGroupSet::RequeryAll()
{
    m_strFilter.clear();
    m_params.clear();
    if (!(IsOpen() ? Requery() : Open()))
        LogError(QStringLiteral("CGroupSet::RequeryAll"));
}

void CCustomerGroupSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    fx.Long("GroupID", m_GroupID, FieldKey);
    fx.Long("CustomerID", m_CustomerID, FieldKey);
}

BOOL CCustomerGroupSet::FindByGroupOrCustomer(BOOL byGroup, LONG id)
{
    m_strFilter = QStringLiteral("%1 = %2").arg(byGroup ? QStringLiteral("GroupID") : QStringLiteral("CustomerID")).arg(id);
    m_params.clear();
    if (!(IsOpen() ? Requery() : Open())) {
        LogError(QStringLiteral("CCustomerGroupSet::FindByGroupOrCustomer"));
        return FALSE;
    }
    return !IsEOF();
}

void CAddrListSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    fx.Long("CustomerID", m_CustomerID);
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
    fx.Long("GID", m_GID);
    fx.Text("GName", m_GName);
    fx.Text("GGreetingFile", m_GGreetingFile);
    fx.Text("GBellFile", m_GBellFile);
    fx.Long("GCallReject", m_GCallReject);
}

BOOL CAddrListSet::FilterByGroup(const QString& groupName)
{
    m_strFilter = QStringLiteral("GName = ?");
    m_params = {groupName};
    if (!(IsOpen() ? Requery() : Open())) {
        LogError(QStringLiteral("CAddrListSet::FilterByGroup"));
        return FALSE;
    }
    if (IsEOF())
        return FALSE;
    MoveFirst();
    return TRUE;
}
