/*
 * Maps four database row sets to members and adds the operations that mail and voice-mail handling
 * need. DoFieldExchange ties each column to the member that holds it, so an edit fills members and
 * then calls Update or UpdateOrCancel. Methods that look up rows by condition go through openOn,
 * which discards what an earlier use left in the set, while CountPending asks the database
 * directly. The two notification columns of VmsInfo tie SetNotified, CountPending,
 * FindUnnotifiedToday and MarkNotifyDone together: a value of 3 or more no longer counts as
 * pending.
 */
#include "data/MessageSets.h"

#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "platform/msg/Clock.h"

using vl::db::FieldAutoNumber;
using vl::db::FieldKey;
using vl::db::OpenType;

namespace {
constexpr int kWholeText = 0;   // no limit
}

// The key is numbered by the database, so AddReply never sets m_ID. The three recipient lists have
// no length limit, whereas ftext is given one of 1024.
void CStampMailSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    fx.Long("ID", m_ID, FieldKey | FieldAutoNumber);
    fx.Long("fReplyID", m_fReplyID);
    // Recipient lists are kept whole: a group send goes to every member and a resend from the
    // queue reads them back from here.
    fx.Text("fto", m_fto, kWholeText);
    fx.Text("fmailcc", m_fmailcc, kWholeText);
    fx.Text("fmailbcc", m_fmailbcc, kWholeText);
    fx.Text("ftitle", m_ftitle);
    fx.Text("ftext", m_ftext, 1024);
    fx.Text("fattatchfile", m_fattatchfile);
    fx.Date("fsendtime", m_fsendtime);
    fx.Long("fsendflag", m_fsendflag);
    fx.Long("fsendkind", m_fsendkind);
    fx.Date("frecordtime", m_frecordtime);
    fx.Long("CustomerID", m_CustomerID);
    fx.Long("fCompressed", m_fCompressed);
    fx.Long("fresult", m_fresult);
    fx.Text("fPrefix", m_fPrefix);
    fx.Bool("fIsReply", m_fIsReply);
}

namespace {
// Opens `set` on its own statement alone: no filter or sort left from an earlier use.
bool openOn(CDataSet& set, const QString& sql, const QVariantList& params = {})
{
    // The set may still be open from an earlier call. Assigning params also drops old bound values
    // when the new statement has none. An open that finds no rows still succeeds, so callers test
    // IsEOF themselves.
    set.Close();
    set.m_strFilter.clear();
    set.m_strSort.clear();
    set.m_params = params;
    return set.Open(OpenType::Dynaset, sql);
}

// The VmsInfo row of a call, opened and being edited; false when it is missing or could not be
// read (logged under `what`).
bool editVmsRow(CVMSInfoSet& set, LONG callInfoId, const QString& what)
{
    if (!openOn(set, QStringLiteral("SELECT * FROM VmsInfo WHERE [CallInfoID] = %1").arg(callInfoId))) {
        set.LogError(what);
        return false;
    }
    // A missing row or a refused Edit gives false without a log line; only a failed open is logged
    // above. The set stays open in each case, and the next openOn closes it.
    return !set.IsEOF() && set.Edit();
}
}   // namespace

BOOL CStampMailSet::OpenById(LONG id)
{
    if (!openOn(*this, QStringLiteral("SELECT * FROM VStampMail WHERE [ID] = %1").arg(id))) {
        LogError(QStringLiteral("CStampMailSet::OpenById"));
        ShowMessageBox(QStringLiteral("open error"));
        return FALSE;
    }
    // A missing row returns FALSE quietly, without the message box that a failed open shows.
    return !IsEOF();
}

BOOL CStampMailSet::SetResult(LONG id, LONG result)
{
    if (!OpenById(id))
        return FALSE;
    Edit();
    m_fresult = result;
    // The outcome is kept in a variable so that the set is closed after a failed update as well as
    // a good one.
    const bool ok = Update();
    if (!ok)
        LogError(QStringLiteral("CStampMailSet::SetResult"));
    Close();
    return ok;
}

BOOL CStampMailSet::AddReply(LONG id, const QString& text, const QString& fileName)
{
    if (!openOn(*this, QStringLiteral("SELECT * FROM VStampMail WHERE fto = ?"), {QStringLiteral("")})) {
        LogError(QStringLiteral("CStampMailSet::AddReply"));
        Close();
        return FALSE;
    }
    AddNew();
    m_CustomerID = 1;
    const int language = theApp.m_nLanguage;
    // The text follows the prefix directly: language 9 with the text "Kim" stores "Reply :Kim".
    m_fto = (language == 9 || language == 22 ? QStringLiteral("Reply :") : QStringLiteral("회신메일 :")) + text;
    m_fsendflag = 0;
    m_fsendkind = 1;
    // The full path is stored, not just the name. ReadNamedRecordings collects it from this
    // column, which keeps AdoptOrphanRecordings from taking the reply's file for voice mail
    // without a row.
    m_fattatchfile = theApp.GetVoiceMailPath() + QLatin1Char('/') + fileName;
    m_fresult = 0;
    m_fCompressed = 0;
    m_fIsReply = TRUE;
    if (!UpdateOrCancel(QStringLiteral("CStampMailSet::AddReply"))) {
        Close();
        return FALSE;
    }
    // The row just added is the set's last one, with the key the database gave it.
    MoveLast();
    const BOOL ok = SetReplyId(id);
    Close();
    return ok;
}

// Changes the row the set currently stands on, so the caller must have opened and positioned it
// first, as AddReply does with MoveLast. The id is the message being answered, not the row to
// change.
BOOL CStampMailSet::SetReplyId(LONG id)
{
    if (!Edit()) {
        LogError(QStringLiteral("CStampMailSet::SetReplyId"));
        return FALSE;
    }
    m_fReplyID = id;
    return UpdateOrCancel(QStringLiteral("CStampMailSet::SetReplyId"));
}

