#pragma once
// The base of the three list views of the information-search frame: a report list with full-row
// selection over a list model, the frame's context menu, work deferred by posting a message to
// itself, the search of the bar's criterion read on a thread of its own and listed a block at a
// time, the walk over the selected rows, and the operations the frame routes to the view of its
// current category. UI thread only (a search's rows are made on its reader's thread).
#include "search/SearchCriteria.h"
#include "search/SearchListModel.h"
#include "platform/WinTypes.h"

#include <QEvent>
#include <QIcon>
#include <QSqlQuery>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CSearchCondBar;
class QComboBox;
namespace vl::db {
class BulkReader;
class RecordSet;
}

// A message a view posts to itself (wParam as the message's).
class CViewMessageEvent : public QEvent {
public:
    static const QEvent::Type kType;
    CViewMessageEvent(UINT message, WPARAM wParam) : QEvent(kType), m_message(message), m_wParam(wParam) {}
    UINT m_message;
    WPARAM m_wParam;
};

// The operations on a list's chosen row that the program installs in place of the view's own
// (its dial window is the main window's), or a test to look at them; an empty one is the view's.
template <class View>
struct RowHooks {
    std::function<bool(View&, const QString& id, int openMode)> details;
    std::function<void(View&)> mail, mailClient, dial;
    static RowHooks& installed()
    {
        static RowHooks hooks;
        return hooks;
    }
};

class CSearchView : public QTreeView {
    Q_OBJECT
public:
    explicit CSearchView(QWidget* parent = nullptr);
    ~CSearchView() override;

    // Runs once, when the frame shows the view the first time; takes the frame's search bar.
    virtual void OnInitialUpdate();

    // Empties the list and lists the rows of the criterion chosen in the bar; search_ids::kNotFound when
    // none is listed.
    BOOL Search();
    // Lists the rows of a criterion of the bar; false when none is listed.
    virtual BOOL BuildAndRun(int criterion) = 0;

    virtual void SaveSelected(BOOL /*confirm*/) {}
    virtual void DeleteSelected() {}
    virtual void ShowDetails() {}
    virtual void PlaySelected() {}
    virtual void MailSelected() {}
    virtual void MailClientSelected() {}
    virtual void DialSelected() {}
    // Whether the row last chosen is a voice message (the voice-mail view's own state).
    virtual BOOL SelectedIsVoice() const { return TRUE; }

    void PostMessage(UINT message, WPARAM wParam);
    bool HasSelection() const { return selectionModel()->hasSelection(); }
    // The list's selection mark: the row of the current item, -1 without one.
    int GetSelectionMark() const;
    QString ItemText(int row, int column, int maxLength = -1) const;
    void SetItemText(int row, int column, const QString& text) { m_model.SetText(row, column, text); }
    int RowCount() const { return m_model.RowCount(); }
    // The selected rows, top to bottom.
    std::vector<int> SelectedRows() const;
    search::CSearchListModel& Model() { return m_model; }
    // Shows IDS_NO_ITEM_SELECTED with the operation's caption when no row is selected; true when one is.
    bool TestSelection(unsigned captionId) const;
    // A mail server is set (else IDS_NO_MAIL_SERVER) and a row is selected.
    bool TestMailSelection() const;
    // "[ <name> ]" and the question `questionId`, with OK and Cancel; true on OK.
    static bool ConfirmDelete(const QString& name, unsigned questionId);
    // What became of one selected row: deleted (it leaves the list), kept, or the walk ends.
    enum class RowDeleted { Yes,
                            No,
                            StopWalk };
    // Walks the selected rows from the last to the first; the rows deleted leave the list once the
    // walk is over. False when a row ended the walk.
    bool DeleteSelectedRows(const std::function<RowDeleted(int row)>& deleteRow);

    // Plays theApp.m_strPlayFile in the player dialog with this view as parent, switching the
    // telephone to PC sound ('I') around it when it is not so already.
    void PlayWithTelephoneLetters();
    // The modal player (tests replace it).
    using PlayerRunner = std::function<void(QWidget* parent)>;
    static void SetPlayerRunner(PlayerRunner runner);
    // Runs a modal dialog of an operation (send mail, message details) through `doModal`; tests
    // replace the runner to look at the dialog instead.
    using ModalRunner = std::function<int(QWidget& dialog)>;
    static void SetModalRunner(ModalRunner runner);
    static int RunModal(QWidget& dialog, const std::function<int()>& doModal);

    // The row images of the lists, by index: plain, compressed, sent, sent and confirmed,
    // partial, reply.
    static QIcon RowIcon(int index);
    static constexpr int kImageRole = search::CSearchListModel::kImageRole;
    // The texts of the lists: a date stored as YYYYMMDD and a time stored as HHMMSS in the words
    // of the language, a length of seconds as hours (unbounded), minutes and seconds.
    static QString DateText(const QString& yyyymmdd);
    static QString TimeText(const QString& hhmmss);
    static QString LengthText(qint64 seconds);

