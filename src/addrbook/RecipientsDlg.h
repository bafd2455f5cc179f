#pragma once
#include "data/GroupSet.h"
#include "platform/WinTypes.h"

#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QTreeWidget>
#include <memory>

class CAddrListView;
class CHeaderStatic;
class CListFill;
class QLineEdit;
class QPushButton;

// Images of the address lists: customer, group, typed entry.
QIcon AddrBookIcon(int image);

// A recipient box: each entry carries a value and a kind ('U' customer, 'G' group, '?' typed)
// beside its text, entry i of the box belongs to m_arrValues[i] and m_arrKinds[i].
class CAddressCombo : public QComboBox {
    Q_OBJECT
public:
    enum Mode { kMailTo = 0,
                kMailCc = 1,
                kPhone = 2,
                kPlain = 3 };
    explicit CAddressCombo(QWidget* parent = nullptr);

    // Appends an entry (without a value: a typed entry with the text as its value) and selects
    // it; returns its index.
    int AddEntry(const QString& text, const QString& value = {}, BYTE kind = '?');
    // Adds the edit text as a typed entry when it counts as one; called before sending.
    void CommitTypedText();
    // Empties the box with its values and kinds (before it is filled again from the picker).
    void RemoveAllEntries();

    QStringList m_arrValues;
    QByteArray m_arrKinds;
    int m_nMode = kMailTo;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEnter();
    void OnDeleteKey();
    bool HasEntry(const QString& text) const { return findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0; }
};

// A report list whose Delete key removes the selected rows when m_bDeletable is set; otherwise
// the key is announced for the owner to handle.
class CDeletableListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CDeletableListCtrl(QWidget* parent = nullptr);
    BOOL m_bDeletable = FALSE;

    // The rows in the order shown.
    QList<QTreeWidgetItem*> Rows() const;
    QList<QTreeWidgetItem*> SelectedRows() const;   // in the order shown

signals:
    void deleteKeyPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The modal picker "받는 사람 선택": the address book's customers (and for e-mail its groups)
// put into a To and a Cc list.
class CRecipientsDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 417,
           IDC_FIND = 1001,
           IDC_SOURCE = 1310,
           IDC_ADD_TO = 1036,
           IDC_ADD_CC = 1037,
           IDC_TO = 1312,
           IDC_CC = 1313 };
    enum Mode { kMail = 0,
                kPhone = 1,
                kSendMail = 2 };

    explicit CRecipientsDlg(QWidget* caller);
    ~CRecipientsDlg() override;

    // The caller's boxes read at start: To and Cc for e-mail, the number box (as `to`) for mode 1.
    void SetCallerBoxes(CAddressCombo* to, CAddressCombo* cc = nullptr);
    // Builds the lists (done by DoModal; tests call it on a shown dialog).
    BOOL OnInitDialog();
    int DoModal();

    void OnFindByName();
    void OnAddTo();
    void OnAddCc();
    void OnOK();

    // Applies the result to the caller's boxes: emptied, then filled with each chosen entry.
    void ApplyTo(CAddressCombo* to, CAddressCombo* cc) const;

    CDeletableListCtrl* m_pCcList;
    CAddrListView* m_pSourceList;
    CDeletableListCtrl* m_pToList;
    CHeaderStatic* m_pSeparator;
    CGroupSet m_groupSet;
    CAddrListSet m_addrSet;
    int m_nMode = kMail;
    QStringList m_arrToNames, m_arrToAddrs, m_arrCcNames, m_arrCcAddrs;
    QByteArray m_arrToKinds, m_arrCcKinds;
    QWidget* m_pCaller;

    QLineEdit* m_pFind;
    QPushButton* m_pAddTo;
    QPushButton* m_pAddCc;

    bool IsFilling() const;
    // Up to this many customers are read in place; more are read apart (CListFill).
    static inline int s_nInPlaceRows = 2000;

private:
    // The source list: the customers with an address and the groups, or each number.
    void FillSource(bool phone);
    void AddTarget(CDeletableListCtrl* list);
    void CopyFromBox(const CAddressCombo* box, CDeletableListCtrl* list, bool phone);
    static void AppendTarget(CDeletableListCtrl* list, const QString& text, const QString& value, const QString& kind);
    static void ReadList(const CDeletableListCtrl* list, QStringList* names, QStringList* addrs, QByteArray* kinds);

    CAddressCombo* m_pToBox = nullptr;
    CAddressCombo* m_pCcBox = nullptr;
    bool m_bInitDone = false;
    std::unique_ptr<CListFill> m_fill;
    bool m_bFindPending = false;   // the find text is in none of the rows listed so far
};
