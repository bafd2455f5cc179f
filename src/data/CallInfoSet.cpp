#include "data/CallInfoSet.h"

using vl::db::FieldAutoNumber;
using vl::db::FieldKey;

void CCallInfoSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    // The key is also an auto number, so the database assigns it. CVoiceMailSet marks its
    // CallInfoID as key only, and CQryAllInfoSet marks no key.
    fx.Long("CallInfoID", m_CallInfoID, FieldKey | FieldAutoNumber);
    fx.Long("CustomerID", m_CustomerID);
    // The length 2048 is given for Contents in all three sets; keep them in step.
    fx.Text("Contents", m_Contents, 2048);
    fx.Text("WaveFile", m_WaveFile);
    fx.Text("StartDate", m_StartDate);
    fx.Text("StartTime", m_StartTime);
    fx.Text("EndDate", m_EndDate);
    fx.Text("EndTime", m_EndTime);
    fx.Long("Priority", m_Priority);
    fx.Long("Duration", m_Duration);
    fx.Long("fCompressed", m_fCompressed);
    fx.Long("fHaveSentToServer", m_fHaveSentToServer);
    fx.Long("WaveFileSize", m_WaveFileSize);
    fx.Text("CampainID", m_CampainID);
    fx.Text("SubCode", m_SubCode);
    fx.Text("Product", m_Product);
    fx.Long("fHaveSentToCenter", m_fHaveSentToCenter);
    fx.Long("fHaveSentToCenterSQLServer", m_fHaveSentToCenterSQLServer);
    fx.Text("Gubun", m_Gubun);
    fx.Text("CallTypeName", m_CallTypeName);
    // The call has to fit the member's type: this flag is a BYTE, while the other sent flags are
    // LONG and go through Long.
    fx.Byte("fHaveSentToSQLServer", m_fHaveSentToSQLServer);
}

BOOL CCallInfoSet::FindByCustomer(LONG id)
{
    return FindWhereEquals("CustomerID", id, QStringLiteral("CCallInfoSet::FindByCustomer"));
}

void CRecordingColumns::ExchangeRecording(vl::db::FieldExchange& fx, unsigned idFlags)
{
    fx.Long("CallInfoID", m_CallInfoID, idFlags);
    fx.Long("CustomerID", m_CustomerID);
    fx.Text("StartDate", m_StartDate);
    fx.Text("StartTime", m_StartTime);
    fx.Text("EndDate", m_EndDate);
    fx.Text("EndTime", m_EndTime);
    fx.Long("Duration", m_Duration);
    fx.Text("WaveFile", m_WaveFile);
    fx.Long("WaveFileSize", m_WaveFileSize);
    fx.Text("Contents", m_Contents, 2048);
    fx.Long("Priority", m_Priority);
    fx.Long("fCompressed", m_fCompressed);
    fx.Long("fHaveSentToServer", m_fHaveSentToServer);
}

void CQryAllInfoSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    ExchangeRecording(fx, 0);
    fx.Text("CName", m_CName);
    fx.Text("Phone", m_Phone);
    fx.Text("Fax", m_Fax);
    fx.Text("Mobile", m_Mobile);
    fx.Text("Address", m_Address);
    fx.Text("HomePhone", m_HomePhone);
    fx.Text("Email", m_Email);
    fx.Text("CNotes", m_CNotes);
    fx.Long("GroupID", m_GroupID);
    fx.Text("GName", m_GName);
    fx.Text("GGreetingFile", m_GGreetingFile);
    fx.Bool("GCallReject", m_GCallReject);
    fx.Text("JuminID", m_JuminID);
    fx.Text("CallTypeName", m_CallTypeName);
}

BOOL CVoiceMailSet::FindByCustomer(LONG id)
{
    return FindWhereEquals("CustomerID", id, QStringLiteral("CVoiceMailSet::FindByCustomer"));
}
