#pragma once
#include "data/CustomerForm.h"
#include "data/CustomerSet.h"
#include "platform/WinTypes.h"

#include <QDialog>

class CCallListView;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The customer card of a listed call: the caller found in the address book by the call's customer
// id or by its number, or a new customer with the call's number (and name), saved with "저장".
class CCustomerDlg : public QDialog {
    Q_OBJECT
public:
    enum Control : unsigned {
        IDD = 432,
        IDC_NAME = 1030,
        IDC_JUMINID = 1031,
        IDC_PHONE = 1037,
        IDC_FAX = 1038,
        IDC_MOBILE = 1003,
        IDC_ADDRESS = 1004,
        IDC_HOMEPHONE = 1005,
        IDC_EMAIL = 1006,
        IDC_NOTES = 1008,
        IDC_GREETING_BROWSE = 1316,
        IDC_GREETING_FILE = 1317,
        IDC_CALL_REJECT = 1318,
        IDC_BELL_FILE = 1319,
        IDC_BELL_BROWSE = 1320,
    };

    CCustomerDlg(QWidget* parent, CCallListView* list);

    int DoModal();
    // Finds the call's customer and shows its fields.
    BOOL OnInitDialog();
    // Saves the customer; the dialog stays open only when a new customer's name already exists.
    void OnOK();
    void OnGreetingFile();
    void OnBellFile();

    // The edit of a control (its object name is the control id).
    QLineEdit* Edit(unsigned control) const;
    QCheckBox* CallRejectBox() const { return m_ctlCallReject; }

    // The customer's digits compared as the dialog compares them: the part after the first ','
    // with every '-' removed.
    static QString NumberKey(const QString& number);

    CustomerForm m_form;
    LONG m_nCustomerID = 0;   // 0: none found
    bool m_bNew = true;

protected:
    // A wave file chosen in the program's folder; empty when cancelled.
    virtual QString AskWaveFile(unsigned titleId);

private:
    void CreateControls();
    void UpdateData(bool save);
    // The customer's id among the candidates the set was opened on: the first (by key) whose
    // Phone, Mobile or HomePhone without '-' equals the key; 0 when none.
    static LONG FirstWithNumber(CCustomerSet& set, const QString& key);
    void ShowDatabaseError(const QString& text);

    CCallListView* m_pList;
    CCustomerSet m_set;   // the customer being edited
    QCheckBox* m_ctlCallReject = nullptr;
};
