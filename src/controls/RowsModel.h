#pragma once
// A report list's rows as one vector under a table model: a hundred thousand rows are handed over
// at once, and the view asks only for the rows it shows. The rows never have children. UI thread
// only.
#include <QAbstractTableModel>
#include <vector>

template <class Row>
class CRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int RowCount() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : RowCount(); }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

    // Appends the rows, in their order, at the end.
    void Append(std::vector<Row> rows)
    {
        if (rows.empty())
            return;
        const int first = RowCount();
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        if (m_rows.empty())
            m_rows = std::move(rows);
        else
            m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        endInsertRows();
    }

protected:
    std::vector<Row> m_rows;
};
