#pragma once
// The received voice-mail list of the information-search frame: messages and contact numbers
// that callers left with the answering machine, whether each was heard, and their deletion and
// playing (which marks a message heard). Each change updates the main window's waiting count.
// UI thread only.
#include "search/SearchView.h"

#include <functional>
#include <memory>

class CVMSInfoSet;
class CDateRangeDlg;
class CMsgKindDlg;

class CVoiceMailView : public CSearchView {
    Q_OBJECT
public:
    enum Column { kCompressed,
                  kVoice,
                  kReceived,
                  kLength,
                  kNumber,
                  kFile,
                  kId,
                  kState,
                  kIsVoice,
                  kCompressedValue,
                  kColumnCount };

    explicit CVoiceMailView(QWidget* parent = nullptr);
    ~CVoiceMailView() override;

    void OnInitialUpdate() override;
    BOOL BuildAndRun(int criterion) override;
    void MarkContactNumbersRead();
    void DeleteSelected() override;
    void PlaySelected() override;
    void MailSelected() override;
    void MailClientSelected() override;
    void DialSelected() override;
    BOOL SelectedIsVoice() const override { return m_bSelectedIsVoice; }

    // The message file of a row: the voice-mail folder and the row's file name.
    QString MessageFile(int row) const;
    static QString ReceivedText(const QString& startDate, const QString& startTime);

    // Sending by mail, handing to the mail client and dialling, for the row at m_nSelMark.
    using RowAction = std::function<void(CVoiceMailView&)>;
    static void SetRowActions(RowAction mail, RowAction mailClient, RowAction dial);

    CDateRangeDlg* m_pDatePanel = nullptr;
    CMsgKindDlg* m_pMsgKindPanel = nullptr;
    std::unique_ptr<CVMSInfoSet> m_pVmsInfoSet;
    QString m_strSql;
    BOOL m_bSelectedIsVoice = FALSE;

protected:
    QComboBox* CriterionCombo() const override;
    void ClearResults() override;
    void OnRowChosen() override;
    void OnViewMessage(UINT message, WPARAM wParam) override;

private:
    // The list row of a message read by the search (on the search's reader).
    static search::ListRow NewRow(const ReadRow& row);
    void FillEnded();
    BOOL m_bMarkAfterFill = FALSE;   // the first load marks the contact numbers once listed
    void UpdateMessageCount();
    bool OpenById(const QString& id);
    // Marks the set's current row as heard by telephone and by e-mail.
    void MarkHeard();
};
