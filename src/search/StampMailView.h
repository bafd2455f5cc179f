#pragma once
// The message-queue list of the information-search frame: voice messages sent or to be sent by
// e-mail or by telephone and the replies recorded on delivery calls, with their delivery state,
// their deletion (with the recording once no queued message uses it), playing and the hand-over
// to the message dialog, the send-mail dialog and the dial window. UI thread only.
#include "search/SearchView.h"

#include <QDateTime>
#include <functional>
#include <memory>

class CStampMailSet;
class CDateRangeDlg;
class CEmailAddrDlg;
class CTitleCondDlg;
class CSendStatusDlg;

class CStampMailView : public CSearchView {
    Q_OBJECT
public:
    enum Column { kState,
                  kTo,
                  kTitle,
                  kSendTime,
                  kResult,
                  kId,
                  kFile,
                  kSendKind,
                  kCompressed,
                  kMailCc,
                  kMemo,
                  kColumnCount };

    explicit CStampMailView(QWidget* parent = nullptr);
    ~CStampMailView() override;

    void OnInitialUpdate() override;
    BOOL BuildAndRun(int criterion) override;
    void DeleteSelected() override;
    void ShowDetails() override;
    void PlaySelected() override;
    void MailSelected() override;
    void DialSelected() override;

    // The message dialog (returns whether it closed with anything but Cancel), the send-mail
    // dialog and the dial window, for the row at m_nSelMark (dial: -1 without a selection).
    using DetailsAction = std::function<bool(CStampMailView&, const QString& id, int openMode)>;
    using RowAction = std::function<void(CStampMailView&)>;
    static void SetRowActions(DetailsAction details, RowAction mail, RowAction dial);

    CDateRangeDlg* m_pDatePanel = nullptr;
    CEmailAddrDlg* m_pEmailPanel = nullptr;
    CTitleCondDlg* m_pTitlePanel = nullptr;
    CSendStatusDlg* m_pSendStatusPanel = nullptr;
    std::unique_ptr<CStampMailSet> m_pStampMailSet;
    QString m_strSql;

    // A time stamp as the database gives it in text; not valid when it is none.
    static QDateTime StoredTime(const QString& text);

protected:
    QComboBox* CriterionCombo() const override;
    void OnViewMessage(UINT message, WPARAM wParam) override;

private:
    // The list row of a queue row read by the search, and its values read straight from the
    // driver (on the search's reader).
    static search::ListRow NewRow(const CStampMailSet& row);
    static void LoadRow(CStampMailSet& row, const ReadRow& read);
};
