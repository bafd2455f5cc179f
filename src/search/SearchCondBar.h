#pragma once
// The search-condition bar at the top of the information-search frame: category, the category's
// criterion, its panel and an optional period. It owns the record sets the call-recording view
// works on. UI thread only.
#include "search/CondPanels.h"
#include "search/DialogBarEx.h"

#include <QDateTime>
#include <memory>

class CCallInfoSet;
class CVoiceMailSet;
class CCustomerGroupSet;
class CCustomerSet;
class CGroupSet;
class CQryAllInfoSet;
class CDetailBar;
class QCheckBox;
class QComboBox;
class QDateEdit;

class CSearchCondBar : public CDialogBarEx {
    Q_OBJECT
public:
    enum { IDD = 219,
           IDC_CATEGORY = 1000,
           IDC_RECORD = 1002,
           IDC_QUEUE = 1004,
           IDC_VOICE = 1007,
           IDC_PERIOD = 1028,
           IDC_FROM = 1005,
           IDC_TO = 1006,
           IDC_PANEL_FRAME = 1003 };

    explicit CSearchCondBar(QWidget* parent = nullptr);
    ~CSearchCondBar() override;

    int OnInitBar() override;
    BOOL UpdateData(BOOL save = TRUE) override;

    void ShowRecordPanel();
    void ShowQueuePanel();
    void ShowVoiceMailPanel();
    // Mode 6 refills the group names; other modes do nothing. Returns 1.
    int RefillList(int mode);

    // Shows the criterion combo of the category and hides the other two.
    void ShowCriterionCombo(int category);
    QList<CCondPanel*> Panels() const;

    QComboBox* m_cbCategory;
    QComboBox* m_cbVoice;
    QComboBox* m_cbQueue;
    QDateEdit* m_dpTo;
    QDateEdit* m_dpFrom;
    QComboBox* m_cbRecord;
    QCheckBox* m_chkPeriod;

    int m_bPeriod = 0;
    QDateTime m_dtFrom, m_dtTo;

    CCustomerCondDlg* m_pCustomerPanel = nullptr;
    CDateRangeDlg* m_pDatePanel = nullptr;
    CSizeRangeDlg* m_pSizePanel = nullptr;
    CComboCondDlg* m_pGroupPanel = nullptr;
    CHourRangeDlg* m_pHourPanel = nullptr;
    CSecondsRangeDlg* m_pSecondsPanel = nullptr;
    CImportanceDlg* m_pImportancePanel = nullptr;
    CPhoneCondDlg* m_pPhonePanel = nullptr;
    CDetailBar* m_pDetailBar = nullptr;
    CEmailAddrDlg* m_pEmailPanel = nullptr;
    CTitleCondDlg* m_pTitlePanel = nullptr;
    CSendStatusDlg* m_pSendStatusPanel = nullptr;
    CMsgKindDlg* m_pMsgKindPanel = nullptr;

    std::unique_ptr<CCallInfoSet> m_pCallInfoSet;
    std::unique_ptr<CVoiceMailSet> m_pVoiceMailSet;
    std::unique_ptr<CCustomerGroupSet> m_pCustomerGroupSet;
    std::unique_ptr<CCustomerSet> m_pCustomerSet;
    std::unique_ptr<CGroupSet> m_pGroupSet;
    std::unique_ptr<CQryAllInfoSet> m_pQryAllInfoSet;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPanel(QComboBox* combo, const QList<CCondPanel*>& panels);
    QWidget* m_pPanelHost = nullptr;
    bool m_bSetsOpen = false;
};
