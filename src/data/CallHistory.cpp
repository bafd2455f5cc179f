#include "data/CallHistory.h"

#include "core/GlobalEnv.h"
#include "data/DataSet.h"
#include "data/DeferredWrites.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QDateTime>

namespace {

// These equal LINE_ALARM, LINE_ARS, LINE_STAMPMAIL and LINE_NOTIFY in ThreadMessages.h and must
// change together with them.
constexpr int kAlarmCall = 1130;
constexpr int kAnsweringMachine = 1149;
constexpr int kQueuedMessageCall = 1157;
constexpr int kNotificationCall = 1158;

// Cutting the milliseconds first makes Duration agree with the stored times: 10:00:00.900 to
// 10:00:02.100 counts as 2 seconds, where the raw times would give 1.
QDateTime toSecond(const QDateTime& t)
{
    if (!t.isValid())
        return t;
    QDateTime s = t.toLocalTime();
    s.setTime(QTime(s.time().hour(), s.time().minute(), s.time().second()));
    return s;
}

unsigned callUserString(int dialReason)
{
    switch (dialReason) {
    case kAlarmCall: return IDS_CALLER_ALARM;
    case kAnsweringMachine: return IDS_CALLER_ANSWERING_MACHINE;
    case kQueuedMessageCall: return IDS_CALLER_VOICE_MAIL;
    case kNotificationCall: return IDS_CALLER_NOTIFY;
    default: return IDS_CALLER_USER;
    }
}

}   // namespace

void WriteCallHistory(BOOL bIncoming) { WriteCallHistory(bIncoming, g_env.m_call, g_env.m_line); }

void WriteCallHistory(BOOL bIncoming, CallRecord& call, LineState& line)
{
    const QDateTime start = toSecond(call.tmStart.get());
    const QDateTime end = toSecond(call.tmEnd.get());
    const qint64 duration = start.isValid() && end.isValid() ? start.secsTo(end) : 0;

    QString sql;
    QVariantList params;
    if (!bIncoming) {
        sql = QStringLiteral("INSERT INTO Dialbook (CustomerID, DialedNo, StartDateTime, EndDateTime, Duration, "
                             "CallMoney, CallUser) VALUES (%1, ?, ?, ?, %2, 0, ?)")
                  .arg(call.lCustomerID.load())
                  .arg(duration);
        params = {call.strNumber.get(), start, end, vl::strings::LoadString(callUserString(line.nDialReason))};
    } else {
        if (line.m_chStatusP == 'p' && line.nLineState == kAnsweringMachine)
            call.nCallFlag = 3;
        else if (line.bAnswered)
            call.nCallFlag = 0;
        sql = QStringLiteral("INSERT INTO CallerLog (StartDateTime, EndDateTime, Duration, CustomerID, CallerID, "
                             "CallerName, CallKind, CallMoney, CallFlag) VALUES (?, ?, %1, %2, ?, ?, ?, 0, %3)")
                  .arg(duration)
                  .arg(call.lCustomerID.load())
                  .arg(call.nCallFlag.load());
        params = {start, end, call.strNumber.get(), call.strName.get(), QStringLiteral("0")};
    }
    // An unset time stays null rather than becoming a made-up date.
    for (QVariant& p : params)
        if (p.metaType().id() == QMetaType::QDateTime && !p.toDateTime().isValid())
            p = QVariant(QMetaType(QMetaType::QDateTime));

    // Handed to the database's own thread: a locked or missing database keeps the row until it
    // answers again, and the caller never waits for it.
    DeferWrite({QStringLiteral("WriteCallHistory"), sql, params, {}});

    call.bHistoryDue = 0;
    line.bAnswered = 0;
    call.bLogIncoming = 0;
    call.lCustomerID = 0;
    call.strNumber = QString();
    call.strName = QString();
    call.nCallFlag = 1;
}
