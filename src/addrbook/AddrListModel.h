#pragma once
// An address list as a model of plain rows under a report view.
#include "controls/RowsModel.h"

#include <QIcon>
#include <QStringList>
#include <QTreeView>
#include <vector>

class QKeyEvent;

// A row as read: its column texts and its image (AddrBookIcon).
struct AddrListRow {
    QStringList texts;
    int image = 0;
    QString Text(int column) const { return texts.value(column); }
};

class CAddrListModel : public CRowsModel<AddrListRow> {
    Q_OBJECT
public:
    explicit CAddrListModel(QObject* parent = nullptr);

    void SetHeaders(const QStringList& headers);
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const AddrListRow& Row(int row) const { return m_rows[size_t(row)]; }
    QString Text(int row, int column) const { return m_rows[size_t(row)].Text(column); }
    void Insert(int row, AddrListRow r);
    void SetText(int row, int column, const QString& text);
    void Remove(int row);
    void Clear();

private:
    QStringList m_headers;
    QIcon m_icons[3];   // made once for every row
};

// The report view of an address list: whole rows selected; the Delete key is announced for the
// owner to handle. Rows are numbered in the order shown.
class CAddrListView : public QTreeView {
    Q_OBJECT
public:
    explicit CAddrListView(QWidget* parent = nullptr);

    CAddrListModel* Model() const { return m_model; }
    int RowCount() const { return m_model->RowCount(); }
    QString Text(int row, int column) const { return m_model->Text(row, column); }
    // The row of the selection mark, or -1.
    int CurrentRow() const;
    // Makes `row` the selection mark without changing the selection.
    void SetCurrentRow(int row);
    std::vector<int> SelectedRows() const;   // in the order shown
    // The first row whose column 0 begins with the text (ignoring case), from the top, or -1.
    int FindPartial(const QString& text) const;
    // Selects only that row and scrolls it into view.
    void SelectOnly(int row);

signals:
    void deleteKeyPressed();
    // The selection mark moved, or a row was clicked or double-clicked.
    void currentRowChanged();
    void rowClicked();
    void rowDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CAddrListModel* m_model;
};
