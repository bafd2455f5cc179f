#pragma once
#include "dialbook/MultiColumnSortListView.h"

#include <QList>
#include <QString>

class CDialbookDoc;
class CMainFrame;
class QTreeWidgetItem;
namespace vl::db { class Database; }

// A list of calls as the frame shows it: filled from its record set for the period of the search
// bar, with its number of rows and total talk time for the totals bar. The frame forwards the list
// commands to the list that is shown. The incoming and outgoing lists differ in their columns,
// their record set, how a row is deleted and how it is exported.
class CCallListView : public CMultiColumnSortListView {
    Q_OBJECT
public:
    CCallListView(CDialbookDoc* document, CMainFrame* frame, QWidget* parent = nullptr);

    CDialbookDoc* GetDocument() const { return m_pDocument; }
    CMainFrame* GetFrame() const { return m_pFrame; }
    int GetItemCount() const { return topLevelItemCount(); }

    // Title, columns, first fill.
    virtual void OnInitialUpdate();
    // Lists the calls of the search bar's period, newest first; FALSE when they cannot be read.
    virtual BOOL Refresh() = 0;
    virtual void ShowTotals();
    virtual void OnDelete();
    virtual void Export(const QString& path);
    virtual void DialSelectedCall();
    virtual void AddCaller();
    virtual void Print() {}
    virtual void PrintPreview() {}

    // The first selected row from the top ("the selection mark"); null when none.
    QTreeWidgetItem* GetSelectionMark() const;
    // Text of a cell; empty past the last row or column.
    QString GetItemText(int row, int column) const;

    // The list's title: 61296 or 61288.
    virtual unsigned TitleId() const = 0;
    // The column holding the customer id (7 or 8).
    virtual int CustomerIdColumn() const = 0;

    long m_nRows = 0;             // rows listed
    long m_lTotalDuration = 0;    // seconds

    // Totals bar texts: "1,234" and "%5d:%02d:%02d".
    static QString FormatCount(long count);
    static QString FormatTotal(long seconds);
    // A row's duration as the list shows it (string 61283), and read back from that text.
    static QString FormatDuration(long seconds);
    static long ParseDuration(const QString& text);
    // A date or time in a format of "%Y %m %d %H %M %S" elements (strings 61286, 61287).
    static QString FormatDateTime(const QDateTime& value, const QString& format);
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
    // The statement that deletes one row's call, run on `db`.
    virtual bool DeleteRow(vl::db::Database& db, QTreeWidgetItem* item) = 0;
    // The export's first line and the list column that ends each exported line.
    virtual QString ExportHeader() const = 0;
    virtual int ExportLastColumn() const = 0;

    void InsertColumns();
    // Removes every row; rows and total 0.
    void ResetRows();
    // Appends a row with its texts (aligned as their columns) and adds its duration.
    QTreeWidgetItem* AppendRow(const QStringList& texts, long duration);
    // The period of the search bar.
    QDateTime PeriodFrom() const;
    QDateTime PeriodTo() const;

    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CDialbookDoc* m_pDocument;
    CMainFrame* m_pFrame;
};
