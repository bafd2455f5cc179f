// Printing and print preview of the call lists.
#include "dialbook/CallListView.h"

#include "dialbook/DialbookApp.h"
#include "dialbook/DialbookMessage.h"
#include "dialbook/MainFrame.h"
#include "dialbook/ViewPrintPreview.h"
#include "platform/strings/StringTable.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeWidgetItem>

using vl::strings::LoadString;

namespace {

// All page positions and font sizes below are in twips, 1440 to the inch.
constexpr int kTwipsPerInch = 1440;

QFont makeFont(const QString& face, int height, int weight)
{
    QFont font(face);
    // A height of 200 is therefore 10 points, and 350 is 17.5 points.
    font.setPixelSize(height);   // in twips: the painter is scaled to them
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace

CCallListView::~CCallListView()
{
    // The preview was given a pointer to this view, so it must go before the view does.
    ClosePrintPreview();
}

int CCallListView::Language() const
{
    const CDialbookApp* app = AfxGetDialbookApp();
    return app ? app->m_nLanguage : 0;
}

// Gives a cell's box in twips; row -1 is the header. The edges list needs one entry more than
// there are cells, because cell n ends at edge n + 1.
QRect CCallListView::CellRect(const PrintLayout& layout, int cell, int row) const
{
    // Each cell moves 20 twips further right than the one before, which leaves a gap between
    // neighbours while the width stays that of the two edges.
    const int shift = layout.cellShift + 20 * cell;
    const int left = layout.edges.value(cell) + shift;
    const int right = layout.edges.value(cell + 1) + shift;
    // Rows are 320 apart and 300 high, so 20 twips stay free between them: row 2 starts at 2680.
    const int top = row < 0 ? 1700 : 2040 + 320 * row;
    return QRect(left, top, right - left, 300);
}

void CCallListView::OnBeginPrinting()
{
    if (!m_fontTitle) {
        m_fontTitle = makeFont(QStringLiteral("굴림체"), 350, 700);
        m_fontTable = makeFont(QStringLiteral("바탕체"), 200, 400);
        m_fontFooter = makeFont(QStringLiteral("Time New Roman"), 200, 400);
    }
    // Counted again at each start, even when the fonts already exist, because the list may have
    // changed since.
    m_nPages = GetPageCount();
}

void CCallListView::OnEndPrinting()
{
    m_fontTitle.reset();
    m_fontTable.reset();
    m_fontFooter.reset();
}

// Draws one page, counted from 1, on whatever device the painter is open on. The caller's painter
// state is saved first and restored at the end, so the scaling does not add up from page to page.
void CCallListView::OnPrint(QPainter& painter, int page)
{
    // A caller that did not call OnBeginPrinting still gets the fonts and the page count here.
    if (!m_fontTitle)
        OnBeginPrinting();
    const PrintLayout layout = GetPrintLayout(Language());
    QPaintDevice* device = painter.device();
    painter.save();
    // Maps twips to device dots: at 600 dpi the factor is 600 / 1440, so 1440 twips cover 600
    // dots.
    painter.scale(double(device->logicalDpiX()) / kTwipsPerInch, double(device->logicalDpiY()) / kTwipsPerInch);
    // Width 0 is a cosmetic pen, one dot wide whatever the scaling.
    painter.setPen(QPen(Qt::black, 0));

    // The title and the two lines under it.
    painter.setFont(*m_fontTitle);
    painter.drawText(QRect(layout.titleLeft, 800, layout.titleRight - layout.titleLeft, 500),
                     Qt::AlignCenter | Qt::TextSingleLine, LoadString(layout.titleId));
    painter.drawLine(layout.titleLeft, 1400, layout.titleRight, 1400);
    painter.drawLine(layout.titleLeft, 1450, layout.titleRight, 1450);

    // Draws one line of text cut off at the cell's edge. The inner save and restore keep the clip
    // from reaching the next cell. Text set to the left is indented by 50 twips.
    auto cellText = [&painter](const QRect& cell, const QString& text, bool left) {
        const QRect area = left ? cell.adjusted(50, 0, -10, 0) : cell;
        painter.save();
        painter.setClipRect(area);
        painter.drawText(area, (left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter.restore();
    };

    // The header.
    painter.setFont(*m_fontTable);
    for (int cell = 0; cell < layout.labels.size(); ++cell) {
        const QRect r = CellRect(layout, cell, -1);
        painter.fillRect(r, QColor(192, 192, 192));
        painter.drawRect(r);
        const unsigned label = layout.labels[cell];
        // A label id of 0 stands for the running-number column.
        cellText(r, label ? LoadString(label) : QStringLiteral("No"), false);
    }

    // The rows of this page.
    const int first = (page - 1) * kRowsPerPage;
    // The last page stops at the item count, and a page past the end gets no rows.
    const int end = std::min(first + kRowsPerPage, GetItemCount());
    for (int i = first; i < end; ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        // The order here is the order of the cells on paper. The first text is the position in the
        // whole list, so numbering runs on across pages; the last comes from a column chosen by
        // the layout.
        const QStringList texts = {QString::number(i + 1),
                                   item->text(1),
                                   item->text(2),
                                   item->text(3),
                                   QString(item->text(4)).remove(u' '),
                                   QString(item->text(5)).remove(u' '),
                                   QString(item->text(6)).remove(u' '),
                                   item->text(layout.lastColumn)};
        for (int cell = 0; cell < texts.size(); ++cell) {
            // The row is counted from the top of this page, not of the list.
            const QRect r = CellRect(layout, cell, i - first);
            painter.drawRect(r);
            cellText(r, texts[cell], cell == 1 || cell == 2);
        }
    }

    // The footer.
    painter.setFont(*m_fontFooter);
    painter.drawText(QRect(4600, 15500, 2000, 200), Qt::AlignCenter | Qt::TextSingleLine,
                     QStringLiteral(" -%1/%2- ").arg(page).arg(m_nPages));
    painter.restore();
}

bool CCallListView::PaintPages(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    OnBeginPrinting();
    bool ok = true;
    for (int page = 1; page <= m_nPages; ++page) {
        // Opening the painter already starts the first page, so a new one is asked for only from
        // the second on.
        if (page > 1 && !printer.newPage()) {
            ok = false;
            break;
        }
        OnPrint(painter, page);
    }
    OnEndPrinting();
    // The job is aborted while the painter is still open, since ending the painter would complete
    // it.
    if (!ok)
        printer.abort();
    painter.end();
    return ok;
}

bool CCallListView::PrintDocument(QPrinter& printer)
{
    const QString title = LoadString(TitleId());
    // Set before PaintPages opens the painter, because the name is taken when the job starts.
    printer.setDocName(title);
    const bool ok = PaintPages(printer);
    dialbook::MessageBox(QStringLiteral("Printing OK!"), title);
    return ok;
}

bool CCallListView::AskPrinter(QPrinter& printer)
{
    QPrintDialog dialog(&printer, this);
    // PaintPages prints the whole list each time, so the choices of a page range or a selection
    // are taken away.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
}

void CCallListView::Print()
{
    CDialbookApp* app = AfxGetDialbookApp();
    QPrinter own;
    // The application's printer is used by reference, so what the user sets in the dialog is still
    // there next time. The local one serves only when there is no application object.
    QPrinter& printer = app ? app->GetPrinter() : own;
    if (!AskPrinter(printer))
        return;
    PrintDocument(printer);
}

void CCallListView::PrintPreview()
{
    // One preview per view: a second request brings the open window to the front.
    if (m_pPreview) {
        m_pPreview->raise();
        m_pPreview->activateWindow();
        return;
    }
    auto* preview = new CViewPrintPreview(this, m_pFrame);
    m_pPreview = preview;
    preview->setWindowTitle(LoadString(TitleId()));
    preview->showMaximized();
}

void CCallListView::OnPrintPreviewEnded(CViewPrintPreview* preview)
{
    // Compared first, so a notice from an earlier preview does not clear the pointer to a newer
    // one.
    if (m_pPreview == preview)
        m_pPreview = nullptr;
}

void CCallListView::ClosePrintPreview()
{
    if (CViewPrintPreview* preview = m_pPreview) {
        // Cleared and disconnected before the delete, so that nothing the preview signals while it
        // is destroyed reaches this view.
        m_pPreview = nullptr;
        preview->disconnect(this);
        delete preview;
    }
}
