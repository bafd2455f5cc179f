#pragma once
// The criterion panels of the search-condition bar: one is shown at a time beside the criterion
// combo. Each keeps its values in members that UpdateData() exchanges with its controls; the
// views read the members. Controls carry their dialog ids as object names.
#include "platform/WinTypes.h"
#include "platform/strings/StringTable.h"

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;

// The note or hint that a panel shows below or beside its boxes.
constexpr unsigned kPanelNote = 2001;

class CCondPanel : public QWidget {
    Q_OBJECT
public:
    CCondPanel(QWidget* parent, UINT templateId);
    // save: controls to members. A numeric text that is not a number leaves the members as they were.
    virtual BOOL UpdateData(BOOL save = TRUE) = 0;
    UINT TemplateId() const { return m_nTemplate; }

private:
    UINT m_nTemplate;
};

class CDateRangeDlg : public CCondPanel {
    Q_OBJECT
public:
    explicit CDateRangeDlg(QWidget* parent);
    BOOL UpdateData(BOOL save = TRUE) override;
    QDateTime m_dtFrom, m_dtTo;
    QDateEdit* m_pFrom;
    QDateEdit* m_pTo;
};

class CCustomerCondDlg : public CCondPanel {
    Q_OBJECT
public:
    explicit CCustomerCondDlg(QWidget* parent);
    BOOL UpdateData(BOOL) override { return TRUE; }
    QString Text() const;
    QComboBox* m_pCombo;
};

// Two digit-only edits; CHourRangeDlg, CSecondsRangeDlg and CSizeRangeDlg differ in ids and labels.
class CNumberRangeDlg : public CCondPanel {
    Q_OBJECT
public:
    CNumberRangeDlg(QWidget* parent, UINT templateId, int fromId, const QString& fromLabel, int toId,
                    const QString& toLabel, const QString& note = {});
    BOOL UpdateData(BOOL save = TRUE) override;
    LONG m_nFrom = 0, m_nTo = 0;
    QLineEdit* m_pFrom;
    QLineEdit* m_pTo;
};

class CHourRangeDlg : public CNumberRangeDlg {
    Q_OBJECT
public:
    explicit CHourRangeDlg(QWidget* parent) : CNumberRangeDlg(parent, 137, 1018, vl::strings::DialogText(137, vl::strings::LabelId(1018)), 1020, vl::strings::DialogText(137, vl::strings::LabelId(1020))) {}
};

class CSecondsRangeDlg : public CNumberRangeDlg {
    Q_OBJECT
public:
    explicit CSecondsRangeDlg(QWidget* parent) : CNumberRangeDlg(parent, 221, 1021, vl::strings::DialogText(221, vl::strings::LabelId(1021)), 1022, vl::strings::DialogText(221, vl::strings::LabelId(1022))) {}
};

class CSizeRangeDlg : public CNumberRangeDlg {
    Q_OBJECT
public:
    explicit CSizeRangeDlg(QWidget* parent)
        : CNumberRangeDlg(parent, 141, 1026, vl::strings::DialogText(141, vl::strings::LabelId(1026)), 1027, vl::strings::DialogText(141, vl::strings::LabelId(1027)),
                          vl::strings::DialogText(141, kPanelNote)) {}
};

class CComboCondDlg : public CCondPanel {
    Q_OBJECT
public:
    explicit CComboCondDlg(QWidget* parent);
    BOOL UpdateData(BOOL save = TRUE) override;
    QString m_strText;
    QComboBox* m_pCombo;
};

class CImportanceDlg : public CCondPanel {
    Q_OBJECT
public:
    explicit CImportanceDlg(QWidget* parent);
    BOOL UpdateData(BOOL save = TRUE) override;
    int m_nSel = 0;
    QComboBox* m_pCombo;
};

// One edit with a hint; CPhoneCondDlg, CEmailAddrDlg and CTitleCondDlg.
class CTextCondDlg : public CCondPanel {
    Q_OBJECT
public:
    CTextCondDlg(QWidget* parent, UINT templateId, int editId, const QString& hint);
    BOOL UpdateData(BOOL save = TRUE) override;
    QString m_strText;
    QLineEdit* m_pEdit;
};

class CPhoneCondDlg : public CTextCondDlg {
    Q_OBJECT
public:
    explicit CPhoneCondDlg(QWidget* parent)
        : CTextCondDlg(parent, 220, 1023, vl::strings::DialogText(220, kPanelNote)) {}
    QString& m_strNumber = m_strText;
};

class CEmailAddrDlg : public CTextCondDlg {
    Q_OBJECT
public:
    explicit CEmailAddrDlg(QWidget* parent)
        : CTextCondDlg(parent, 393, 1001, vl::strings::DialogText(393, kPanelNote)) {}
    QString& m_strAddress = m_strText;
};

class CTitleCondDlg : public CTextCondDlg {
    Q_OBJECT
public:
    explicit CTitleCondDlg(QWidget* parent) : CTextCondDlg(parent, 394, 1001, {}) {}
    QString& m_strTitle = m_strText;
};

// Radio buttons; the member is the index of the checked one.
class CRadioCondDlg : public CCondPanel {
    Q_OBJECT
public:
    CRadioCondDlg(QWidget* parent, UINT templateId, const QList<QPair<int, QString>>& buttons);
    BOOL UpdateData(BOOL save = TRUE) override;
    int m_nIndex = 0;
    QList<QRadioButton*> m_buttons;
};

class CSendStatusDlg : public CRadioCondDlg {
    Q_OBJECT
public:
    explicit CSendStatusDlg(QWidget* parent)
        : CRadioCondDlg(parent, 395, {{1297, vl::strings::DialogText(395, 1297)}, {1300, vl::strings::DialogText(395, 1300)}, {1298, vl::strings::DialogText(395, 1298)}, {1299, vl::strings::DialogText(395, 1299)}}) {}
    int& m_nStatus = m_nIndex;
};

class CMsgKindDlg : public CRadioCondDlg {
    Q_OBJECT
public:
    explicit CMsgKindDlg(QWidget* parent) : CRadioCondDlg(parent, 396, {{1298, vl::strings::DialogText(396, 1298)}, {1299, vl::strings::DialogText(396, 1299)}}) {}
    int& m_nKind = m_nIndex;   // 0 voice message, 1 contact number
};
