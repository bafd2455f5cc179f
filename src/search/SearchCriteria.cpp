#include "search/SearchCriteria.h"
#include "search/CondPanels.h"
#include "search/SearchCondBar.h"
#include "data/DataSet.h"

#include <QComboBox>

namespace search {

namespace {
QString withoutBlanks(QString s) { return s.remove(QLatin1Char(' ')); }

// A LIKE pattern of the user's text taken literally, with the wild card before and after.
QString containing(const QString& text) { return QLatin1Char('%') + EscapeLike(text) + QLatin1Char('%'); }
QString beginningWith(const QString& text) { return EscapeLike(text) + QLatin1Char('%'); }

// The recordings' dates and hours are the program's own digits, written into the statement as
// integers are (the driver reads a statement with bound values whole before its first row, and
// that list is read a block at a time); only what the user typed is bound.
QString recordDay(const QDate& d)
{
    return QStringLiteral("'%1'").arg(d.year() * 10000 + d.month() * 100 + d.day(), 8, 10, QLatin1Char('0'));
}

QString recordDays(const QDate& from, const QDate& to)
{
    return QStringLiteral("(StartDate >= %1 AND EndDate <= %2)").arg(recordDay(from), recordDay(to));
}

QString hourBound(int hour, const char* rest)
{
    return QStringLiteral("'%1%2'").arg(qBound(0, hour, 99), 2, 10, QLatin1Char('0')).arg(QLatin1String(rest));
}

// The days from `from` to `to`, bounds included, as a range of time stamps; written into the
// statement as the recordings' dates are, so that the message lists too are read a block at a
// time from their first row.
SearchCondition timeStampDays(const QString& column, const QDate& from, const QDate& to)
{
    auto midnight = [](const QDate& d) {
        return QStringLiteral("'%1-%2-%3 00:00:00.000'").arg(d.year(), 4, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
    };
    return {QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(column, midnight(from), midnight(to.addDays(1))), {}, true};
}

// The days from `from` to `to`, bounds included, of a date stored as YYYYMMDD.
SearchCondition digitDays(const QDate& from, const QDate& to)
{
    return {QStringLiteral("(StartDate >= %1 AND StartDate <= %2)").arg(recordDay(from), recordDay(to)), {}, true};
}

SearchCondition both(const SearchCondition& first, const SearchCondition& second)
{
    return {first.text + QStringLiteral(" AND ") + second.text, first.params + second.params, true};
}

// The criteria of a list with the bar's values, moved from its controls.
template <class Criteria>
Criteria fromBar(CSearchCondBar& bar, int criterion)
{
    bar.UpdateData(TRUE);
    Criteria c;
    c.criterion = criterion;
    c.period = {bar.m_bPeriod != 0, bar.m_dtFrom.date(), bar.m_dtTo.date()};
    return c;
}

// A panel with the values of its controls moved into its members.
template <class Panel>
Panel& saved(Panel* panel)
{
    panel->UpdateData(TRUE);
    return *panel;
}

template <class Criteria>
void readDays(CSearchCondBar& bar, Criteria& c)
{
    const CDateRangeDlg& days = saved(bar.m_pDatePanel);
    c.from = days.m_dtFrom.date();
    c.to = days.m_dtTo.date();
}
}   // namespace

// A number's digits alone: the typed text and the stored numbers both lose what a number is written
// with (blanks, '-', '(' and ')'), so "02-123" finds "(02)123-4567".
QString PhoneCriterionText(const QString& typed)
{
    QString digits = withoutBlanks(typed);
    for (const QChar c : {u'-', u'(', u')'})
        digits.remove(c);
    return digits;
}

namespace {
QString storedDigits(const char* column)
{
    return QStringLiteral("REPLACE(REPLACE(REPLACE(REPLACE(%1, ' ', ''), '-', ''), '(', ''), ')', '')").arg(QLatin1String(column));
}
}   // namespace

SearchCondition RecordCondition(const RecordCriteria& c)
{
    SearchCondition s;
    s.valid = true;
    switch (c.criterion) {
    case 0:
        s.text = recordDays(c.from, c.to);
        return s;   // the period does not apply to the date criterion
    case 1: {
        QString text = EscapeLike(c.customer);
        if (text.contains(QLatin1Char('['))) {
            text.replace(QLatin1Char('['), QLatin1Char('%'));
            text.replace(QLatin1Char(']'), QLatin1Char('%'));
        }
        if (text.isEmpty()) {
            s.text = QStringLiteral("CName IS NULL");
        } else {
            s.text = QStringLiteral("CName LIKE ? ESCAPE '\\'");
            s.params = {QLatin1Char('%') + text + QLatin1Char('%')};
        }
        break;
    }
    case 2:
        s.text = QStringLiteral("(StartTime >= %1 AND StartTime <= %2)").arg(hourBound(c.hourFrom, "0000"), hourBound(c.hourTo, "5959"));
        break;
    case 3:
        s.text = QStringLiteral("(Duration >= %1 AND Duration <= %2)").arg(c.secondsFrom).arg(c.secondsTo);
        break;
    case 4:
        if (c.importance < 0 || c.importance > 4)
            return {};
        s.text = QStringLiteral("Priority = %1").arg(5 - c.importance);
        break;
    case 5:
        s.text = storedDigits("Phone") + QStringLiteral(" LIKE ? ESCAPE '\\'");
        s.params = {beginningWith(PhoneCriterionText(c.phone))};
        break;
    case 6: {
        const QString group = withoutBlanks(c.group);
        if (group.isEmpty()) {
            s.text = QStringLiteral("GName IS NULL");
        } else {
            s.text = QStringLiteral("REPLACE(GName, ' ', '') LIKE ? ESCAPE '\\'");   // blanks left out on both sides
            s.params = {beginningWith(group)};
        }
        break;
    }
    case 7:
        s.text = QStringLiteral("(WaveFileSize >= %1 AND WaveFileSize <= %2)").arg(c.sizeFrom).arg(c.sizeTo);
        break;
    default:
        return {};
    }
    if (c.period.on)
        s.text = recordDays(c.period.from, c.period.to) + QStringLiteral(" AND ") + s.text;
    return s;
}

SearchCondition QueueCondition(const QueueCriteria& c)
{
    SearchCondition s;
    switch (c.criterion) {
    case 0:
        s = timeStampDays(QStringLiteral("fsendtime"), c.from, c.to);
        break;
    case 1:
        s = {QStringLiteral("(fto LIKE ? ESCAPE '\\' OR fmailcc LIKE ? ESCAPE '\\')"),
             {containing(c.address), containing(c.address)},
             true};
        break;
    case 2:
        if (c.title.isEmpty())   // a message stored without a title has an empty one as often as none
            s = {QStringLiteral("(ftitle IS NULL OR ftitle = '')"), {}, true};
        else
            s = {QStringLiteral("ftitle LIKE ? ESCAPE '\\'"), {containing(c.title)}, true};
        break;
    case 3: {
        static const char* const states[] = {"fsendflag > 0 AND fresult = 0", "fsendflag = 0 AND fresult = 0",
                                             "fsendflag > 0 AND fresult = 1", "fresult > 100"};
        if (c.status < 0 || c.status > 3)
            return {};
        s = {QStringLiteral("(%1)").arg(QLatin1String(states[c.status])), {}, true};
        break;
    }
    default:
        return {};
    }
    // Unlike the other lists, the period narrows the date criterion too.
    return c.period.on ? both(timeStampDays(QStringLiteral("frecordtime"), c.period.from, c.period.to), s) : s;
}

SearchCondition VoiceMailCondition(const VoiceMailCriteria& c)
{
    if (c.criterion == 0)
        return digitDays(c.from, c.to);
    if (c.criterion != 1)
        return {};
    const SearchCondition kind{QStringLiteral("fVoice = %1").arg(c.kind == 0 ? 1 : 0), {}, true};
    return c.period.on ? both(digitDays(c.period.from, c.period.to), kind) : kind;
}

RecordCriteria ReadRecordCriteria(CSearchCondBar& bar, int criterion)
{
    auto c = fromBar<RecordCriteria>(bar, criterion);
    auto range = [](CNumberRangeDlg* panel, auto& from, auto& to) {
        from = saved(panel).m_nFrom;
        to = panel->m_nTo;
    };
    switch (criterion) {
    case 0: readDays(bar, c); break;
    case 1: c.customer = bar.m_pCustomerPanel->Text(); break;
    case 2: range(bar.m_pHourPanel, c.hourFrom, c.hourTo); break;
    case 3: range(bar.m_pSecondsPanel, c.secondsFrom, c.secondsTo); break;
    case 4: c.importance = saved(bar.m_pImportancePanel).m_nSel; break;
    case 5: {
        CPhoneCondDlg& phone = saved(bar.m_pPhonePanel);
        phone.m_strNumber = PhoneCriterionText(phone.m_strNumber);
        c.phone = phone.m_strNumber;
        break;
    }
    case 6: c.group = bar.m_pGroupPanel->m_pCombo->currentText(); break;
    case 7: range(bar.m_pSizePanel, c.sizeFrom, c.sizeTo); break;
    default: break;
    }
    return c;
}

QueueCriteria ReadQueueCriteria(CSearchCondBar& bar, int criterion)
{
    auto c = fromBar<QueueCriteria>(bar, criterion);
    switch (criterion) {
    case 0: readDays(bar, c); break;
    case 1: c.address = saved(bar.m_pEmailPanel).m_strAddress; break;
    case 2: c.title = saved(bar.m_pTitlePanel).m_strTitle; break;
    case 3: c.status = saved(bar.m_pSendStatusPanel).m_nStatus; break;
    default: break;
    }
    return c;
}

VoiceMailCriteria ReadVoiceMailCriteria(CSearchCondBar& bar, int criterion)
{
    auto c = fromBar<VoiceMailCriteria>(bar, criterion);
    if (criterion == 0)
        readDays(bar, c);
    else if (criterion == 1)
        c.kind = saved(bar.m_pMsgKindPanel).m_nKind;
    return c;
}

}   // namespace search
