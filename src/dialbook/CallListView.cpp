#include "dialbook/CallListView.h"

#include "data/DataSet.h"
#include "dialbook/CustomerDlg.h"
#include "dialbook/DialRequest.h"
#include "dialbook/DialbookDoc.h"
#include "dialbook/DialbookIds.h"
#include "dialbook/DialbookMessage.h"
#include "dialbook/LogBars.h"
#include "dialbook/MainFrame.h"
#include "platform/db/Database.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

using namespace dialbook;
using vl::strings::LoadString;

namespace {

// The calls named in a message at most; the rest are counted.
constexpr int kNamedCalls = 10;

}   // namespace

CCallListView::CCallListView(CDialbookDoc* document, dialbook::CMainFrame* frame, QWidget* parent)
    : CMultiColumnSortListView(parent), m_pDocument(document), m_pFrame(frame)
{
    setModel(&m_model);
    connect(&m_model, &dialbook::CCallListModel::totalsChanged, this, &CCallListView::OnTotalsChanged);
    connect(&m_model, &dialbook::CCallListModel::loaded, this, &CCallListView::OnLoaded);
}

void CCallListView::OnInitialUpdate(bool fill)
{
    if (m_pDocument)
        m_pDocument->SetTitle(LoadString(TitleId()));
    InsertColumns();
    if (fill)
        Refresh();
}

void CCallListView::InsertColumns()
{
    const QList<Column> columns = Columns();
    QList<dialbook::CCallListModel::Column> heads;
    for (const Column& c : columns)
        heads.append({(c.headerId ? LoadString(c.headerId) : QString()) + c.suffix, c.alignment});
    m_model.SetColumns(heads);
    m_model.Clear();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].width == 0)
            setColumnHidden(i, true);
        else   // never narrower than its heading, which is longer in some languages
            setColumnWidth(i, std::max(columns[i].width, header()->sectionSizeHint(i)));
    }
}

dialbook::CallQuery CCallListView::MakeQuery() const
{
    dialbook::CallQuery query;
    query.incoming = Incoming();
    query.from = PeriodFrom();
    query.to = PeriodTo();
    query.dateFormat = LoadString(IDS_DATE_FORMAT);
    query.timeFormat = LoadString(IDS_TIME_FORMAT);
    query.durationFormat = LoadString(IDS_DURATION_FORMAT);
    if (m_pFrame)
        query.results = Incoming() ? m_pFrame->m_arrCallResults : QStringList{m_pFrame->m_arrCallResults.value(0, LoadString(IDS_CALL_RESULT_FIRST))};
    return query;
}

BOOL CCallListView::Refresh()
{
    if (!m_pFrame)
        return FALSE;
    // A fill lists the calls newest first again: the keys of an earlier sort no longer hold.
    ResetSortKeys();
    m_sortSelection.clear();
    m_nRows = 0;
    m_lTotalDuration = 0;
    m_model.SetImages(m_pFrame->m_imageList);
    m_model.Search(MakeQuery());
    return TRUE;
}

bool CCallListView::WaitUntilLoaded()
{
    if (m_model.IsLoaded())
        return m_model.LastError().isEmpty();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_model.WaitUntilLoaded();
    QApplication::restoreOverrideCursor();
    return ok;
}

void CCallListView::OnTotalsChanged()
{
    m_nRows = m_model.Count();
    m_lTotalDuration = long(m_model.TotalSeconds());
    // The totals bar belongs to the list that is shown.
    if (m_pFrame && m_pFrame->GetActiveView() == this)
        ShowTotals();
}

void CCallListView::SortPasses(const std::vector<std::pair<int, bool>>& passes)
{
    if (!WaitUntilLoaded())
        return;
    // The selection goes with its calls into the new order.
    m_sortSelection.clear();
    for (int row : GetSelectedRows())
        m_sortSelection << m_model.KeyAt(row);
    m_sortCurrent = currentIndex().isValid() ? m_model.KeyAt(currentIndex().row()) : 0;
    QList<QPair<int, bool>> list;
    for (const auto& [column, ascending] : passes)
        list.append({column, ascending});
    m_model.Sort(list);
    WaitUntilLoaded();
}

