#pragma once
// The call-recording list of the information-search frame: searches QryAllInfo with the search
// bar's criterion, lists the recordings newest first with their customer and group, totals them in
// the detail bar and copies the chosen row into it. UI thread only.
#include "search/SearchView.h"

#include <QSqlQuery>

class CCallInfoSet;
class CCustomerGroupSet;
class CCustomerSet;
class CGroupSet;
class CQryAllInfoSet;
class CDetailBar;
class CDateRangeDlg;
class CCustomerCondDlg;
class CVelmoraView;

// The operations on the selected recordings (delete, save, play, mail, mail client, dial). The view
// tests the selection first; the program installs the implementation.
class IRecordActions {
public:
    virtual ~IRecordActions() = default;
    virtual void DeleteSelected(CVelmoraView&) {}
    virtual void SaveSelected(CVelmoraView&, BOOL /*confirm*/) {}
    virtual void PlaySelected(CVelmoraView&) {}
    virtual void MailSelected(CVelmoraView&) {}
    virtual void MailClientSelected(CVelmoraView&) {}
    virtual void DialSelected(CVelmoraView&) {}
    // Called after a row was copied into the detail bar while a save asked for it (m_bReselect).
    virtual void RefreshSavedRow(CVelmoraView&) {}
};

class CVelmoraView : public CSearchView {
    Q_OBJECT
public:
    enum Column { kType,
                  kName,
                  kPhone,
                  kStartDate,
                  kStartTime,
                  kEndDate,
                  kEndTime,
                  kDuration,
                  kFile,
                  kFileSize,
                  kNotes,
                  kPriority,
                  kFax,
                  kMobile,
                  kHomePhone,
                  kEmail,
                  kCode,
                  kGroup,
                  kCompressed,
                  kCustomerId,
                  kAddress,
                  kJuminId,
                  kColumnCount };

    explicit CVelmoraView(QWidget* parent = nullptr);
    ~CVelmoraView() override;

    void OnInitialUpdate() override;
    BOOL BuildAndRun(int criterion) override;
    void ClearDetail();

    void DeleteSelected() override;
    void SaveSelected(BOOL confirm) override;
    void PlaySelected() override;
    void MailSelected() override;
    void MailClientSelected() override;
    void DialSelected() override;

    static void SetActions(IRecordActions* actions);
    static int RowImage(LONG compressed, LONG sentToServer);

    CCallInfoSet* m_pCallInfoSet = nullptr;
    CCustomerGroupSet* m_pCustomerGroupSet = nullptr;
    CCustomerSet* m_pCustomerSet = nullptr;
    CGroupSet* m_pGroupSet = nullptr;
    CQryAllInfoSet* m_pQryAllInfoSet = nullptr;
    CDetailBar* m_pDetailBar = nullptr;
    CDateRangeDlg* m_pDatePanel = nullptr;
    CCustomerCondDlg* m_pCustomerPanel = nullptr;
    QString m_strWork, m_strFilter, m_strCode, m_strSavedCode;
    qint64 m_nTotalSeconds = 0, m_nTotalBytes = 0;
    int m_nSavedSelMark = -1;
    BOOL m_bReselect = FALSE;
    BOOL m_bInitialised = FALSE;
    char m_chSavedStatusI = 0;

protected:
    QComboBox* CriterionCombo() const override;
    void ClearResults() override;
    void OnRowChosen() override;
    void OnViewMessage(UINT message, WPARAM wParam) override;

private:
    // The list row of the query's current row, added to the totals (on the search's reader).
    static search::ListRow NewRow(const ReadRow& row, BlockTotals& totals);
    void CopySelectedRow();
    void ShowTotals();
};
