/*
 * Runs the address book's record editor without a modal loop, so a test can act on it in the
 * middle of a call. A test fills the database, calls open(), sets drive, then triggers OnNew or
 * OnEdit, which reach RunEditor.
 */
#pragma once
#include "AddrBookFixture.h"
#include "addrbook/AddrBookLink.h"
#include "addrbook/AddressBookDlg.h"
#include "addrbook/AddressEditDlg.h"
#include "addrbook/RecipientsDlg.h"

#include <functional>
#include <memory>

// The address book with its record editor driven by the test instead of run modally.
class DrivenBook : public CAddressBookDlg {
public:
    using CAddressBookDlg::CAddressBookDlg;
    std::function<void(CAddressEditDlg&)> drive;
    QList<int> modes;

protected:
    // The editor lives on the stack, so pointers to it or its pages are dead once drive returns.
    // The result is whatever drive's OnOK or OnCancel left.
    int RunEditor(int mode, BOOL newEntry) override
    {
        modes << mode;
        CAddressEditDlg editor(this, mode);
        editor.m_bNewEntry = newEntry;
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
        book.reset();
        AddrBookTest::TearDown();
    }
    DrivenBook& open()
    {
        book = std::make_unique<DrivenBook>(&host);
        book->Open();
        return *book;
    }
    // Needs open() first, as do names() and select(), since book is null until then.
    const AddrListRow* row(const QString& name) { return RowOf(book->m_pList, name); }
    QStringList names() { return ColumnTexts(book->m_pList, 0); }
    void select(const QString& name)
    {
        SelectRows(book->m_pList, {RowNamed(book->m_pList, name)});
        book->OnSelectionChanged();
    }

    // Declared before book, which is given its address, so it is destroyed later.
    NullHost host;
    std::unique_ptr<DrivenBook> book;
};
