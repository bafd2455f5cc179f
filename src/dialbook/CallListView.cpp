/*
 * Fills, totals and edits a list of calls; the columns, the title and the loading and deleting of
 * rows come from other methods such as Columns, TitleId, Refresh and DeleteRow. OnInitialUpdate
 * builds the columns and then loads the rows, which enter through AppendRow. AppendRow and
 * OnDelete keep m_nRows and m_lTotalDuration in step with the rows, and ShowTotals puts both on
 * the frame's totals bar. Export, dialling and deletion read the texts of the tree items by fixed
 * column number, so the order of the columns matters to all of them.
 */
#include "dialbook/CallListView.h"

#include "data/DataSet.h"
#include "dialbook/CustomerDlg.h"
#include "dialbook/DialRequest.h"
#include "dialbook/DialbookDoc.h"
#include "dialbook/DialbookMessage.h"
#include "dialbook/LogBars.h"
#include "dialbook/MainFrame.h"
#include "platform/db/Database.h"
#include "platform/strings/StringTable.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidgetItem>

using vl::strings::LoadString;

namespace {

constexpr unsigned IDS_NO_SELECTION = 61257;
constexpr unsigned IDS_ASK_DELETE = 61282;
constexpr unsigned IDS_DURATION_FORMAT = 61283;
constexpr unsigned IDS_CALLS_CAPTION = 61289;
constexpr unsigned IDS_OUTGOING_TITLE = 61288;

// printf for whole numbers: %d, %<width>d, %0<width>d and %%; other text as it stands. The
// format comes from a language pack, so nothing in it may read past the numbers given.
QString formatNumbers(const QString& format, std::initializer_list<long> numbers)
{
    QString out;
    auto next = numbers.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A lone % at the end of the format is copied like ordinary text.
        if (format[i] != u'%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        qsizetype j = i + 1;
        if (format[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        const bool zero = format[j] == u'0';
        if (zero)
            ++j;
        int width = 0;
        // The limit keeps the width to three digits at most. If a fourth follows, the next
        // character is not a d and the text counts as unsupported.
        while (j < format.size() && format[j].isDigit() && width < 100)
            width = width * 10 + format[j++].digitValue();
        if (j == format.size() || format[j] != u'd') {
            // Only the % is written and i stays where it is, so the characters after it are copied
            // by the following rounds: "%s" comes out as "%s".
            out += format[i];
            continue;
        }
        // A format with more fields than numbers gets 0 for the rest.
        const long value = next != numbers.end() ? *next++ : 0;
        // The width only pads, never cuts: 5 with %02d gives "05", and 123 stays "123".
        out += QString::number(value).rightJustified(width, zero ? u'0' : u' ');
        i = j;
    }
    return out;
}

} // namespace

CCallListView::CCallListView(CDialbookDoc* document, CMainFrame* frame, QWidget* parent)
    : CMultiColumnSortListView(parent), m_pDocument(document), m_pFrame(frame)
{
}

void CCallListView::OnInitialUpdate()
{
    if (m_pDocument)
        m_pDocument->SetTitle(LoadString(TitleId()));
    // The columns must exist before Refresh loads rows into them.
    InsertColumns();
    Refresh();
}

void CCallListView::InsertColumns()
{
    const QList<Column> columns = Columns();
    setColumnCount(int(columns.size()));
    QStringList labels;
    for (const Column& c : columns)
        labels << (c.headerId ? LoadString(c.headerId) : QString()) + c.suffix;
    setHeaderLabels(labels);
    for (int i = 0; i < columns.size(); ++i) {
        headerItem()->setTextAlignment(i, columns[i].alignment | Qt::AlignVCenter);
        // A width of 0 marks a hidden column. Its texts stay in the items and can still be read by
        // number.
        if (columns[i].width == 0)
            setColumnHidden(i, true);
        else
            setColumnWidth(i, columns[i].width);
    }
}

// Clears the rows and both totals together; rows appended afterwards count from zero.
void CCallListView::ResetRows()
{
    clear();
    m_nRows = 0;
    m_lTotalDuration = 0;
}

// Adds a row at the end and counts it, with its duration in seconds. The tree owns the returned
// item.
QTreeWidgetItem* CCallListView::AppendRow(const QStringList& texts, long duration)
{
    auto* item = new QTreeWidgetItem(texts);
    const QList<Column> columns = Columns();
    for (int i = 0; i < columns.size() && i < texts.size(); ++i)
        item->setTextAlignment(i, columns[i].alignment | Qt::AlignVCenter);
    addTopLevelItem(item);
    ++m_nRows;
    m_lTotalDuration += duration;
    return item;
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
    return formatNumbers(LoadString(IDS_DURATION_FORMAT), {seconds / 3600, (seconds / 60) % 60, seconds % 60});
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

// Handles the six date and time codes below and %%; an unknown code is copied with its % sign.
QString CCallListView::FormatDateTime(const QDateTime& value, const QString& format)
{
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const QChar c = format[++i];
        switch (c.unicode()) {
        case u'Y': out += QString::number(value.date().year()).rightJustified(4, u'0'); break;
        case u'm': out += QString::number(value.date().month()).rightJustified(2, u'0'); break;
        case u'd': out += QString::number(value.date().day()).rightJustified(2, u'0'); break;
        case u'H': out += QString::number(value.time().hour()).rightJustified(2, u'0'); break;
        case u'M': out += QString::number(value.time().minute()).rightJustified(2, u'0'); break;
        case u'S': out += QString::number(value.time().second()).rightJustified(2, u'0'); break;
        case u'%': out += u'%'; break;
        default: out += u'%'; out += c; break;
        }
    }
    return out;
}

QString CCallListView::CsvField(const QString& text)
{
    QString field = text;
    // A caller's name comes from the line: a leading '=', '@', '+' or '-' would make a
    // spreadsheet run it as a formula. Numbers such as "+82 2 555" or "-" stay as they are.
    if (!field.isEmpty()) {
        const QChar first = field[0];
        bool formula = first == u'=' || first == u'@' || first == u'\t' || first == u'\r';
        // A leading sign alone is not enough: the field counts as a formula once a character other
        // than digits, spaces, hyphens and brackets follows. "-A1" becomes "'-A1".
        if (first == u'+' || first == u'-') {
            for (QChar c : QStringView(field).mid(1)) {
                if (!c.isDigit() && c != u' ' && c != u'-' && c != u'(' && c != u')') {
                    formula = true;
                    break;
                }
            }
        }
        if (formula)
            field.prepend(u'\'');
    }
    // Done after the apostrophe is added, so that it ends up inside the quotes. Inner quotes are
    // doubled: a"b becomes "a""b".
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r'))
        field = u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return field;
}

QString CCallListView::GetItemText(int row, int column) const
{
    // A row outside the list gives a null item, and so an empty text.
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

// Returns the topmost selected row, or null when none is selected. With several rows selected,
// dialling uses this one.
QTreeWidgetItem* CCallListView::GetSelectionMark() const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected())
            return topLevelItem(i);
    }
    return nullptr;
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
    if (!GetSelectionMark()) {
        dialbook::MessageBox(LoadString(IDS_NO_SELECTION), LoadString(IDS_CALLS_CAPTION));
        return;
    }
    if (dialbook::MessageBox(LoadString(IDS_ASK_DELETE), LoadString(IDS_CALLS_CAPTION), MB_OKCANCEL) != IDOK)
        return;

