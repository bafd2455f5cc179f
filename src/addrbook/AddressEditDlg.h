#pragma once
#include "data/CustomerForm.h"
#include "data/CustomerSet.h"
#include "data/GroupSet.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

class CAddressBookDlg;
class CAddressEditDlg;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTreeWidget;
namespace vl::db {
class BackgroundRead;
}

// The customer form of the record editor.
class CCustomerPage : public QWidget {
    Q_OBJECT
public:
    enum { IDD = 144,
           IDC_NAME = 1030,
           IDC_JUMIN = 1031,
           IDC_PHONE = 1037,
           IDC_FAX = 1038,
           IDC_MOBILE = 1003,
           IDC_ADDRESS = 1004,
           IDC_HOME = 1005,
           IDC_EMAIL = 1006,
           IDC_GREETING = 1317,
           IDC_REJECT = 1318,
           IDC_NOTES = 1008,
           IDC_RECORD = 1316,
           IDC_CLEAR = 1045,
           IDC_SAVE = 1048 };
    CCustomerPage(CAddressEditDlg* editor, CAddressBookDlg* book);
    ~CCustomerPage() override;

    BOOL OnInitDialog();
    void OnClear();
    // `byButton`: the save button started it (it is disabled again afterwards).
    void OnSave(bool byButton = true);
    void OnGreetingFile();

    QLineEdit* Field(int id) const;
    QLineEdit *m_pName, *m_pJumin, *m_pPhone, *m_pFax, *m_pMobile, *m_pAddress, *m_pHome, *m_pEmail, *m_pGreeting,
        *m_pNotes;
    QCheckBox* m_pReject;
    QPushButton *m_pRecord, *m_pClear, *m_pSave;

    // The page neither shows nor stores the ring file.
    CustomerForm m_form = [] {
        CustomerForm form;
        form.holdsBellFile = false;
        return form;
    }();
    CCustomerSet m_set;
    BOOL m_bNew = FALSE;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool UpdateData();   // controls to the form; false when a text is too long
    void ShowData();     // the form to the controls

    CAddressEditDlg* m_pEditor;
    CAddressBookDlg* m_pBook;
};

// The group form of the record editor.
class CGroupPage : public QWidget {
    Q_OBJECT
public:
    enum { IDD = 145,
           IDC_NAME = 1035,
           IDC_GREETING = 1321,
           IDC_REJECT = 1043,
           IDC_NOTES = 1008,
           IDC_RECORD = 1050,
           IDC_CLEAR = 1045,
           IDC_SAVE = 1048,
           IDC_GROUPS = 1000 };
    CGroupPage(CAddressEditDlg* editor, CAddressBookDlg* book);
    ~CGroupPage() override;

    BOOL OnInitDialog();
    void OnClear();
    void OnSave(bool byButton = true);
    // Stores the group; false when it failed.
    bool Save();
    void OnGreetingFile();

    QLineEdit *m_pName, *m_pGreeting, *m_pNotes;
    QCheckBox* m_pReject;
    QComboBox* m_pGroups;   // every group's name with its key; kept hidden
    QPushButton *m_pRecord, *m_pClear, *m_pSave;

    QString m_strNotes, m_strName, m_strGreetingFile, m_strBellFile;
    BOOL m_bCallReject = FALSE;
    CGroupSet m_set;
    BOOL m_bNew = FALSE;
    int m_nCurSel = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LoadGroup(LONG id);
    CAddressEditDlg* m_pEditor;
    CAddressBookDlg* m_pBook;
};

// The group memberships: groups, customers in no group, members of the shown group.
class CCustomerGroupPage : public QWidget {
    Q_OBJECT
public:
    enum { IDD = 168,
           IDC_GROUP_LIST = 1215,
           IDC_UNGROUPED = 1030,
           IDC_MEMBERS = 1034,
           IDC_ADD = 1049,
           IDC_REMOVE = 1037 };
    CCustomerGroupPage(CAddressEditDlg* editor, CAddressBookDlg* book);
    // Reads still running are dropped (waited for).
    ~CCustomerGroupPage() override;

    BOOL OnInitDialog();
    // Showing the page: reloads when the other pages stored something.
    void OnSetActive();
    void FillGroups();
    // `then` runs once the box is filled (now, when it is read in place).
    void FillUngrouped(std::function<void()> then = {});
    void FillMembers(int row);
    // Whether a box waits for its customers; the buttons are disabled meanwhile.
    bool IsFilling() const;
    // Fills the boxes now, waiting for their reads when needed.
    void FinishFills();
    // Up to this many rows are read in place; more are read apart.
    static inline int s_nInPlaceRows = 2000;
    void OnGroupChanged();
    void OnAddMembers();
    void OnRemoveMembers();

    QTreeWidget* m_pGroupList;
    QListWidget* m_pUngrouped;
    QListWidget* m_pMembers;
    QPushButton *m_pAdd, *m_pRemove;
    int m_nCurGroup = 0;

private:
    void Move(bool add);
    void UpdateButtons();
    void Fill(QListWidget* box, const QString& condition, const QString& countSql, std::function<void()> then);
    // The read `box` waits for, 0 when it is filled.
    int& PendingFill(const QListWidget* box);
    // Wait cursor and buttons as the fills stand.
    void ShowFilling();
    CAddressEditDlg* m_pEditor;
    CAddressBookDlg* m_pBook;
    std::map<int, std::unique_ptr<vl::db::BackgroundRead>> m_reads;   // by read, dropped ones too
    int m_nLastFill = 0, m_nUngroupedFill = 0, m_nMembersFill = 0;
    bool m_bCursor = false;
};

// The modal record editor "주소록": customer, group and membership pages in tabs by mode.
class CAddressEditDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 218,
           IDC_TAB = 1076 };
    enum { kNew = 4,
           kEdit = 5 };
    CAddressEditDlg(CAddressBookDlg* book, int mode);
    ~CAddressEditDlg() override;

    BOOL OnInitDialog();
    int DoModal();
    void ShowPage(int tab);
    void OnOK();
    void OnCancel();
    // The tab texts shown, left to right.
    QStringList TabTexts() const;
    QWidget* CurrentPage() const;

    QTabBar* m_tab;
    int m_nMode;
    BOOL m_bNewEntry = FALSE;
    CCustomerPage* m_pCustomerPage;
    CGroupPage* m_pGroupPage;
    CCustomerGroupPage* m_pMemberPage;
    BOOL m_bReloadMembers = FALSE;
    int m_nTab = 0;

protected:
    void reject() override { OnCancel(); }
    void accept() override { OnOK(); }
    void done(int result) override;

private:
    QWidget* PageOfTab(int tab) const;
    CAddressBookDlg* m_pBook;
    QStackedWidget* m_pStack;
    bool m_bInit = false;
};
