/*
 * Fills the lists of incoming and outgoing calls from the frame's record sets, and supplies the
 * columns, delete statement, print layout and export header in which the two differ. Each Refresh
 * empties the list, runs the shared period query and appends one row for each record. A row then
 * carries the key that DeleteRow later needs, so deleting does not depend on where the record set
 * stands. Column positions tie the methods together: moving a column means changing Refresh, the
 * customer id column, the print layout and the export along with it.
 */
#include "dialbook/CallLists.h"

#include "dialbook/DialbookSets.h"
#include "dialbook/MainFrame.h"
#include "platform/db/Database.h"
#include "platform/strings/StringTable.h"

#include <QTreeWidgetItem>

using vl::strings::LoadString;

namespace {

constexpr unsigned IDS_DATE_FORMAT = 61286;
constexpr unsigned IDS_TIME_FORMAT = 61287;
constexpr int kStartRole = Qt::UserRole + 1;   // a row's StartDateTime, kept on column 3

// The placeholders take the period's start, then its end. A call must lie wholly inside the
// period: one running from 23:59 to 00:01 is not listed for a period that ends at midnight.
const QString kPeriodFilter = QStringLiteral("StartDateTime >= ? AND EndDateTime <= ?");
const QString kNewestFirst = QStringLiteral("StartDateTime DESC");

// The set on the period, newest first: requeried, or opened when closed. An empty result
// closes it. False when the rows cannot be read (the failure is logged).
bool queryPeriod(CDataSet& set, const QDateTime& from, const QDateTime& to, const QString& what)
{
    // Filter, values and order are set before the query, so a set still open from an earlier
    // period is read again with the new ones.
    set.m_strFilter = kPeriodFilter;
    set.m_params = {from, to};
    set.m_strSort = kNewestFirst;
    if (!(set.IsOpen() ? set.Requery() : set.Open())) {
        set.LogError(what);
        return false;
    }
    // For the callers, true with a closed set means an empty period: they return TRUE without
    // reading a field.
    if (set.IsEOF())
        set.Close();
    return true;
}

// Each label is quoted on its own, so a comma inside a label does not add a column; the separator
// is added afterwards.
QString joinStrings(std::initializer_list<unsigned> ids, const QString& separator)
{
    QStringList texts;
    for (unsigned id : ids)
        texts << CCallListView::CsvField(LoadString(id));
    return texts.join(separator);
}

} // namespace

// ---------------------------------------------------------------- incoming calls

QList<CCallListView::Column> CReceiveDialbookView::Columns() const
{
    // The last column has no header and width 0; it carries the customer id for
    // CustomerIdColumn(), here 7.
    return {
        {109, QStringLiteral("   "), 80, Qt::AlignHCenter},
        {108, {}, 150, Qt::AlignLeft},
        {102, {}, 150, Qt::AlignLeft},
        {103, {}, 100, Qt::AlignHCenter},
        {104, {}, 90, Qt::AlignHCenter},
        {105, {}, 90, Qt::AlignHCenter},
        {106, {}, 90, Qt::AlignHCenter},
        {0, {}, 0, Qt::AlignHCenter},
    };
}

BOOL CReceiveDialbookView::Refresh()
{
    // Rows go first, so a failed read leaves an empty list and not the calls of the previous
    // period.
    ResetRows();
    CMainFrame* frame = GetFrame();
    CCallerLogSet* set = frame ? frame->m_pCallerLogSet.get() : nullptr;
    if (!set)
        return FALSE;
    if (!queryPeriod(*set, PeriodFrom(), PeriodTo(), QStringLiteral("CReceiveDialbookView::Refresh")))
        return FALSE;
    if (!set->IsOpen())
        return TRUE;
    const QString dateFormat = LoadString(IDS_DATE_FORMAT);
    const QString timeFormat = LoadString(IDS_TIME_FORMAT);
    for (; !set->IsEOF(); set->MoveNext()) {
        const int flag = set->m_CallFlag;
        // A flag past the end of the results gives an empty text and no icon: with 5 results, flag
        // 5 is unknown.
        const bool known = flag < frame->m_arrCallResults.size();
        QTreeWidgetItem* item = AppendRow(
            {known ? frame->m_arrCallResults.at(flag) : QString(), set->m_CustomerID != 0 ? set->m_Name : set->m_CallerName,
             set->m_CallerID, FormatDateTime(set->m_StartDateTime, dateFormat),
             FormatDateTime(set->m_StartDateTime, timeFormat), FormatDateTime(set->m_EndDateTime, timeFormat),
             FormatDuration(set->m_Duration), QString::number(set->m_CustomerID)},
            set->m_Duration);
        if (known && flag < frame->m_imageList.size())
            item->setIcon(0, frame->m_imageList.at(flag));
        // The displayed date and time are only formatted text, so the full value is kept for
        // DeleteRow to compare with the table.
        item->setData(3, kStartRole, set->m_StartDateTime);
    }
    return TRUE;
}

