#pragma once
// The base of the three list views of the information-search frame: a report list with full-row
// selection, the frame's context menu, work deferred by posting a message to itself, and the
// operations the frame routes to the view of its current category. UI thread only.
#include "platform/WinTypes.h"

#include <QEvent>
#include <QSqlQuery>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace search {
class CMainFrame;
}

// A message a view posts to itself (wParam as the message's).
class CViewMessageEvent : public QEvent {
public:
    static const QEvent::Type kType;
    CViewMessageEvent(UINT message, WPARAM wParam) : QEvent(kType), m_message(message), m_wParam(wParam) {}
    UINT m_message;
    WPARAM m_wParam;
};

class CSearchView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CSearchView(QWidget* parent = nullptr);

    // Runs once, when the frame shows the view the first time.
    virtual void OnInitialUpdate() {}

    virtual BOOL Search() = 0;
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
    bool HasSelection() const { return !selectedItems().isEmpty(); }
    // The list's selection mark: the row of the current item, -1 without one.
    int GetSelectionMark() const;
    QString ItemText(int row, int column, int maxLength = -1) const;
    // Shows string 61260 with the operation's caption when no row is selected; true when one is.
    bool TestSelection(unsigned captionId) const;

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

    // True while the rows of the last search are still being listed.
    bool IsFilling() const { return m_fill != nullptr; }
    // Lists the next block of the search's rows (the event loop calls it until all are listed).
    void FillBlock();
    static constexpr int kFillBlockMs = 40;
    static inline int s_nFillBlockRows = 0;   // at most this many rows a block (0: as time allows)

protected:
    // How a search's rows reach the list: `row` makes the list row of the query's current row
    // (none: the row is left out) for the list to take with its block, `blockDone` runs
    // after each block, `finished` once the last row is listed (not when the fill is stopped).
    struct FillSteps {
        QString what;   // for the log
        std::function<QTreeWidgetItem*(const QSqlQuery&)> row;
        std::function<void()> blockDone, finished;
    };
    // Lists the rows of an open forward-only query a block at a time, each block within a share
    // of time the window never notices; the rest follows through the event loop, under the busy
    // cursor. The first block is listed before it returns. The query's connection must outlive
    // the fill: a view stops it (StopFill) before its record sets go.
    void StartFill(QSqlQuery query, FillSteps steps);
    void StopFill();

    virtual void OnViewMessage(UINT message, WPARAM wParam) = 0;
    bool event(QEvent* e) override;
    void AddColumns(const QList<std::tuple<QString, int, Qt::Alignment>>& columns);
    // The frame's context menu at a point of the list, when a row is selected.
    void ShowContextMenu(const QPoint& pos);

private:
    struct Fill {
        QSqlQuery query;
        FillSteps steps;
        bool waitCursor = false;
    };
    std::unique_ptr<Fill> m_fill;
};
