#pragma once
#include "data/CustomerSet.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace vl::db {
class BackgroundRead;
}
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The number a dial window dials: the entry's dial characters ('0' to '9', '*', '#'; the label
// goes), without the area code when asked and when it begins with it, after the prefix.
struct DialWindowNumber {
    QString prefix;   // put in front
    QString number;   // recorded among the recent numbers
    QString Dial() const { return prefix + number; }
};
DialWindowNumber BuildDialWindowNumber(const QString& entry, const QString& prefix, bool usePrefix,
                                       const QString& areaCode, bool dropAreaCode);

// The automatic-dialling dialog: a customer by name, one of the customer's numbers, the
// outside-line prefix and the own area code. It lives as the only child of CDialWnd; its
// opening runs each time the window is created. UI thread only.
class CDialDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 230,
        IDC_NUMBER = 1000,
        IDC_JUMIN = 1001,
        IDC_PREFIX_VALUE = 1002,
        IDC_AREA_CODE = 1003,
        IDC_USE_PREFIX = 1043,
        IDC_DROP_AREA_CODE = 1044,
        IDC_NAME = 1098,
        IDC_PREFIX = 1302,
    };

    explicit CDialDlg(QWidget* parent = nullptr);
    ~CDialDlg() override;

    void OnInitDialog();   // the dialog's opening
    void OnDestroy();      // the dialog's window goes

    // Chooses the customer to show (also the next time the dialog opens).
    void SelectCustomer(const QString& name);
    // The numbers offered the next time the dialog opens.
    void SetNumberList(const QStringList& numbers) { m_arrNumbers = numbers; }

    void OnOK();       // "걸기"
    void OnCancel();   // "종료"
    void OnSelectName();

    QComboBox* NameCombo() const { return m_comboName; }
    QComboBox* NumberCombo() const { return m_comboNumber; }
    QComboBox* PrefixCombo() const { return m_comboPrefix; }
    QCheckBox* PrefixCheck() const { return m_checkPrefix; }
    QCheckBox* AreaCodeCheck() const { return m_checkAreaCode; }
    QLineEdit* AreaCodeEdit() const { return m_editAreaCode; }
    QLineEdit* JuminEdit() const { return m_editJumin; }
    QPushButton* DialButton() const { return m_btnDial; }
    QPushButton* CloseButton() const { return m_btnClose; }

    // Up to this many customers' names are read in place; more are read on a thread of their
    // own and listed when they come.
    static inline int s_nInPlaceNames = 2000;
    bool NamesListed() const { return m_bNamesListed; }

    QStringList m_arrNumbers;
    QString m_strSelName;
    int nPrefix = 1, nAreaCode = 1;
    QString strPrefix, strAreaCode;

protected:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

private:
    DialWindowNumber BuildNumber() const;
    void ReadNames(bool inPlace);
    void ListNames(const QStringList& names, int widest);
    // Fills the numbers of the customer of that name; false when there is none.
    bool ShowCustomer(const QString& name);

    std::unique_ptr<CCustomerSet> m_pCustomers;
    std::unique_ptr<vl::db::BackgroundRead> m_nameRead;
    bool m_bNamesListed = false;
    QComboBox* m_comboName = nullptr;
    QComboBox* m_comboNumber = nullptr;
    QComboBox* m_comboPrefix = nullptr;
    QCheckBox* m_checkPrefix = nullptr;
    QCheckBox* m_checkAreaCode = nullptr;
    QLineEdit* m_editAreaCode = nullptr;
    QLineEdit* m_editPrefixValue = nullptr;
    QLineEdit* m_editJumin = nullptr;
    QPushButton* m_btnDial = nullptr;
    QPushButton* m_btnClose = nullptr;
};

// The floating window around the dial dialog. The main window owns one; it exists (is shown)
// from Create until the dialog's "종료", and its system menu cannot close it.
class CDialWnd : public QWidget {
    Q_OBJECT
public:
    enum { IDI_DIAL = 232,
           kTitleString = 500,
           kDefaultPos = 100 };

    explicit CDialWnd(QWidget* parent = nullptr);
    ~CDialWnd() override;

    // Builds the window at its saved position and opens the dialog in it. Callers show it.
    BOOL Create();
    BOOL IsWindow() const { return m_bCreated; }
    // Saves the position and takes the window down (the dialog's "종료").
    void DestroyWindow();

    CDialDlg m_dlg;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_bCreated = false;
};
