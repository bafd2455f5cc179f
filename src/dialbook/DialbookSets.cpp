/*
 * Ties the columns of the two saved queries to the members of the record sets. Each line pairs a
 * column name with a member, using the exchange method for that member's type, so a new column
 * needs both a member in the header and a line here.
 */
#include "dialbook/DialbookSets.h"

void CCallerLogSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    fx.Date("StartDateTime", m_StartDateTime);
    fx.Date("EndDateTime", m_EndDateTime);
    fx.Long("Duration", m_Duration);
    fx.Long("CustomerID", m_CustomerID);
    fx.Text("CallerID", m_CallerID);
    fx.Text("CallerName", m_CallerName);
    fx.Text("CallKind", m_CallKind);
    fx.Long("CallMoney", m_CallMoney);
    // The flag selects the call result text: 0 stands for string 61291, 4 for 61295.
    fx.Byte("CallFlag", m_CallFlag);
    fx.Text("Name", m_Name);
    fx.Text("Phone", m_Phone);
    fx.Text("Mobile", m_Mobile);
    fx.Text("HomePhone", m_HomePhone);
    fx.Text("Fax", m_Fax);
    fx.Text("Email", m_Email);
    fx.Text("Address", m_Address);
    fx.Text("GreetingFile", m_GreetingFile);
    fx.Text("BellFile", m_BellFile);
    fx.Bool("CallReject", m_CallReject);
    fx.Text("Notes", m_Notes);
}

void CLogDataSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    fx.Long("DialbookgingID", m_DialbookgingID);
    fx.Long("CustomerID", m_CustomerID);
    fx.Text("DialedNo", m_DialedNo);
    fx.Date("StartDateTime", m_StartDateTime);
    fx.Date("EndDateTime", m_EndDateTime);
    fx.Long("Duration", m_Duration);
    fx.Text("CallKind", m_CallKind);
    fx.Long("CallMoney", m_CallMoney);
    fx.Text("CallUser", m_CallUser);
    fx.Text("Name", m_Name);
    fx.Text("Phone", m_Phone);
    fx.Text("Mobile", m_Mobile);
    fx.Text("HomePhone", m_HomePhone);
    fx.Text("Fax", m_Fax);
    fx.Text("Address", m_Address);
    fx.Text("Email", m_Email);
    // The quoted name is the query's spelling; changing it here alone would break the pairing.
    fx.Text("GreetingFIle", m_GreetingFIle);
    fx.Text("BellFile", m_BellFile);
    fx.Bool("CallReject", m_CallReject);
    fx.Text("Notes", m_Notes);
}
