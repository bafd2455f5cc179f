#pragma once
// An address list filled from a read made apart from the window: a few rows are read in place and
// listed at once; an office's rows are read on a thread of their own and listed a block at a
// time as they come, under the wait cursor, so the window keeps answering. UI thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
namespace vl::db {
class BackgroundRead;
}

// A row as read: its column texts and its image (AddrBookIcon).
struct AddrListRow {
    QStringList texts;
    int image = 0;
};

class CListFill {
public:
    using Read = std::function<std::vector<AddrListRow>()>;

    // Starts the read; the rows, in the order read, go to the end of `list`. `blockDone` runs
    // after each block.
    CListFill(QTreeWidget* list, Read read, bool inPlace, std::function<void()> blockDone = {});
    // A read still running is dropped (waited for).
    ~CListFill();
    CListFill(const CListFill&) = delete;
    CListFill& operator=(const CListFill&) = delete;

    bool IsDone() const { return m_bDone; }
    // Lists every row now, waiting for the read when needed.
    void Finish();
    // Runs `f` once every row is listed (now, when they are).
    void Then(std::function<void()> f);

    // How the rows of a read apart are listed: blocks of at most kBlockMs, less as the list's own
    // layout of its rows takes more of a turn of kTurnMs (or s_nBlockRows rows, when set).
    static inline int s_nBlockRows = 0;
    static constexpr int kBlockMs = 30, kBlockMinMs = 10, kTurnMs = 70;

private:
    void ListBlock();
    void End();

    QTreeWidget* m_pList;
    std::function<void()> m_blockDone;
    std::unique_ptr<vl::db::BackgroundRead> m_read;
    std::vector<AddrListRow> m_rows;
    size_t m_nNext = 0;
    bool m_bListing = false, m_bWhole = false, m_bDone = false, m_bCursor = false;
    std::vector<std::function<void()>> m_then;
    QElapsedTimer m_sinceBlock;   // since the last block was given to the list
    QObject m_timers;             // the context of the next block's timer: it goes with the fill
};