void CCallListView::OnLoaded()
{
    if (m_sortSelection.isEmpty() && m_sortCurrent == 0)
        return;
    const QSet<qint64> wanted(m_sortSelection.begin(), m_sortSelection.end());
    std::vector<int> rows;
    int current = -1;
    const QList<qint64>& keys = m_model.Keys();
    for (int row = 0; row < keys.size(); ++row) {
        if (wanted.contains(keys[row]))
            rows.push_back(row);
        if (keys[row] == m_sortCurrent)
            current = row;
    }
    m_sortSelection.clear();
    m_sortCurrent = 0;
    SelectRows(rows);
    if (current >= 0)
        selectionModel()->setCurrentIndex(m_model.index(current, 0), QItemSelectionModel::NoUpdate);
}

std::vector<int> CCallListView::GetSelectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CCallListView::SelectRows(const std::vector<int>& rows)
{
    QItemSelection selection;
    const int lastColumn = m_model.columnCount() - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(m_model.index(rows[i], 0), m_model.index(rows[j], lastColumn));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QDateTime CCallListView::PeriodFrom() const
{
    // Without a frame or a search bar the result is a null date-time, which callers must expect.
    return m_pFrame && m_pFrame->m_wndSearchBar ? m_pFrame->m_wndSearchBar->GetFrom() : QDateTime();
}

QDateTime CCallListView::PeriodTo() const
{
    return m_pFrame && m_pFrame->m_wndSearchBar ? m_pFrame->m_wndSearchBar->GetTo() : QDateTime();
}

QString CCallListView::FormatCount(long count)
{
    QString digits = QString::number(count < 0 ? -count : count);
    // Commas go in from the right, so the positions still to come do not shift: 1234567 has 7
    // digits, gets one at 4 and then at 1, and becomes "1,234,567". The sign is left out until the
    // end, so -123 does not become "-,123".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return count < 0 ? QLatin1Char('-') + digits : digits;
}

QString CCallListView::FormatTotal(long seconds)
{
    // Hours are padded to five places and not wrapped into days: 3725 seconds give "    1:02:05".
    return QString::asprintf("%5ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

QString CCallListView::FormatDuration(long seconds)
{
    return dialbook::calls::FormatDuration(seconds, LoadString(IDS_DURATION_FORMAT));
}

long CCallListView::ParseDuration(const QString& text)
{
    // Reads hours of any length before the first colon, then minutes and seconds at fixed places
    // after it, so both need two digits. "1:02:05" gives 3600 + 120 + 5 = 3725; text without a
    // colon counts as 0.
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return 0;
    const long hours = text.left(colon).trimmed().toLong();
    const long minutes = text.mid(colon + 1, 2).toLong();
    const long seconds = text.mid(colon + 4, 2).toLong();
    return hours * 3600 + minutes * 60 + seconds;
}

QString CCallListView::CsvField(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray field;
    dialbook::calls::AppendCsvField(field, std::string_view(utf8.constData(), size_t(utf8.size())));
    return QString::fromUtf8(field);
}

QString CCallListView::GetItemText(int row, int column) const
{
    return m_model.data(m_model.index(row, column), Qt::DisplayRole).toString();
}

int CCallListView::GetSelectionMark() const
{
    const std::vector<int> rows = GetSelectedRows();
    return rows.empty() ? -1 : rows.front();
}

void CCallListView::ShowTotals()
{
    if (!m_pFrame || !m_pFrame->m_wndTotalsBar)
        return;
    m_pFrame->m_wndTotalsBar->SetItemText(CLogTotalsBar::IDC_COUNT, FormatCount(m_nRows));
    m_pFrame->m_wndTotalsBar->SetItemText(CLogTotalsBar::IDC_TOTAL_TIME, FormatTotal(m_lTotalDuration));
}

void CCallListView::OnDelete()
{
    const QString caption = LoadString(IDS_OUTGOING_TITLE);
    if (!WaitUntilLoaded()) {
        dialbook::MessageBox(m_model.LastError(), caption);
        return;
    }
    const std::vector<int> selected = GetSelectedRows();
    if (selected.empty()) {
        dialbook::MessageBox(LoadString(IDS_NO_SELECTION), LoadString(IDS_CALLS_CAPTION));
        return;
    }
    if (dialbook::MessageBox(LoadString(IDS_ASK_DELETE), LoadString(IDS_CALLS_CAPTION), MB_OKCANCEL) != IDOK)
        return;

    // By the listed calls' keys, off the UI thread; the window waits with its wait cursor and,
    // for a long deletion, a progress bar.
    QList<qint64> keys;
    keys.reserve(qsizetype(selected.size()));
    for (int row : selected)
        keys << m_model.KeyAt(row);
    QProgressDialog progress(LoadString(IDS_DELETING), LoadString(IDS_CANCEL), 0, int(keys.size()), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<qint64> missing;
    QString error;
    const bool ok = m_model.DeleteKeys(
        keys,
        [&](long done) {
            progress.setValue(int(std::min<long>(done, progress.maximum())));
            return !progress.wasCanceled();
        },
        &missing, &error);
    QApplication::restoreOverrideCursor();
    progress.reset();
    if (!ok) {
        if (!error.isEmpty())
            dialbook::MessageBox(error, caption);
        ShowTotals();
        return;
    }
    // A key that matched nothing is a call no longer in the table (deleted since the list was
    // read): it leaves the list as well, and the user hears of it.
    std::vector<int> deleted = selected;
    QStringList missed;
    const int missedCount = int(missing.size());
    const QSet<qint64> gone(missing.begin(), missing.end());
    for (int row : selected) {
        if (missed.size() >= kNamedCalls || !gone.contains(m_model.KeyAt(row)))
            continue;
        const dialbook::CallRow* r = m_model.Row(row);
        missed << (r ? QStringList{r->texts.value(3), r->texts.value(4), r->number, r->name}.join(u' ') : QString());
    }
    std::sort(deleted.begin(), deleted.end());
    m_model.RemoveRows(deleted);
    if (!m_model.ReloadTotals()) {
        m_nRows -= long(deleted.size());
    }
    if (missedCount > 0) {
        if (missedCount > kNamedCalls)
            missed << QStringLiteral("... (%1)").arg(missedCount);
        dialbook::MessageBox(LoadString(IDS_NOT_DELETED).replace(QStringLiteral("%s"), missed.join(u'\n')), caption);
    }
    ShowTotals();
}

void CCallListView::Export(const QString& path)
{
    const QString caption = LoadString(TitleId());
    auto cannotWrite = [&path](const QString& why) {
        return LoadString(IDS_CANNOT_WRITE).replace(QStringLiteral("%s"), path + QStringLiteral("\n") + why);
    };
    if (!WaitUntilLoaded()) {
        dialbook::MessageBox(m_model.LastError(), caption);
        return;
    }
    // Written beside the file and put in its place when complete: a failed export leaves no
    // half a file, and an earlier one stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        dialbook::MessageBox(cannotWrite(file.errorString()), caption);
        return;
    }
    // With the byte-order mark spreadsheets take the file for UTF-8 and show Korean names.
    const QByteArray header = QByteArrayLiteral("\xEF\xBB\xBF") + ExportHeader().toUtf8() + '\n';
    bool written = file.write(header) == header.size();
    auto write = [&file, &written](const QByteArray& lines) {
        written = file.write(lines) == lines.size();
        return written;
    };

    QProgressDialog progress(LoadString(IDS_EXPORTING), LoadString(IDS_CANCEL), 0, std::max(1, GetItemCount()), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    bool cancelled = false;
    QString error;
    const bool ok = written && m_model.Export(
                                   write, [&](long done) {
                                       progress.setValue(int(std::min<long>(done, progress.maximum())));
                                       cancelled = progress.wasCanceled();
                                       return !cancelled;
                                   },
                                   &error);
    progress.reset();
    if (!ok) {
        const QString why = file.errorString();
        file.cancelWriting();
        if (!written)
            dialbook::MessageBox(cannotWrite(why), caption);
        else if (!cancelled)
            dialbook::MessageBox(error, caption);
        return;
    }
    if (!file.commit())
        dialbook::MessageBox(cannotWrite(file.errorString()), caption);
}

void CCallListView::DialSelectedCall()
{
    const int row = GetSelectionMark();
    if (row < 0 || !m_pFrame)
        return;
    m_pFrame->SendDialRequest(dialbook::MakeDialRequest(GetItemText(row, 2), GetItemText(row, 1)));
}

void CCallListView::AddCaller()
{
    if (GetSelectionMark() < 0)
        return;
    CCustomerDlg dialog(this, this);
    dialog.DoModal();
}

void CCallListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        // Delete is consumed even when the list is empty; with a modifier held it goes to the base
        // class like other keys.
        if (GetItemCount() > 0)
            OnDelete();
        event->accept();
        return;
    }
    CMultiColumnSortListView::keyPressEvent(event);
}

void CCallListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    CMultiColumnSortListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        DialSelectedCall();
}
