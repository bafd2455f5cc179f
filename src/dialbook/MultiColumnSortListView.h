#pragma once
#include "platform/WinTypes.h"

#include <QHeaderView>
#include <QMap>
#include <QPixmap>
#include <QTreeView>
#include <QVariant>
#include <array>
#include <vector>

// The header of a sortable list: an arrow on each sorted column, up for ascending, down for
// descending. Left clicks on a section are reported with the keyboard modifiers of that click.
class CSortHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CSortHeaderCtrl(QWidget* parent = nullptr);

    void SetSortImage(int column, BOOL ascending);
    void RemoveSortImage(int column);
    void RemoveAllSortImages();
    // The arrow a column shows: 1 ascending, 0 descending, -1 none.
    int GetSortImage(int column) const;

signals:
    void itemClicked(int column, Qt::KeyboardModifiers modifiers);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_bmpAscending, m_bmpDescending;
    QMap<int, bool> m_images;   // column -> ascending
    int m_nPressed = -1;        // section under a left press, -1 when none
};

// A report list whose rows the user sorts by clicking a column header; Ctrl+click adds the column
// as a further key. The rows are sorted by the list's model (SortPasses), so that a sort of a list
// longer than the screen does not need its rows at hand.
class CMultiColumnSortListView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kMaxSortColumns = 64;

    explicit CMultiColumnSortListView(QWidget* parent = nullptr);

    // Sorts by `column`; with `several` the column is added to (or moved to the end of) the keys,
    // else it becomes the only key.
    void SortColumn(int column, BOOL several);

    CSortHeaderCtrl* GetHeaderCtrl() const { return m_pHeader; }
    // The keys in order, without the empty places.
    std::vector<int> GetSortKeys() const;
    // The direction of the next sort by that column: true ascending.
    bool GetNextSortAscending(int column) const;
    bool IsSorting() const { return m_bSorting; }
    // Forgets the keys and their arrows (the rows are in their first order again); the
    // directions of the next sorts stay.
    void ResetSortKeys();

protected:
    virtual void OnHeaderItemClick(int column, Qt::KeyboardModifiers modifiers);
    // One stable sort pass after another, in this order: column and ascending. Equal rows keep
    // the order they had, so the last pass gives the most significant key.
    virtual void SortPasses(const std::vector<std::pair<int, bool>>& passes) = 0;

private:
    int FindSortKey(int column) const;

    CSortHeaderCtrl* m_pHeader = nullptr;
    std::array<int, kMaxSortColumns> m_aiSortKeys;   // -1: empty place
    quint64 m_lSortDirections = 0;                   // bit set: the next sort is ascending
    bool m_bSorting = false;
};
