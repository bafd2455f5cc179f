#include "dialbook/MultiColumnSortListView.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace {

QPixmap arrow(bool up)
{
    QPixmap pixmap(9, 6);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(96, 96, 96));
    const QPolygon triangle = up ? QPolygon({QPoint(0, 6), QPoint(9, 6), QPoint(4, 0)})
                                 : QPolygon({QPoint(0, 0), QPoint(9, 0), QPoint(4, 6)});
    p.drawPolygon(triangle);
    return pixmap;
}

}   // namespace

// ---------------------------------------------------------------- CSortHeaderCtrl

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_bmpAscending(arrow(true)), m_bmpDescending(arrow(false))
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setStretchLastSection(false);
}

void CSortHeaderCtrl::SetSortImage(int column, BOOL ascending)
{
    if (column < 0)
        return;
    m_images[column] = ascending != FALSE;
    viewport()->update();
}

void CSortHeaderCtrl::RemoveSortImage(int column)
{
    if (column < 0)
        return;
    m_images.remove(column);
    viewport()->update();
}

void CSortHeaderCtrl::RemoveAllSortImages()
{
    m_images.clear();
    viewport()->update();
}

int CSortHeaderCtrl::GetSortImage(int column) const
{
    const auto it = m_images.constFind(column);
    return it == m_images.constEnd() ? -1 : (*it ? 1 : 0);
}

void CSortHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The style leaves the painter clipped to nothing after a section: its state comes back
    // before the arrow is drawn, else the arrow never shows.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const auto it = m_images.constFind(logicalIndex);
    if (it == m_images.constEnd())
        return;
    const QPixmap& pixmap = *it ? m_bmpAscending : m_bmpDescending;
    const int x = rect.right() - pixmap.width() - 4;
    if (x <= rect.left())
        return;
    painter->save();
    painter->setClipRect(rect);
    painter->drawPixmap(x, rect.top() + (rect.height() - pixmap.height()) / 2, pixmap);
    painter->restore();
}

void CSortHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    // logicalIndexAt gives -1 beside the sections, so a press there, like one with another button,
    // leaves no section to click.
    m_nPressed = event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
    QHeaderView::mousePressEvent(event);
}

void CSortHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = m_nPressed;
    m_nPressed = -1;
    const bool click = event->button() == Qt::LeftButton && pressed >= 0 &&
        logicalIndexAt(event->position().toPoint()) == pressed;
    // A drag of the section to another place is no click.
    const int visualBefore = pressed >= 0 ? visualIndex(pressed) : -1;
    QHeaderView::mouseReleaseEvent(event);
    if (click && visualIndex(pressed) == visualBefore)
        emit itemClicked(pressed, event->modifiers());
}

// ---------------------------------------------------------------- CMultiColumnSortListView

CMultiColumnSortListView::CMultiColumnSortListView(QWidget* parent) : QTreeView(parent)
{
    m_aiSortKeys.fill(-1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setFrameShape(QFrame::StyledPanel);
    m_pHeader = new CSortHeaderCtrl(this);
    setHeader(m_pHeader);
    connect(m_pHeader, &CSortHeaderCtrl::itemClicked, this, &CMultiColumnSortListView::OnHeaderItemClick);
}

void CMultiColumnSortListView::OnHeaderItemClick(int column, Qt::KeyboardModifiers modifiers)
{
    SortColumn(column, (modifiers & Qt::ControlModifier) ? TRUE : FALSE);
}

int CMultiColumnSortListView::FindSortKey(int column) const
{
    for (int i = 0; i < kMaxSortColumns; ++i) {
        if (m_aiSortKeys[i] == column)
            return i;
    }
    return -1;
}

std::vector<int> CMultiColumnSortListView::GetSortKeys() const
{
    std::vector<int> keys;
    for (int key : m_aiSortKeys) {
        if (key != -1)
            keys.push_back(key);
    }
    return keys;
}

bool CMultiColumnSortListView::GetNextSortAscending(int column) const
{
    // The range test comes first, because a shift of a 64-bit value by 64 or more is undefined.
    return column >= 0 && column < kMaxSortColumns && ((m_lSortDirections >> column) & 1u);
}

void CMultiColumnSortListView::ResetSortKeys()
{
    m_aiSortKeys.fill(-1);
    m_pHeader->RemoveAllSortImages();
}

void CMultiColumnSortListView::SortColumn(int column, BOOL several)
{
    // Each column has one direction bit; a column beyond them cannot be a key.
    const int columns = model() ? model()->columnCount() : 0;
    if (column < 0 || column >= kMaxSortColumns || column >= columns)
        return;
    m_bSorting = true;
    const quint64 bit = quint64(1) << column;
    std::vector<std::pair<int, bool>> passes;
    if (!several) {
        m_pHeader->RemoveAllSortImages();
        m_aiSortKeys.fill(-1);
        m_aiSortKeys[0] = column;
        const bool ascending = (m_lSortDirections & bit) != 0;
        passes.emplace_back(column, ascending);
        m_pHeader->SetSortImage(column, ascending);
        m_lSortDirections ^= bit;
    } else {
        // The keys close up behind a moved key; the column goes to the end.
        std::vector<int> keys = GetSortKeys();
        keys.erase(std::remove(keys.begin(), keys.end(), column), keys.end());
        keys.push_back(column);
        m_aiSortKeys.fill(-1);
        std::copy(keys.begin(), keys.end(), m_aiSortKeys.begin());
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
            const quint64 keyBit = quint64(1) << *it;
            const bool next = (m_lSortDirections & keyBit) != 0;
            if (*it == column) {
                passes.emplace_back(column, next);
                m_pHeader->SetSortImage(column, next);
                m_lSortDirections ^= keyBit;
            } else {
                // The direction the key was last sorted in.
                passes.emplace_back(*it, !next);
            }
        }
    }
    SortPasses(passes);
    m_bSorting = false;
}
