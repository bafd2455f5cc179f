#pragma once
#include "addrbook/ResizableDialog.h"
#include "core/AddrImportNotice.h"
#include "data/CustomerSet.h"
#include "data/GroupSet.h"

#include <QString>
#include <functional>
#include <memory>

class CAddrListView;
class CListFill;
class IAddressBookHost;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace vl::ipc {
class IpcWindow;
}

// The address book window "주소록": every customer and group in one list, find by name, dialling
// the selected customer, new/edit through the record editor, delete, address import and a voice
// message. Modeless; the main window keeps the one object for the whole run and opens its window
// with Open() (command 324); closing destroys only the window.
class CAddressBookDlg : public CResizableDialog {
    Q_OBJECT
public:
    enum { IDD = 102,
           IDC_LIST = 1000,
           IDC_FIND = 1001,
           IDC_NUMBER = 1002,
           IDC_DIAL = 1003,
           IDC_NEW = 1004,
           IDC_EDIT = 1006,
           IDC_DELETE = 1008,
           IDC_IMPORT = 1009,
           IDC_MAIL = 1010,
           IDC_PREFIX = 1302 };
    static constexpr UINT ID_ADDRIMPORT_DONE = ::ID_ADDRIMPORT_DONE;
    // Columns of the list.
    enum { kName,
           kEmail,
           kHomePhone,
           kPhone,
           kMobile,
           kKind,
           kId,
           kJuminId,
           kFax,
           kAddress,
           kGreeting,
           kReject,
           kNotes,
           kColumns };

    explicit CAddressBookDlg(IAddressBookHost* host);
    ~CAddressBookDlg() override;

    // Command 324: creates the window when there is none, then shows it.
    void Open();
    bool IsWindowOpen() const { return m_bWindow; }

    BOOL OnInitDialog();
    void DestroyWindow();
    void OnOK() { DestroyWindow(); }
    void OnCancel() { DestroyWindow(); }

    // Reads the list anew (the caller empties it first); `then` runs once every row is listed.
    void FillList(std::function<void()> then = {});
    bool IsFilling() const;
    // Lists every row now, waiting for the read when needed.
    void FinishFill();
    // Up to this many customers are read in place; more are read apart (CListFill).
    static inline int s_nInPlaceRows = 2000;
    int SetListItem(int item, int column, const QString& text, BOOL groupIcon, BOOL insert);
    void ClearRecord();

    void OnFindByName();
    void OnSelectionChanged();
    void OnDial();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnMail();
    void OnImportAddresses();
    void OnImportDone();

    // The voice-message sheet opened for the selected entry: kind, name, e-mail column.
    using MailSheetRunner = std::function<void(const QString& kind, const QString& name, const QString& email)>;
    static void SetMailSheetRunner(MailSheetRunner runner);

    // ---- controls
    CAddrListView* m_pList;
    QLineEdit* m_pFind;
    QComboBox* m_pPrefix;
    QComboBox* m_pNumber;
    QPushButton *m_pDial, *m_pNew, *m_pEdit, *m_pDelete, *m_pImport, *m_pMail, *m_pClose;

    // ---- record sets
    CAddrListSet m_addrSet;
    CGroupSet m_groupSet;
    CCustomerSet m_delCustomerSet;
    CGroupSet m_delGroupSet;
    CCustomerGroupSet m_delMemberSet;
    CCustomerSet* m_pCustomerSet = nullptr;

    // ---- the selection and the selected record (read by the record editor's pages)
    QString m_strKind, m_strSelName;
    int m_nSelId = 0;
    BOOL m_bChanged = FALSE;
    QString m_strRecId, m_strRecName, m_strRecPhone, m_strRecMobile, m_strRecAddress, m_strRecHomePhone,
        m_strRecEmail, m_strRecJuminID, m_strRecFax, m_strRecGreetingFile;
    int m_nRecCallReject = 0;
    QString m_strRecNotes;

    IAddressBookHost* m_pHost;
    // The handle the import program is given, to send its completion command to.
    HWND ImportHandle() const;

protected:
    // Runs the record editor modally in `mode` (4 new, 5 edit); its result.
    virtual int RunEditor(int mode, BOOL newEntry);
    void closeEvent(QCloseEvent* event) override;
    void reject() override { OnCancel(); }
    void accept() override { OnOK(); }

private:
    void MakeColumns();
    // Widens the shown columns to their texts.
    void FitColumns();
    void PlaceControls();
    // The row of the selection mark, or -1.
    int MarkedRow() const;
    QString MarkedText(int column) const;

    void StopFill();

    bool m_bWindow = false;
    std::unique_ptr<vl::ipc::IpcWindow> m_ipc;
    std::unique_ptr<CListFill> m_fill;
    bool m_bFindPending = false;   // the find text is beyond the rows listed so far
};
