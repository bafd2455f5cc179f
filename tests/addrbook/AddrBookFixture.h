#pragma once
#include "DataFixture.h"
#include "addrbook/AddrListModel.h"
#include "addrbook/ListFill.h"
#include "addrbook/RecipientsDlg.h"

#include <QItemSelectionModel>
#include <QSemaphore>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>

// An address list read as the user sees it: rows top to bottom, the selection.
inline int RowNamed(const CAddrListView* list, const QString& name)
{
    for (int i = 0; i < list->RowCount(); ++i)
        if (list->Text(i, 0) == name)
            return i;
    return -1;
}
inline const AddrListRow* RowOf(const CAddrListView* list, const QString& name)
{
    const int i = RowNamed(list, name);
    return i < 0 ? nullptr : &list->Model()->Row(i);
}
inline QStringList ColumnTexts(const CAddrListView* list, int column)
{
    QStringList out;
    for (int i = 0; i < list->RowCount(); ++i)
        out << list->Text(i, column);
    return out;
}
inline QStringList SelectedNames(const CAddrListView* list)
{
    QStringList out;
    for (int i : list->SelectedRows())
        out << list->Text(i, 0);
    return out;
}
// Which of the address lists' images row `row` shows: "customer", "group", "typed" or "".
inline QString IconOf(const CAddrListView* list, int row)
{
    const qint64 shown = list->Model()->data(list->Model()->index(row, 0), Qt::DecorationRole).value<QIcon>().cacheKey();
    const char* names[] = {"customer", "group", "typed"};
    for (int i = 0; i < 3; ++i)
        if (AddrBookIcon(i).cacheKey() == shown)
            return QString::fromLatin1(names[i]);
    return {};
}
// Selects exactly `rows`, as clicks with Ctrl would; the last one becomes the selection mark.
inline void SelectRows(CAddrListView* list, const QList<int>& rows)
{
    list->clearSelection();
    for (int r : rows) {
        list->SetCurrentRow(r);
        list->selectionModel()->select(list->Model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Holds every address read made apart on its thread until released, so a test acts while the
// rows are still coming however fast the machine reads them.
class HeldReads {
public:
    HeldReads()
    {
        CListFill::s_beforeReadApart = [gate = m_gate] {
            gate->acquire();
            gate->release();
        };
    }
    ~HeldReads()
    {
        Release();
        CListFill::s_beforeReadApart = nullptr;
    }
    void Release()
    {
        if (!m_released.exchange(true))
            m_gate->release();
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>(0);
    std::atomic<bool> m_released{false};
};

// The data fixture with helpers that put customers, groups and memberships into the database.
class AddrBookTest : public DataTest {
protected:
    LONG addCustomer(const QString& name, const QString& email = {}, const QString& home = {},
                     const QString& phone = {}, const QString& mobile = {})
    {
        // The values follow the column list, not the parameter order: home is the second-last
        // value though it is the third parameter.
        exec("INSERT INTO Customer (Name, JuminID, Phone, Mobile, HomePhone, Email, Fax, Address, Notes, "
             "GreetingFile, BellFile, CallReject) VALUES (?, '', ?, ?, ?, ?, '', '', '', '', '', 0)",
             {name, phone, mobile, home, email});
        // The highest key is the new row's only while keys rise with each insert.
        return LONG(rows("SELECT max(CustomerID) FROM Customer").value(0).value(0).toLongLong());
    }
    LONG addGroup(const QString& name, const QString& notes = {})
    {
        exec("INSERT INTO \"Group\" (Name, Notes, GreetingFile, BellFile, CallReject) VALUES (?, ?, '', '', 0)",
             {name, notes});
        return LONG(rows("SELECT max(GroupID) FROM \"Group\"").value(0).value(0).toLongLong());
    }
    void join(LONG group, LONG customer)
    {
        exec("INSERT INTO GroupInfo (GroupID, CustomerID) VALUES (?, ?)", {qlonglong(group), qlonglong(customer)});
    }
    // Without a result row this gives 0, as the default QVariant converts to 0.
    int count(const QString& sql, const QVariantList& params = {}) { return rows(sql, params).value(0).value(0).toInt(); }
};