BOOL CStampMailSet::EditOrAddByAttachment(const QString& fileName)
{
    // The whole column must equal fileName. A row that lists several attachments separated by ';'
    // is not found by one of them.
    if (!openOn(*this, QStringLiteral("SELECT * FROM VStampMail WHERE fattatchfile = ?"), {fileName})) {
        // The caller's Update then fails too and reports it.
        LogError(QStringLiteral("CStampMailSet::EditOrAddByAttachment"));
        return TRUE;
    }
    // If several rows carry the attachment, only the one the set opens on is edited.
    if (!IsEOF()) {
        Edit();
        return FALSE;
    }
    AddNew();
    return TRUE;
}

void CVMSInfoSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    fx.Long("CallInfoID", m_CallInfoID, FieldKey | FieldAutoNumber);
    fx.Bool("fVoice", m_fVoice);
    fx.Text("StartDate", m_StartDate);
    fx.Text("StartTime", m_StartTime);
    fx.Long("Duration", m_Duration);
    fx.Text("WaveFile", m_WaveFile);
    fx.Long("WaveFileSize", m_WaveFileSize);
    fx.Text("Contents", m_Contents, 2048);
    fx.Long("fCompressed", m_fCompressed);
    fx.Long("NotifiedTel", m_NotifiedTel);
    fx.Long("NotifiedEmail", m_NotifiedEmail);
    fx.Text("DialNumber", m_DialNumber);
}

BOOL CVMSInfoSet::SetNotified(LONG callInfoId, BOOL byEmail, LONG value)
{
    if (!editVmsRow(*this, callInfoId, QStringLiteral("CVMSInfoSet::SetNotified")))
        return FALSE;
    // With both alarms on, each channel keeps its own state: value 1 with byEmail set changes
    // NotifiedEmail and leaves NotifiedTel alone. Otherwise both columns take the value, which
    // keeps them in step for the AND condition in CountPending.
    if (g_env.m_ars.fEmailAlarm && g_env.m_ars.fCallAlarm) {
        (byEmail ? m_NotifiedEmail : m_NotifiedTel) = value;
    } else {
        m_NotifiedEmail = value;
        m_NotifiedTel = value;
    }
    return UpdateOrCancel(QStringLiteral("CVMSInfoSet::SetNotified"));
}

int CVMSInfoSet::CountPending()
{
    // Cleared first, so that a count that fails below leaves 0 here, the same as the value
    // returned.
    g_env.m_line.nPendingVoiceMail = 0;
    const bool both = g_env.m_ars.fCallAlarm && g_env.m_ars.fEmailAlarm;
    // With both alarms on, a message is pending until both channels reach 3. A row with
    // NotifiedTel 3 and NotifiedEmail 1 counts then, but not when at most one alarm is on.
    const QString where = both ? QStringLiteral("NotifiedTel < 3 OR NotifiedEmail < 3")
                               : QStringLiteral("NotifiedTel < 3 AND NotifiedEmail < 3");
    Close();
    if (!EnsureConnection()) {
        LogError(QStringLiteral("CVMSInfoSet::CountPending"));
        return 0;
    }
    QVariant count;
    if (!GetDatabase().QueryValue(QStringLiteral("SELECT COUNT(*) FROM VmsInfo WHERE ") + where, {}, &count)) {
        SetError(GetDatabase().LastError());
        LogError(QStringLiteral("CVMSInfoSet::CountPending"));
        return 0;
    }
    const int n = count.toInt();
    g_env.m_line.nPendingVoiceMail = std::int16_t(n);
    return n;
}

// Returns the lowest matching CallInfoID, or 0 both when there is none and when the query fails.
// Rows with NotifiedTel at 1 or 2 are passed over here although CountPending can still count them.
LONG CVMSInfoSet::FindUnnotifiedToday()
{
    // StartDate is text, and the yyyyMMdd form makes text order the same as date order: "20240131"
    // sorts before "20240201".
    const QString today = vl::currentClock().localNow().toString(QStringLiteral("yyyyMMdd"));
    if (!openOn(*this, QStringLiteral("SELECT * FROM VmsInfo WHERE StartDate >= ? AND NotifiedTel = 0 ORDER BY CallInfoID"),
                {today})) {
        LogError(QStringLiteral("CVMSInfoSet::FindUnnotifiedToday"));
        return 0;
    }
    const LONG id = IsEOF() ? 0 : m_CallInfoID;
    Close();
    return id;
}

BOOL CVMSInfoSet::MarkNotifyDone(LONG callInfoId)
{
    if (!editVmsRow(*this, callInfoId, QStringLiteral("CVMSInfoSet::MarkNotifyDone")))
        return FALSE;
    // Both columns are set whatever alarms are on, so the row drops out of either condition
    // CountPending may use.
    m_NotifiedTel = 3;
    m_NotifiedEmail = 3;
    return UpdateOrCancel(QStringLiteral("CVMSInfoSet::MarkNotifyDone"));
}

void CMruSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    fx.Long("MruID", m_MruID, FieldKey | FieldAutoNumber);
    fx.Text("MruDialNo", m_MruDialNo);
    fx.Long("CustomerID", m_CustomerID);
    fx.Long("Flag", m_Flag);
    fx.Text("Content", m_Content);
    fx.Text("Param", m_Param);
}

void CSystemInfoSet::DoFieldExchange(vl::db::FieldExchange& fx)
{
    // Unlike the other sets here, this key is not numbered by the database.
    fx.Long("ID", m_ID, FieldKey);
    fx.Long("dwWaveSequence", m_dwWaveSequence);
    fx.Long("dwGroupID", m_dwGroupID);
}
