#pragma once
// The criterion panels of the search-condition bar: one is shown at a time beside the criterion
// combo. Each keeps its values in members that UpdateData() exchanges with its controls; the
// views read the members. Controls carry their dialog ids as object names.
#include "platform/WinTypes.h"

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;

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
    explicit CHourRangeDlg(QWidget* parent) : CNumberRangeDlg(parent, 137, 1018, "시 부터", 1020, "시 까지") {}
};

class CSecondsRangeDlg : public CNumberRangeDlg {
    Q_OBJECT
public:
    explicit CSecondsRangeDlg(QWidget* parent) : CNumberRangeDlg(parent, 221, 1021, "초 부터", 1022, "초 까지") {}
};

class CSizeRangeDlg : public CNumberRangeDlg {
    Q_OBJECT
public:
    explicit CSizeRangeDlg(QWidget* parent)
        : CNumberRangeDlg(parent, 141, 1026, "Byte 부터", 1027, "Byte 까지", "( 1K = 1024 Byte)") {}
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
        : CTextCondDlg(parent, 220, 1023, "예) 02-1234-5678 (전체번호), 02-123 (일부번호)") {}
    QString& m_strNumber = m_strText;
};

class CEmailAddrDlg : public CTextCondDlg {
    Q_OBJECT
public:
    explicit CEmailAddrDlg(QWidget* parent)
        : CTextCondDlg(parent, 393, 1001, "예) someone@example.com (전체주소), someone (일부주소)") {}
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
        : CRadioCondDlg(parent, 395, {{1297, "대기(예약)"}, {1300, "대기(예약안됨)"}, {1298, "완료"}, {1299, "에러"}}) {}
    int& m_nStatus = m_nIndex;
};

class CMsgKindDlg : public CRadioCondDlg {
    Q_OBJECT
public:
    explicit CMsgKindDlg(QWidget* parent) : CRadioCondDlg(parent, 396, {{1298, "음성메세지"}, {1299, "연락전화번호"}}) {}
    int& m_nKind = m_nIndex;   // 0 voice message, 1 contact number
};
