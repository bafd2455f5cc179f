/*
 * Holds the address book's rows of texts and an icon in a table model and shows them in a tree
 * view used as a flat list. Row changes are announced through the model's begin and end calls, so
 * the view's selection follows them. The view speaks in plain row numbers and turns clicks and the
 * Delete key into signals, leaving the action to whoever receives them.
 */
#include "addrbook/AddrListModel.h"

#include "addrbook/RecipientsDlg.h"

#include <QKeyEvent>

CAddrListModel::CAddrListModel(QObject* parent) : CRowsModel(parent)
{
    for (int i = 0; i < 3; ++i)
        m_icons[i] = AddrBookIcon(i);
}

void CAddrListModel::SetHeaders(const QStringList& headers)
{
    beginResetModel();
    m_headers = headers;
    endResetModel();
}

// Rows have no children, so a valid parent has no columns.
int CAddrListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_headers.size()); }

QVariant CAddrListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const AddrListRow& r = m_rows[size_t(index.row())];
    // A row may hold fewer texts than there are headers; value() then gives an empty string.
    if (role == Qt::DisplayRole)
        return r.texts.value(index.column());
    // Image numbers outside 0 to 2 fall back to icon 2, so -1 and 7 both show that one.
    if (role == Qt::DecorationRole && index.column() == 0)
        return m_icons[r.image < 0 || r.image > 2 ? 2 : r.image];
    return {};
}

QVariant CAddrListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return {};
}

void CAddrListModel::Insert(int row, AddrListRow r)
{
    // Out-of-range positions are moved to the nearest end: with 5 rows, -1 inserts at the top and
    // 99 appends.
    row = std::clamp(row, 0, int(m_rows.size()));
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, std::move(r));
    endInsertRows();
}

void CAddrListModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || size_t(row) >= m_rows.size() || column < 0)
        return;
    QStringList& texts = m_rows[size_t(row)].texts;
    // Pads a short row: setting column 3 of a row with one text leaves columns 1 and 2 empty.
    while (texts.size() <= column)
        texts << QString();
    texts[column] = text;
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

void CAddrListModel::Remove(int row)
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void CAddrListModel::Clear()
{
    beginResetModel();
    m_rows = {};
    endResetModel();
}

// ---- CAddrListView

CAddrListView::CAddrListView(QWidget* parent) : QTreeView(parent), m_model(new CAddrListModel(this))
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setModel(m_model);
    // Must follow setModel(), which gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { emit currentRowChanged(); });
    connect(this, &QAbstractItemView::clicked, this, [this] { emit rowClicked(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit rowDoubleClicked(); });
}

int CAddrListView::CurrentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CAddrListView::SetCurrentRow(int row)
{
    // NoUpdate moves the current row without touching the selection.
    selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

std::vector<int> CAddrListView::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.push_back(i.row());
    // selectedRows() promises no order, so callers get ascending row numbers from here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Matches the start of column 0, ignoring case: "kim" finds "Kim Lee" but not "Lee Kim". Empty
// text matches the first row; -1 means no match.
int CAddrListView::FindPartial(const QString& text) const
{
    for (int i = 0; i < RowCount(); ++i)
        if (Text(i, 0).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

void CAddrListView::SelectOnly(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    // Checked before clearing, so a bad row number leaves the selection as it was.
    if (!index.isValid())
        return;
    clearSelection();
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(index);
}

void CAddrListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        emit deleteKeyPressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}
