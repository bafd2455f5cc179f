/*
 * Decides whether an alarm is due at a given moment and keeps the lock that shuts remote access
 * after repeated failed calls. The lock lives in the user profile between calls: a caller loads
 * it, asks whether it is shut or adds a failure, and must save it afterwards, since adding changes
 * only the loaded copy.
 */
#include "callproc/CallRules.h"

#include "platform/profile/Profile.h"

#include <QStringList>

namespace callrules {

namespace {

// A day the time-of-day rule lets the alarm ring on.
bool DayAllowed(const QDate& day, int dayMode)
{
    const int weekday = day.dayOfWeek();   // 1 Monday .. 7 Sunday
    switch (dayMode) {
    case 3: return weekday <= 5;
    case 4: return weekday <= 6;
    default: return true;   // 2 and every value from 5 on
    }
}

const QString kSection = QStringLiteral("Ars");
const QString kFailedKey = QStringLiteral("RemoteFailedCalls");
const QString kShutKey = QStringLiteral("RemoteShutUntil");

}   // namespace

bool AlarmDue(const QDateTime& now, std::uint32_t sendDate, int dayMode)
{
    const QDateTime alarm = QDateTime::fromSecsSinceEpoch(sendDate);
    // These modes compare the full date and time, so the alarm is due around one moment only; the
    // others use just its local time of day.
    if (dayMode == 0 || dayMode == 1) {
        const qint64 d = now.secsTo(alarm);
        return d > -kAlarmWindowSeconds && d < kAlarmWindowSeconds;
    }
    // The occurrences of the alarm's time of day on the day before, the day and the day after.
    for (int offset = -1; offset <= 1; ++offset) {
        // Neighbouring days matter around midnight: at 00:00:05 an alarm for 23:59:50 is 15
        // seconds past on yesterday's date. The weekday rule then tests yesterday, not today.
        const QDate day = now.date().addDays(offset);
        const QDateTime at(day, alarm.time());
        const qint64 d = now.secsTo(at);
        if (d >= -kAlarmWindowSeconds && d <= kAlarmWindowSeconds && DayAllowed(day, dayMode))
            return true;
    }
    return false;
}

RemoteAccessLock RemoteAccessLock::Load()
{
    RemoteAccessLock lock;
    vl::Profile& profile = vl::Profile::user();
    for (const QString& t : profile.GetProfileString(kSection, kFailedKey).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 v = t.trimmed().toLongLong(&ok);
        if (ok)
            lock.failedCalls << v;
    }
    // A missing or unreadable value becomes 0, which means not shut.
    lock.shutUntil = profile.GetProfileString(kSection, kShutKey).toLongLong();
    return lock;
}

void RemoteAccessLock::Save() const
{
    QStringList times;
    for (std::int64_t t : failedCalls)
        times << QString::number(t);
    vl::Profile& profile = vl::Profile::user();
    profile.WriteProfileString(kSection, kFailedKey, times.join(u','));
    profile.WriteProfileString(kSection, kShutKey, QString::number(shutUntil));
    profile.Sync();
}

bool RemoteAccessLock::IsShut(const QDateTime& now) const
{
    return shutUntil > now.toSecsSinceEpoch();
}

bool RemoteAccessLock::AddFailedCall(const QDateTime& now)
{
    const qint64 t = now.toSecsSinceEpoch();
    QList<std::int64_t> kept;
    // Failures dated after now, as when the clock was set back, are dropped with the expired ones.
    for (std::int64_t f : failedCalls)
        if (f <= t && t - f < kWithinSeconds)
            kept << f;
    kept << t;
    failedCalls = kept;
    if (failedCalls.size() < kFailedCalls)
        return false;
    shutUntil = t + kShutSeconds;
    // Emptied so that counting starts afresh once the shut time ends.
    failedCalls.clear();
    return true;
}

}   // namespace callrules
