#pragma once
#include "dialbook/CallListModel.h"
#include "dialbook/MultiColumnSortListView.h"
#include "dialbook/ViewPrintPreview.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <optional>

class CDialbookDoc;
namespace dialbook {
class CMainFrame;
}
class CViewPrintPreview;
class QPainter;
class QPrinter;
namespace vl::db {
class Database;
}

// A list of calls as the frame shows it: the calls of the search bar's period through a model over
// their query, with their number and total talk time for the totals bar. The frame forwards the
// list commands to the list that is shown. The incoming and outgoing lists differ in their
// columns, their table, how a row is deleted and how it is exported.
class CCallListView : public CMultiColumnSortListView {
    Q_OBJECT
public:
    CCallListView(CDialbookDoc* document, dialbook::CMainFrame* frame, QWidget* parent = nullptr);
    ~CCallListView() override;

    CDialbookDoc* GetDocument() const { return m_pDocument; }
    dialbook::CMainFrame* GetFrame() const { return m_pFrame; }
    int GetItemCount() const { return m_model.rowCount(); }
    dialbook::CCallListModel& GetModel() { return m_model; }
    // Runs the events until every listed call is known, with the wait cursor; false when the
    // database failed.
    bool WaitUntilLoaded();

    // Title, columns, and the first fill unless `fill` is false (the list fills when shown).
    virtual void OnInitialUpdate(bool fill = true);
    // Lists the calls of the search bar's period, newest first. The first rows and the totals come
    // at once, the rest while the user looks; FALSE when the list has no frame.
    virtual BOOL Refresh();
    virtual void ShowTotals();
    virtual void OnDelete();
    virtual void Export(const QString& path);
    virtual void DialSelectedCall();
    virtual void AddCaller();
    // Prints on the printer chosen in a print dialog.
    virtual void Print();
    // Opens the print preview, or brings the open one forward.
    virtual void PrintPreview();

    // Printing: 40 rows a page with a title, a boxed table and a footer, in twips (1/1440 inch)
    // from the top-left corner of the printable area, y growing upwards as the list's layout is
    // given (negative downwards).
    static constexpr int kRowsPerPage = 40;
    struct PrintLayout {
        unsigned titleId;
        int titleLeft, titleRight;   // the title's rectangle and the lines under it
        QList<int> edges;            // 9 table edges for 8 cells
        int cellShift;               // cell i is shifted by cellShift + 20 x i
        QList<unsigned> labels;      // header labels; 0 is "No"
        int lastColumn;              // the list column in the last cell
    };
    virtual PrintLayout GetPrintLayout(int language) const = 0;
    // Cell i (0 to 7) of the header (row -1) or of row r of a page, in twips as drawn: x to the
    // right, y downwards (the negated y of the layout).
    QRect CellRect(const PrintLayout& layout, int cell, int row) const;

    // Prints every page on `printer` as a document named by the list's title, then says
    // "Printing OK!" (also after a failure); false when the printer failed.
    bool PrintDocument(QPrinter& printer);
    // The printing steps: fonts and page count; one page (1-based); fonts deleted.
    void OnBeginPrinting();
    void OnPrint(QPainter& painter, int page);
    void OnEndPrinting();
    // Draws every page on the printer (for the preview and for printing); false on a failed page.
    bool PaintPages(QPrinter& printer);
    int GetPageCount() const { return (GetItemCount() + kRowsPerPage - 1) / kRowsPerPage; }

    CViewPrintPreview* GetPrintPreview() const { return m_pPreview; }
    bool IsPreviewOpen() const { return !m_pPreview.isNull(); }
    void ClosePrintPreview();
    // The preview has ended: the list may open another.
    void OnPrintPreviewEnded(CViewPrintPreview* preview);

    // The first selected row from the top ("the selection mark"); -1 when none.
    int GetSelectionMark() const;
    // Every selected row, from the top.
    std::vector<int> GetSelectedRows() const;
    void SelectRows(const std::vector<int>& rows);
    // Text of a cell; empty past the last row or column.
    QString GetItemText(int row, int column) const;
    // The row's key (item data): CallerLogID or DialbookgingID.
    qint64 GetItemData(int row) const { return m_model.KeyAt(row); }

    // The list's title: IDS_INCOMING_TITLE or IDS_OUTGOING_TITLE.
    virtual unsigned TitleId() const = 0;
    // The column holding the customer id (7 or 8).
    virtual int CustomerIdColumn() const = 0;

    long m_nRows = 0;            // rows listed
    long m_lTotalDuration = 0;   // seconds

    // Totals bar texts: "1,234" and "%5d:%02d:%02d".
    static QString FormatCount(long count);
    static QString FormatTotal(long seconds);
    // A row's duration as the list shows it (IDS_DURATION_FORMAT), and read back from that text.
    static QString FormatDuration(long seconds);
    static long ParseDuration(const QString& text);
    // One field of an exported line: quoted when it holds a comma, quote or line break, and kept
    // from being read as a formula by a spreadsheet.
    static QString CsvField(const QString& text);

protected:
    struct Column {
        unsigned headerId;   // 0: empty header
        QString suffix;      // after the header's text
        int width;
        Qt::Alignment alignment;
    };
    virtual QList<Column> Columns() const = 0;
    virtual bool Incoming() const = 0;
    // The export's first line.
    virtual QString ExportHeader() const = 0;

    void InsertColumns();
    void SortPasses(const std::vector<std::pair<int, bool>>& passes) override;
    // The query of the search bar's period with the list's texts.
    dialbook::CallQuery MakeQuery() const;
    // The period of the search bar.
    QDateTime PeriodFrom() const;
    QDateTime PeriodTo() const;

    // The print dialog: all pages, no page numbers, no selection; without a printer it offers
    // printing to a PDF file.
    virtual bool AskPrinter(QPrinter& printer);
    // Whether the system knows a printer.
    virtual bool HasPrinter() const;

    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int Language() const;
    void OnTotalsChanged();
    void OnLoaded();

    dialbook::CCallListModel m_model;
    // Keys of the rows selected when a sort began, selected again in the new order.
    QList<qint64> m_sortSelection;
    qint64 m_sortCurrent = 0;

    CDialbookDoc* m_pDocument;
    dialbook::CMainFrame* m_pFrame;
    std::optional<QFont> m_fontTitle, m_fontTable, m_fontFooter;
    int m_nPages = 0;
    QPointer<CViewPrintPreview> m_pPreview;
};
