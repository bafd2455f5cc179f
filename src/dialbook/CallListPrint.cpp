// Printing and print preview of the call lists.
#include "dialbook/CallListView.h"

#include "dialbook/DialbookApp.h"
#include "dialbook/DialbookIds.h"
#include "dialbook/DialbookMessage.h"
#include "dialbook/MainFrame.h"
#include "dialbook/ViewPrintPreview.h"
#include "platform/strings/StringTable.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

using dialbook::IDS_NO_PRINTER;
using vl::strings::LoadString;

namespace {

// All page positions and font sizes below are in twips, 1440 to the inch.
constexpr int kTwipsPerInch = 1440;

// The faces of the print layout are Windows fonts. Each is taken for installed faces that look
// like it: a Latin face for letters and digits, and a Noto CJK face for Korean (the Noto faces
// alone lose the digits after letters when Qt writes them into a PDF file's text).
const struct {
    const char* face;
    const char* latin;
    const char* korean;
} kFaces[] = {
    {"굴림체", "Liberation Mono", "Noto Sans Mono CJK KR"},
    {"GulimChe", "Liberation Mono", "Noto Sans Mono CJK KR"},
    {"굴림", "Liberation Sans", "Noto Sans CJK KR"},
    {"Gulim", "Liberation Sans", "Noto Sans CJK KR"},
    {"바탕체", "Liberation Serif", "Noto Serif CJK KR"},
    {"BatangChe", "Liberation Serif", "Noto Serif CJK KR"},
    {"바탕", "Liberation Serif", "Noto Serif CJK KR"},
    {"Batang", "Liberation Serif", "Noto Serif CJK KR"},
    {"Time New Roman", "Liberation Serif", "Noto Serif CJK KR"},
    {"Times New Roman", "Liberation Serif", "Noto Serif CJK KR"},
};

// The installed faces standing in for `face`, the face itself when it is installed or unknown.
QStringList installedFaces(const QString& face)
{
    static bool substituted = false;
    if (!substituted) {
        substituted = true;
        for (const auto& f : kFaces)
            QFont::insertSubstitutions(QString::fromUtf8(f.face), {QString::fromUtf8(f.latin), QString::fromUtf8(f.korean)});
    }
    if (QFontDatabase::hasFamily(face))
        return {face};
    QStringList faces;
    for (const QString& other : QFont::substitutes(face)) {
        if (QFontDatabase::hasFamily(other))
            faces << other;
    }
    return faces.isEmpty() ? QStringList{face} : faces;
}

QFont makeFont(const QString& face, int height, int weight)
{
    QFont font;
    font.setFamilies(installedFaces(face));
    font.setPixelSize(height);   // in twips: the painter is scaled to them
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    return font;
}

// The ascent and descent of a font of several faces: the most any of its faces reaches, so that
// a text of any script fits where it is centred.
std::pair<int, int> verticalExtent(const QFont& font, QPaintDevice* device)
{
    int ascent = 0, descent = 0;
    for (const QString& family : font.families()) {
        QFont single(font);
        single.setFamilies({family});
        const QFontMetrics m(single, device);
        ascent = std::max(ascent, m.ascent());
        descent = std::max(descent, m.descent());
    }
    return {ascent, descent};
}

}   // namespace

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

void CCallListView::OnPrint(QPainter& painter, int page)
{
    if (!m_fontTitle)
        OnBeginPrinting();
    const PrintLayout layout = GetPrintLayout(Language());
    QPaintDevice* device = painter.device();
    painter.save();
    painter.scale(double(device->logicalDpiX()) / kTwipsPerInch, double(device->logicalDpiY()) / kTwipsPerInch);
    painter.setPen(QPen(Qt::black, 0));

    // The title and the two lines under it.
    painter.setFont(*m_fontTitle);
    painter.drawText(QRect(layout.titleLeft, 800, layout.titleRight - layout.titleLeft, 500),
                     Qt::AlignCenter | Qt::TextSingleLine, LoadString(layout.titleId));
    painter.drawLine(layout.titleLeft, 1400, layout.titleRight, 1400);
    painter.drawLine(layout.titleLeft, 1450, layout.titleRight, 1450);

    // Centred on the cell by the metrics of the font the text is drawn in: its ascent above the
    // baseline and its descent below share the cell's height.
    auto cellText = [&painter](const QRect& cell, const QString& text, bool left) {
        const QRect area = left ? cell.adjusted(50, 0, -10, 0) : cell;
        const auto [ascent, descent] = verticalExtent(painter.font(), painter.device());
        const int baseline = area.top() + (area.height() - ascent - descent) / 2 + ascent;
        const int width = QFontMetrics(painter.font(), painter.device()).horizontalAdvance(text);
        const int x = left ? area.left() : area.left() + (area.width() - width) / 2;
        painter.save();
        painter.setClipRect(area);
        painter.drawText(QPoint(x, baseline), text);
        painter.restore();
    };

    // The header.
    painter.setFont(*m_fontTable);
    for (int cell = 0; cell < layout.labels.size(); ++cell) {
        const QRect r = CellRect(layout, cell, -1);
        painter.fillRect(r, QColor(192, 192, 192));
        painter.drawRect(r);
        const unsigned label = layout.labels[cell];
        cellText(r, label ? LoadString(label) : QStringLiteral("No"), false);
    }

    // The rows of this page.
    const int first = (page - 1) * kRowsPerPage;
    const QList<dialbook::CallRow> rows = GetModel().Rows(first, kRowsPerPage);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList& row = rows[i].texts;
        const QStringList texts = {QString::number(first + i + 1),
                                   row.value(1),
                                   row.value(2),
                                   row.value(3),
                                   QString(row.value(4)).remove(u' '),
                                   QString(row.value(5)).remove(u' '),
                                   QString(row.value(6)).remove(u' '),
                                   row.value(layout.lastColumn)};
        for (int cell = 0; cell < texts.size(); ++cell) {
            const QRect r = CellRect(layout, cell, i);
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
    printer.setDocName(title);
    if (!WaitUntilLoaded()) {
        dialbook::MessageBox(GetModel().LastError(), title);
        return false;
    }
    const bool ok = PaintPages(printer);
    dialbook::MessageBox(QStringLiteral("Printing OK!"), title);
    return ok;
}

bool CCallListView::HasPrinter() const
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool CCallListView::AskPrinter(QPrinter& printer)
{
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
}

void CCallListView::Print()
{
    CDialbookApp* app = AfxGetDialbookApp();
    QPrinter own;
    QPrinter& printer = app ? app->GetPrinter() : own;
    if (!HasPrinter()) {
        // The print dialog then offers a PDF file, the printer every desktop has.
        dialbook::MessageBox(LoadString(IDS_NO_PRINTER), LoadString(TitleId()));
        printer.setOutputFormat(QPrinter::PdfFormat);
        if (printer.outputFileName().isEmpty()) {
            QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (folder.isEmpty() || !QDir(folder).exists())
                folder = QDir::homePath();
            printer.setOutputFileName(QDir(folder).filePath(LoadString(TitleId()) + QStringLiteral(".pdf")));
        }
    }
    if (!AskPrinter(printer))
        return;
    PrintDocument(printer);
}

void CCallListView::PrintPreview()
{
    if (!m_pPreview && !WaitUntilLoaded())
        return;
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
