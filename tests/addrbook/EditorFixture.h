/*
 * Runs the record editor without a modal loop. The book's OnNew and OnEdit commands reach
 * RunEditor, which builds an editor and hands it to the callback the test has set. A test calls
 * open first, because row, names and select work on that book.
 */
#pragma once
#include "AddrBookFixture.h"
#include "addrbook/AddrBookLink.h"
#include "addrbook/AddressBookDlg.h"
#include "addrbook/AddressEditDlg.h"
#include "addrbook/RecipientsDlg.h"

#include <QTreeWidget>
#include <functional>
#include <memory>

// The address book with its record editor driven by the test instead of run modally.
class DrivenBook : public CAddressBookDlg {
public:
    using CAddressBookDlg::CAddressBookDlg;
    // Stays set for later editor runs until replaced; the editor it receives dies when RunEditor
    // returns, so keep no pointer to it.
    std::function<void(CAddressEditDlg&)> drive;
    QList<int> modes;

protected:
    int RunEditor(int mode, BOOL newEntry) override
    {
        modes << mode;
        CAddressEditDlg editor(this, mode);
        editor.m_bNewEntry = newEntry;
        // Called by hand because the dialog is never executed here; drive needs the pages ready.
        editor.OnInitDialog();
        if (drive)
            drive(editor);
        return editor.result();
    }
};

class NullHost : public IAddressBookHost {
public:
    QStringList Prefixes() const override { return {QString()}; }
    QString CurrentPrefix() const override { return {}; }
    void AddDialNumber(const QString&) override {}
    void ClearPopupPending() override { ++popupCleared; }
    int popupCleared = 0;
};

class EditorTest : public AddrBookTest {
protected:
    void TearDown() override
    {
        // The book goes before the base fixture is torn down.
        book.reset();
        AddrBookTest::TearDown();
    }
    DrivenBook& open()
    {
        book = std::make_unique<DrivenBook>(&host);
        book->Open();
        return *book;
    }
    QTreeWidgetItem* row(const QString& name)
    {
        for (QTreeWidgetItem* item : book->m_pList->Rows())
            if (item->text(0) == name)
                return item;
        return nullptr;
    }
    QStringList names()
    {
        QStringList out;
        for (QTreeWidgetItem* item : book->m_pList->Rows())
            out << item->text(0);
        return out;
    }
    void select(const QString& name)
    {
        book->m_pList->clearSelection();
        book->m_pList->setCurrentItem(row(name), 0, QItemSelectionModel::NoUpdate);
        // NoUpdate above leaves the selection alone, so the row is selected here; an unlisted name
        // would dereference null.
        row(name)->setSelected(true);
        book->OnSelectionChanged();
    }

    NullHost host;
    std::unique_ptr<DrivenBook> book;
};