bool CReceiveDialbookView::DeleteRow(vl::db::Database& db, QTreeWidgetItem* item)
{
    // The call is known by its start, to the second, and the caller's number.
    return db.Execute(QStringLiteral("DELETE FROM CallerLog WHERE StartDateTime = ? AND CallerID = ?"),
                      {item->data(3, kStartRole).toDateTime(), item->text(2)});
}

CCallListView::PrintLayout CReceiveDialbookView::GetPrintLayout(int language) const
{
    // Nine edges bound eight cells: cell 1 runs from 800 to 2800. Cells 1 to 6 show list columns 1
    // to 6, and the call result, list column 0, moves to the last cell.
    const bool code18 = language == 18;
    return {TitleId(), code18 ? 2600 : 2100, code18 ? 9000 : 9500,
            {0, 800, 2800, 5000, 6300, 7500, 8700, code18 ? 9900 : 9800, 11000}, 100,
            {0, 108, 102, 103, 104, 105, 106, 109}, 0};
}

QString CReceiveDialbookView::ExportHeader() const
{
    // The labels follow list columns 1 to 6, then column 0, in step with ExportLastColumn().
    return joinStrings({108, 102, 103, 104, 105, 106, 109}, QStringLiteral(","));
}

// ---------------------------------------------------------------- outgoing calls

QList<CCallListView::Column> CSendDialbookView::Columns() const
{
    // Column 7 holds the call's user, which pushes the customer id to column 8.
    return {
        {109, QStringLiteral("   "), 80, Qt::AlignHCenter},
        {110, {}, 160, Qt::AlignLeft},
        {102, {}, 160, Qt::AlignLeft},
        {103, {}, 100, Qt::AlignHCenter},
        {104, {}, 90, Qt::AlignHCenter},
        {105, {}, 90, Qt::AlignHCenter},
        {106, {}, 90, Qt::AlignHCenter},
        {107, {}, 80, Qt::AlignHCenter},
        {0, {}, 0, Qt::AlignHCenter},
    };
}

BOOL CSendDialbookView::Refresh()
{
    ResetRows();
    CMainFrame* frame = GetFrame();
    CLogDataSet* set = frame ? frame->m_pLogDataSet.get() : nullptr;
    if (!set)
        return FALSE;
    if (!queryPeriod(*set, PeriodFrom(), PeriodTo(), QStringLiteral("CSendDialbookView::Refresh")))
        return FALSE;
    if (!set->IsOpen())
        return TRUE;
    const QString dateFormat = LoadString(IDS_DATE_FORMAT);
    const QString timeFormat = LoadString(IDS_TIME_FORMAT);
    // Outgoing calls all show the first call result; string 61291 stands in when the frame has no
    // results loaded.
    const QString talked = frame->m_arrCallResults.value(0, LoadString(61291));
    for (; !set->IsEOF(); set->MoveNext()) {
        QTreeWidgetItem* item = AppendRow(
            {talked, set->m_Name, set->m_DialedNo, FormatDateTime(set->m_StartDateTime, dateFormat),
             FormatDateTime(set->m_StartDateTime, timeFormat), FormatDateTime(set->m_EndDateTime, timeFormat),
             FormatDuration(set->m_Duration), set->m_CallUser, QString::number(set->m_CustomerID)},
            set->m_Duration);
        if (!frame->m_imageList.isEmpty())
            item->setIcon(0, frame->m_imageList.at(0));
        // This is the record's key, by which DeleteRow finds the call.
        SetItemData(item, int(set->m_DialbookgingID));
    }
    return TRUE;
}

bool CSendDialbookView::DeleteRow(vl::db::Database& db, QTreeWidgetItem* item)
{
    return db.Execute(QStringLiteral("DELETE FROM Dialbook WHERE DialbookgingID = ?"), {GetItemData(item).toInt()});
}

CCallListView::PrintLayout CSendDialbookView::GetPrintLayout(int language) const
{
    // The last cell shows list column 7, so the call result in column 0 is not printed. The last
    // cell's shift is 400 + 20 x 7 = 540.
    return {TitleId(), 2600, 9000, {0, 750, 2600, 4600, 5900, 7000, 8100, 9200, language == 18 ? 10300 : 10200},
            400, {0, 110, 102, 103, 104, 105, 106, 107}, 7};
}

QString CSendDialbookView::ExportHeader() const
{
    return joinStrings({110, 102, 103, 104, 105, 106, 107}, QStringLiteral(", "));
}
