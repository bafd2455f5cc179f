#pragma once
#include "data/DataSet.h"

// [CallInfo], dynaset: the call recordings.
class CCallInfoSet : public CDataSet {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[CallInfo]"); }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    BOOL FindByCustomer(LONG id);

    LONG m_CallInfoID = 0;
    LONG m_CustomerID = 0;
    // Dates and times are separate texts, not QDateTime values, and need converting before any
    // arithmetic.
    QString m_Contents, m_WaveFile, m_StartDate, m_StartTime, m_EndDate, m_EndTime;
    LONG m_Priority = 0, m_Duration = 0, m_fCompressed = 0, m_fHaveSentToServer = 0, m_WaveFileSize = 0;
    QString m_CampainID, m_SubCode, m_Product;
    LONG m_fHaveSentToCenter = 0, m_fHaveSentToCenterSQLServer = 0;
    QString m_Gubun, m_CallTypeName;
    BYTE m_fHaveSentToSQLServer = 0;
};

// The leading columns the recordings query and the voice-mail view both give, in their order.
struct CRecordingColumns {
    // Binds them; `idFlags` marks CallInfoID.
    void ExchangeRecording(vl::db::FieldExchange& fx, unsigned idFlags);

    LONG m_CallInfoID = 0, m_CustomerID = 0;
    QString m_StartDate, m_StartTime, m_EndDate, m_EndTime;
    LONG m_Duration = 0;
    QString m_WaveFile;
    LONG m_WaveFileSize = 0;
    QString m_Contents;
    LONG m_Priority = 0, m_fCompressed = 0, m_fHaveSentToServer = 0;
};

// [QryAllInfo], snapshot: each call recording with its customer and group.
class CQryAllInfoSet : public CDataSet, public CRecordingColumns {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[QryAllInfo]"); }
    // A snapshot does not follow later changes to the tables; the set must be queried again to
    // show them.
    vl::db::OpenType GetDefaultType() const override { return vl::db::OpenType::Snapshot; }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    QString m_CName, m_Phone, m_Fax, m_Mobile, m_Address, m_HomePhone, m_Email, m_CNotes;
    LONG m_GroupID = 0;
    QString m_GName, m_GGreetingFile;
    BOOL m_GCallReject = FALSE;
    QString m_JuminID, m_CallTypeName;
};

// [VoiceMail], dynaset, read only.
class CVoiceMailSet : public CDataSet, public CRecordingColumns {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[VoiceMail]"); }
    void DoFieldExchange(vl::db::FieldExchange& fx) override { ExchangeRecording(fx, vl::db::FieldKey); }

    BOOL FindByCustomer(LONG id);
};
