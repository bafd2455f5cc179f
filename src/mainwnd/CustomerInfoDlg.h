#pragma once
// The customer pop-up "고객정보": opened by the main window for an incoming call, it shows the
// caller's address-book record (or the call's number and name for a caller without one) and lets
// the user complete and save it on the spot. Modeless and topmost; several may be open at once,
// listed in g_env.m_arrCallerPopups. Each one deletes itself when it ends. UI thread only.
#include "data/CustomerForm.h"
#include "data/CustomerSet.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class CBackMainWnd;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What a pop-up tells the address book and the information-search window after a save; the
// program installs it, without one nobody is told.
class ICallerPopupLink {
public:
    virtual ~ICallerPopupLink() = default;
    // WM_ADDRBOOK_CHANGED to the open information-search window (called only while it is open).
    virtual void PostAddrBookChanged(WPARAM wParam) = 0;
    // The address book window's changed-customer mark.
    virtual void MarkCustomerChanged() = 0;
    // A new customer's row for the address book window's list, when that window is open: Name,
    // Email, HomePhone, Phone, Mobile, "U", CustomerID.
    virtual void AppendCustomer(const QStringList& columns) = 0;
};

class CCustomerInfoDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 432,
        IDC_NAME = 1030,
        IDC_JUMIN = 1031,
        IDC_PHONE = 1037,
        IDC_FAX = 1038,
        IDC_MOBILE = 1003,
        IDC_ADDRESS = 1004,
        IDC_HOMEPHONE = 1005,
        IDC_EMAIL = 1006,
        IDC_GREETING = 1317,
        IDC_GREETING_REC = 1316,
        IDC_REJECT = 1318,
        IDC_NOTES = 1008,
        IDC_SAVE = 1048,
        // held hidden
        IDC_CLEAR = 1045,
        IDC_DELETE = 1046,
        IDC_IMPORT = 1068,
        IDC_DIAL_PHONE = 1036,
        IDC_DIAL_MOBILE = 1039,
        IDC_DIAL_HOME = 1049,
        IDC_PREFIX_PHONE = 1000,
        IDC_PREFIX_MOBILE = 1001,
        IDC_PREFIX_HOME = 1002,
        IDC_BELL = 1319,
        IDC_BELL_REC = 1320,
    };
    // Lengths of the Customer columns, applied on saving.
    static constexpr int kNameLimit = 40, kJuminLimit = 13, kPhoneLimit = 30, kFaxLimit = 20, kMobileLimit = 30,
                         kAddressLimit = 80, kHomePhoneLimit = 30, kEmailLimit = 40, kNotesLimit = 100;
    // What the multi-line edits take as typed.
    static constexpr int kAddressTyped = 80, kNotesTyped = 200;

    CCustomerInfoDlg(QWidget* parent, LONG customerId);
    ~CCustomerInfoDlg() override;

    // The main window's WM_SHOW_CALLER_POPUP: a pop-up under `mainWnd` for the customer (0 for a
    // caller who is not in the address book), topmost, shown and listed. Null when none could be made.
    static CCustomerInfoDlg* ShowCallerPopup(QWidget* mainWnd, LONG customerId);
    // The open pop-up whose telephone text is exactly `number`; null when none.
    static CCustomerInfoDlg* FindCallerPopup(const QString& number);

    static void SetLink(ICallerPopupLink* link);
    // Runs the recorder dialog on a file; the chosen file, or a null string when cancelled.
    using RecorderRunner = std::function<QString(QWidget* parent, const QString& file)>;
    static void SetRecorderRunner(RecorderRunner runner);

    BOOL OnInitDialog();
    // Fills every field from the customer's row; FALSE when it is not found.
    BOOL LoadCustomer(LONG id);
    void OnClear();
    // Stores the form; FALSE when refused (empty name, too long a text).
    BOOL SaveCustomer();
    void OnSave();
    void OnOK();
    void OnCancel() { DestroyWindow(); }
    void OnClose();
    void OnGreeting();
    void OnBell();
    // Dials the number beside the button (IDC_DIAL_PHONE, IDC_DIAL_MOBILE, IDC_DIAL_HOME).
    void OnDial(UINT buttonId);
    // Starts the address import program; the search window is told when it has ended.
    void OnImport();
    // Ends the pop-up: unlisted, then deleted.
    void DestroyWindow();

    CustomerForm m_form;
    LONG m_nCustomerId = 0;
    BOOL m_bNew = FALSE;
    CCustomerSet m_rsCustomer;

    // ---- controls
    QLineEdit *m_pName, *m_pJumin, *m_pPhone, *m_pFax, *m_pMobile, *m_pHomePhone, *m_pEmail, *m_pGreeting, *m_pBell;
    QPlainTextEdit *m_pAddress, *m_pNotes;
    QCheckBox* m_pReject;
    QPushButton *m_pSave, *m_pClear, *m_pDelete, *m_pImport, *m_pGreetingRec, *m_pBellRec;
    QPushButton *m_pDialPhone, *m_pDialMobile, *m_pDialHome;
    QComboBox *m_pPrefixPhone, *m_pPrefixMobile, *m_pPrefixHome;

    // Moves the form into the members (FALSE with the too-long message when a text exceeds its
    // column) and back.
    bool UpdateData();
    void ShowData();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override { OnCancel(); }
    void accept() override { OnOK(); }

private:
    void BuildControls();
    void PlaceWindow();
    CBackMainWnd* MainWnd() const;
    void ClearPopupPending();
    void EnableSave();
    bool m_bDestroyed = false;
};
