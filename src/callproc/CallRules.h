#pragma once
// Pure rules of the answering machine and the outbound calls: the alarm's time window and the
// remote-access lock-out. The call thread applies them with the current clock.
#include <QDateTime>
#include <QList>
#include <cstdint>

namespace callrules {

// Half the width of an alarm's window, in seconds.
constexpr int kAlarmWindowSeconds = 60;

// Whether an alarm set to `sendDate` (seconds since 1970, local time) with the day rule
// `dayMode` is due at `now`: a single date (0 or 1) lies strictly inside now ± 60 s; the
// time-of-day rules (2 and from 5 on every day, 3 Monday to Friday, 4 Monday to Saturday) have
// an occurrence within now ± 60 s, ends included, on a day the rule allows. The window may
// reach into the day before or after: an alarm at 00:00:30 is due at 23:59:50 of the evening
// before, on the day of the occurrence.
bool AlarmDue(const QDateTime& now, std::uint32_t sendDate, int dayMode);

// Remote access shut after repeated wrong passwords: once five calls within an hour have ended
// on a wrong password, it stays shut for fifteen minutes. The state lives in the user profile
// (section Ars), so a restart does not open it again.
class RemoteAccessLock {
public:
    static constexpr int kFailedCalls = 5;
    static constexpr std::int64_t kWithinSeconds = 3600;
    static constexpr std::int64_t kShutSeconds = 900;

    // The state as kept in the profile.
    static RemoteAccessLock Load();
    void Save() const;

    bool IsShut(const QDateTime& now) const;
    // A call ended on a wrong password; true when this shuts remote access.
    bool AddFailedCall(const QDateTime& now);

    QList<std::int64_t> failedCalls;   // end times (seconds since 1970) within the last hour
    std::int64_t shutUntil = 0;        // seconds since 1970; 0 when open
};

}   // namespace callrules