    // True while the rows of the last search are still being listed.
    bool IsFilling() const { return m_fill != nullptr; }
    // Lists the next block of rows the search's reader has made (the event loop calls it as they come).
    void FillBlock();
    // A search waits this long for its first rows before the rest is left to come; a block is
    // what the reader reads in kFillBlockMs, and the first a screen's rows.
    static constexpr int kFirstRowsWaitMs = 50, kFillBlockMs = 30, kFirstBlockRows = 100, kColumnBytes = 8192;
    static inline int s_nFillBlockRows = 0;   // at most this many rows a block (0: as time allows)
    static inline int s_nFirstRowsWaitMs = kFirstRowsWaitMs;

    CSearchCondBar* m_pSearchBar = nullptr;
    int m_nSelMark = -1;   // the list's selection mark when a row was last chosen
    QString m_strMessage;

protected:
    // The bar's criterion combo of this view's category.
    virtual QComboBox* CriterionCombo() const = 0;
    // Before each search: the fill stopped and the list, and whatever the view shows of it
    // elsewhere, emptied.
    virtual void ClearResults();
    // The row-chosen message (a click, a right click or a key) has arrived.
    virtual void OnRowChosen() { m_nSelMark = GetSelectionMark(); }
    // The message a view posts to itself when a row is chosen.
    void SetRowChosenMessage(UINT message, WPARAM wParam);

    // A row of a search's read: its columns in the statement's order, as the driver's texts.
    class ReadRow {
    public:
        ReadRow(const vl::db::BulkReader& reader, int row) : m_reader(reader), m_nRow(row) {}
        QString Text(int column) const;
        qint64 Number(int column) const;   // 0 for none or a text that is no number
        // Some value is longer than the read holds.
        bool Truncated() const;

    private:
        const vl::db::BulkReader& m_reader;
        int m_nRow;
    };
    // What the rows of a block add up to (the recordings' totals).
    struct BlockTotals {
        qint64 seconds = 0, bytes = 0;
    };
    // How a search's rows reach the list: `sql` (a whole SELECT with its order) and `params` are
    // read on the reader's thread, where `row` makes the list row of each row read (false: the
    // row is left out; it must not touch the view); on the UI thread `blockDone` runs after each
    // block, `finished` once the last row is listed (not when the fill is stopped).
    struct FillSteps {
        QString what;   // for the log
        QString sql;
        QVariantList params;
        // Rows read straight from the driver, `columns` texts of at most kColumnBytes each (a
        // longer value comes cut short): for a list whose longest use of a value fits.
        int columns = 0;
        std::function<bool(const ReadRow&, search::ListRow& row, BlockTotals& totals)> row;
        // Rows read through Qt's query, whole whatever their length: all of them without `row`,
        // else a row with a value cut short, read again by its key (column `keyColumn` of the
        // read) with `rowByKeySql`.
        std::function<bool(const QSqlQuery&, search::ListRow& row, BlockTotals& totals)> queryRow;
        QString rowByKeySql;
        int keyColumn = 0;
        std::function<void(const BlockTotals&)> blockDone;
        std::function<void()> finished;
    };
    // Reads the search's rows on a thread and a connection of its own and lists them a block at
    // a time as they come, under the busy cursor; waits kFirstRowsWaitMs for the first block.
    // False when the statement could not be run or no row came by then (logged, or nothing
    // found). A read that finds nothing later shows search_ids::kNotFound itself.
    BOOL ListRows(FillSteps steps);
    // The rows of `set` on `condition` in the set's order, listed likewise (`set` only makes the
    // statement and loads rows on the reader's thread: the reader owns it from here).
    BOOL ListRows(std::shared_ptr<vl::db::RecordSet> set, const search::SearchCondition& condition, FillSteps steps);
    // Stops the read (its thread ends on its own; nothing more of it is listed).
    void StopFill();

    // Any other message the view posted to itself.
    virtual void OnViewMessage(UINT message, WPARAM wParam) = 0;
    bool event(QEvent* e) override;
    // Delete deletes the selected rows; any other key moves as usual and posts the row-chosen message.
    void keyPressEvent(QKeyEvent* event) override;
    void AddColumns(const QList<std::tuple<QString, int, Qt::Alignment>>& columns);
    // The frame's context menu at a point of the list, when a row is selected.
    void ShowContextMenu(const QPoint& pos);

private:
    void PostRowChosen();
    UINT m_nRowChosenMessage = 0;
    WPARAM m_nRowChosenParam = 0;
    bool m_bRowChosenSet = false;

    class Reader;
    struct Fill;
    // Takes the reader's next block (waiting up to `waitMs` for it); false once the fill is over.
    bool TakeBlock(int waitMs);
    void EndFill();

    search::CSearchListModel m_model;
    std::unique_ptr<Fill> m_fill;
    // Reads stopped but not yet over (a driver may be reading a whole result before it looks
    // at the stop): nothing waits for them but the end of the program.
    static std::vector<std::unique_ptr<Reader>>& StoppedReads();
};
