#pragma once
#include "data/DataSet.h"

#include <QDateTime>

// VStampMail, dynaset, replies first: the outgoing message queue.
class CStampMailSet : public CDataSet {
public:
    QString GetDefaultSQL() const override
    {
        return QStringLiteral("SELECT * FROM [VStampMail] ORDER BY  fReplyID DESC , ID");
    }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    // Opens the row of that ID; a failure shows "open error". False when it could not be opened.
    BOOL OpenById(LONG id);
    BOOL SetResult(LONG id, LONG result);
    // Files a recorded reply to message `id` under customer 1; false when it was not added.
    BOOL AddReply(LONG id, const QString& text, const QString& fileName);
    BOOL SetReplyId(LONG id);
    // Opens the rows with that attachment: TRUE with a new row started when there is none,
    // FALSE with the existing row being edited. The caller fills and updates.
    BOOL EditOrAddByAttachment(const QString& fileName);

    LONG m_ID = 0, m_fReplyID = 0;
    QString m_fto, m_fmailcc, m_fmailbcc, m_ftitle, m_ftext, m_fattatchfile;
    QDateTime m_fsendtime;
    LONG m_fsendflag = 0, m_fsendkind = 0;
    QDateTime m_frecordtime;
    LONG m_CustomerID = 0, m_fCompressed = 0, m_fresult = 0;
    QString m_fPrefix;
    BOOL m_fIsReply = FALSE;
};

// [VmsInfo], dynaset: voice mail and its announcement state.
class CVMSInfoSet : public CDataSet {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[VmsInfo]"); }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    BOOL SetNotified(LONG callInfoId, BOOL byEmail, LONG value);
    // Voice messages not yet announced; also stored in g_env.m_line.nPendingVoiceMail.
    int CountPending();
    LONG FindUnnotifiedToday();
    BOOL MarkNotifyDone(LONG callInfoId);

    LONG m_CallInfoID = 0;
    BOOL m_fVoice = FALSE;
    QString m_StartDate, m_StartTime;
    LONG m_Duration = 0;
    QString m_WaveFile;
    LONG m_WaveFileSize = 0;
    QString m_Contents;
    LONG m_fCompressed = 0, m_NotifiedTel = 0, m_NotifiedEmail = 0;
    QString m_DialNumber;
};

// [MRUInfo], dynaset: dialled numbers, prefixes and transfer extensions.
class CMruSet : public CDataSet {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[MRUInfo]"); }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    LONG m_MruID = 0;
    QString m_MruDialNo;
    LONG m_CustomerID = 0, m_Flag = 0;
    QString m_Content, m_Param;
};

// [SystemInfo], dynaset: the one row with the recording counter.
class CSystemInfoSet : public CDataSet {
public:
    QString GetDefaultSQL() const override { return QStringLiteral("[SystemInfo]"); }
    void DoFieldExchange(vl::db::FieldExchange& fx) override;

    LONG m_ID = 0, m_dwWaveSequence = 0, m_dwGroupID = 0;
};
