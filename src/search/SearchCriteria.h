#pragma once
// What each list of the information-search window looks for: the values of the bar and of the
// chosen criterion's panel, and the filter they make (its text with '?' marks and the values
// bound to them). Plain values and functions, so that every criterion can be tried on a database
// without a window.
#include <QDate>
#include <QString>
#include <QVariantList>

class CSearchCondBar;

namespace search {

// A filter: its text and the values of its '?' marks. Not valid when the criterion makes none.
struct SearchCondition {
    QString text{};
    QVariantList params{};
    bool valid = false;
};

// The bar's period: the first and the last day, both included.
struct Period {
    bool on = false;
    QDate from{}, to{};
};

// Call recordings (QryAllInfo), criteria 0 to 7 of the bar.
struct RecordCriteria {
    int criterion = -1;
    Period period{};
    QDate from{}, to{};                     // the date panel
    QString customer{}, phone{}, group{};   // as typed
    int hourFrom = 0, hourTo = 0;
    qint64 secondsFrom = 0, secondsTo = 0, sizeFrom = 0, sizeTo = 0;
    int importance = -1;   // index in the importance list, 0 the highest
};
SearchCondition RecordCondition(const RecordCriteria& c);

// The message queue (VStampMail), criteria 0 to 3.
struct QueueCriteria {
    int criterion = -1;
    Period period{};
    QDate from{}, to{};
    QString address{}, title{};
    int status = 0;   // index of the send-status button
};
SearchCondition QueueCondition(const QueueCriteria& c);

// The received voice mail (VmsInfo), criteria 0 and 1.
struct VoiceMailCriteria {
    int criterion = -1;
    Period period{};
    QDate from{}, to{};
    int kind = 0;   // 0 voice messages, 1 contact numbers
};
SearchCondition VoiceMailCondition(const VoiceMailCriteria& c);

// The number that the phone criterion looks for: the typed text without blanks and hyphens.
QString PhoneCriterionText(const QString& typed);

// The bar's values and those of the chosen criterion's panel, each moved from its controls first.
// The phone panel keeps its number as the criterion uses it.
RecordCriteria ReadRecordCriteria(CSearchCondBar& bar, int criterion);
QueueCriteria ReadQueueCriteria(CSearchCondBar& bar, int criterion);
VoiceMailCriteria ReadVoiceMailCriteria(CSearchCondBar& bar, int criterion);

}   // namespace search