    vl::db::Database db;
    if (!db.Open(GetDefaultConnect())) {
        dialbook::MessageBox(db.LastError(), LoadString(IDS_OUTGOING_TITLE));
    } else {
        // Goes from the bottom up, because taking a row out moves the ones below it up by one.
        for (int row = topLevelItemCount() - 1; row >= 0; --row) {
            QTreeWidgetItem* item = topLevelItem(row);
            if (!item->isSelected())
                continue;
            // The database row goes first. If that fails, the item stays in the list and the loop
            // ends, while rows deleted before it stay deleted.
            if (!DeleteRow(db, item)) {
                dialbook::MessageBox(db.LastError(), LoadString(IDS_OUTGOING_TITLE));
                break;
            }
            --m_nRows;
            // The duration is read back from the text in column 6, so that column must keep a form
            // ParseDuration understands, or the total drifts. It has to happen before the item is
            // deleted.
            m_lTotalDuration -= ParseDuration(item->text(6));
            // Taking the item out hands its ownership to this code, so it must be deleted here.
            delete takeTopLevelItem(row);
        }
        db.Close();
    }
    // Also reached after an error, so the bar shows the rows that were really removed.
    ShowTotals();
}

void CCallListView::Export(const QString& path)
{
    const QString caption = LoadString(TitleId());
    QFile file(path);
    // Truncate empties an existing file at once, so its old content is gone even if a later write
    // fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        dialbook::MessageBox(file.errorString(), caption);
        return;
    }
    QString text = ExportHeader() + u'\n';
    const int last = ExportLastColumn();
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = topLevelItem(row);
        QStringList fields;
        // Commas in column 2 become spaces before CsvField sees them, so a comma there never
        // causes quoting.
        fields << item->text(1) << QString(item->text(2)).replace(u',', u' ') << item->text(3);
        for (int column : {4, 5, 6})
            fields << QString(item->text(column)).remove(u' ');
        fields << item->text(last);
        for (QString& f : fields)
            f = CsvField(f);
        text += fields.join(u',') + u'\n';
    }
    const QByteArray bytes = text.toUtf8();
    // Writing only fills a buffer, so the flush is needed to notice a full disk while the error
    // can still be shown.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        dialbook::MessageBox(file.errorString(), caption);
        return;
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        dialbook::MessageBox(file.errorString(), caption);
}

void CCallListView::DialSelectedCall()
{
    QTreeWidgetItem* item = GetSelectionMark();
    if (!item || !m_pFrame)
        return;
    m_pFrame->SendDialRequest(dialbook::MakeDialRequest(item->text(2), item->text(1)));
}

void CCallListView::AddCaller()
{
    if (!GetSelectionMark())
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
    // The base class handles the click first, so the selection is up to date before it is read.
    CMultiColumnSortListView::mouseDoubleClickEvent(event);
    // The position is tested because a double click on the empty area would otherwise dial a row
    // that is still selected.
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        DialSelectedCall();
}
