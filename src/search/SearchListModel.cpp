#include "search/SearchListModel.h"

#include <algorithm>

namespace search {

ListRow ListRow::Make(const QString* texts, int columns, int image)
{
    ListRow row;
    row.image = image;
    qsizetype length = 1 + columns;
    for (int i = 0; i < columns; ++i)
        length += texts[i].size();
    row.packed.reserve(std::min<qsizetype>(length, 0xFFFF));
    row.packed.append(QChar(char16_t(columns)));
    row.packed.resize(1 + columns);
    qsizetype end = 0;
    for (int i = 0; i < columns; ++i) {
        const qsizetype room = 0xFFFF - (1 + columns) - end;
        const qsizetype n = std::min(texts[i].size(), std::max<qsizetype>(room, 0));
        row.packed.append(QStringView(texts[i]).left(n));
        end += n;
        row.packed[1 + i] = QChar(char16_t(end));
    }
    return row;
}

QString ListRow::Text(int column) const
{
    const int columns = ColumnCount();
    if (column < 0 || column >= columns)
        return {};
    const qsizetype start = column == 0 ? 0 : packed.at(column).unicode();
    const qsizetype end = packed.at(1 + column).unicode();
    return packed.mid(1 + columns + start, end - start);
}

void ListRow::SetText(int column, const QString& text)
{
    const int columns = ColumnCount();
    if (column < 0 || column >= columns)
        return;
    QList<QString> texts;
    texts.reserve(columns);
    for (int i = 0; i < columns; ++i)
        texts << (i == column ? text : Text(i));
    *this = Make(texts.constData(), columns, image);
}

CSearchListModel::CSearchListModel(QObject* parent) : CRowsModel(parent) {}

void CSearchListModel::SetColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_rows.clear();
    endResetModel();
}

void CSearchListModel::RemoveRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the bottom up, a run of neighbouring rows at a time.
    for (size_t i = 0; i < rows.size();) {
        const int last = rows[i];
        int first = last;
        while (++i < rows.size() && rows[i] == first - 1)
            first = rows[i];
        if (first < 0 || last >= RowCount())
            continue;
        beginRemoveRows({}, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }
}

void CSearchListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    endResetModel();
}

QString CSearchListModel::Text(int row, int column) const
{
    return row >= 0 && row < RowCount() ? m_rows[size_t(row)].Text(column) : QString();
}

void CSearchListModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || row >= RowCount())
        return;
    m_rows[size_t(row)].SetText(column, text);
    emit dataChanged(index(row, column), index(row, column));
}

int CSearchListModel::Image(int row) const { return row >= 0 && row < RowCount() ? m_rows[size_t(row)].image : -1; }

int CSearchListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant CSearchListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RowCount())
        return {};
    const ListRow& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.Text(index.column());
    case Qt::TextAlignmentRole:
        return index.column() < m_columns.size() ? QVariant(int(m_columns[index.column()].alignment)) : QVariant();
    case Qt::DecorationRole:
        if (index.column() == 0 && row.image >= 0 && row.image < m_images.size())
            return m_images[row.image];
        return {};
    case kImageRole: return index.column() == 0 ? QVariant(row.image) : QVariant();
    default: return {};
    }
}

QVariant CSearchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].header;
    if (role == Qt::TextAlignmentRole)
        return QVariant(int(m_columns[section].alignment));
    return {};
}

}   // namespace search
