#pragma once
// The rows of a list of the information-search frame, as few allocations as a row can have: the
// column texts of a row are one string that begins with where each column ends, and the row's
// image is an index into images made once. UI thread only; rows are made anywhere.
#include "controls/RowsModel.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <vector>

namespace search {

struct ListRow {
    QString packed;   // the number of columns, one character a column (where its text ends), the texts
    int image = 0;

    // `texts` of `columns` columns (the whole row must stay under 64 K characters; the last texts
    // are cut short when not).
    static ListRow Make(const QString* texts, int columns, int image);
    int ColumnCount() const { return packed.isEmpty() ? 0 : packed.at(0).unicode(); }
    QString Text(int column) const;
    void SetText(int column, const QString& text);
};

class CSearchListModel : public CRowsModel<ListRow> {
    Q_OBJECT
public:
    static constexpr int kImageRole = Qt::UserRole + 1;

    struct Column {
        QString header;
        Qt::Alignment alignment;
    };

    explicit CSearchListModel(QObject* parent = nullptr);

    void SetColumns(const QList<Column>& columns);
    void SetImages(const QList<QIcon>& images) { m_images = images; }
    // Takes out the rows, given in any order.
    void RemoveRows(std::vector<int> rows);
    void Clear();

    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    int Image(int row) const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<Column> m_columns;
    QList<QIcon> m_images;
};

}   // namespace search
