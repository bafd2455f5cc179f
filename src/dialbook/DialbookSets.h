#pragma once
#include "data/DataSet.h"

#include <QDateTime>

// The viewer's two record sets over the saved queries of the shared database; the frame opens
// both, the call lists set their filter and requery them.

// [QryCallerIDInfo], dynaset: the incoming calls with the caller's customer row.
class CCallerLogSet : public CDataSet {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[QryCallerIDInfo]"); }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    QDateTime m_StartDateTime, m_EndDateTime;
    LONG m_Duration = 0;     // seconds
    LONG m_CustomerID = 0;   // 0: the caller is not in the address book
    QString m_CallerID, m_CallerName, m_CallKind;
    LONG m_CallMoney = 0;
    BYTE m_CallFlag = 0;   // 0-4, texts from IDS_CALL_RESULT_FIRST on
    QString m_Name, m_Phone, m_Mobile, m_HomePhone, m_Fax, m_Email, m_Address, m_GreetingFile, m_BellFile;
    BOOL m_CallReject = FALSE;
    QString m_Notes;
};

// [QryDialbook], dynaset: the outgoing calls with the dialled customer's row.
class CLogDataSet : public CDataSet {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[QryDialbook]"); }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    LONG m_DialbookgingID = 0;   // the row's key
    LONG m_CustomerID = 0;
    QString m_DialedNo;
    QDateTime m_StartDateTime, m_EndDateTime;
    LONG m_Duration = 0;
    QString m_CallKind;
    LONG m_CallMoney = 0;
    QString m_CallUser;   // why the program dialled: "USER", "ARS", ...
    QString m_Name, m_Phone, m_Mobile, m_HomePhone, m_Fax, m_Address, m_Email;
    QString m_GreetingFIle;   // the column's name as the query binds it
    QString m_BellFile;
    BOOL m_CallReject = FALSE;
    QString m_Notes;
};
