#pragma once
#include <QDateTime>
#include <QWidget>

class QDateEdit;
class QTimeEdit;
class QRadioButton;
class QLabel;

// A bar of controls docked in the frame: its members are moved into the controls when it is
// created, and read back from them on request.
class CLogDialogBar : public QWidget {
    Q_OBJECT
public:
    explicit CLogDialogBar(unsigned dialogId, QWidget* parent = nullptr);
    unsigned GetDialogId() const { return m_nDialogId; }
    // Builds the controls and shows the members in them.
    void Create();
    // save true: controls -> members; false: members -> controls.
    virtual void UpdateData(bool save) = 0;

protected:
    virtual void CreateControls() = 0;
    QString Text(unsigned control) const;

private:
    unsigned m_nDialogId;
};

// The search bar (dialog 130): the period and the direction of the calls listed.
class CLogSearchBar : public CLogDialogBar {
    Q_OBJECT
public:
    enum Control : unsigned {
        IDC_FROM_DATE = 1002,
        IDC_TO_DATE = 1003,
        IDC_FROM_TIME = 1004,
        IDC_TO_TIME = 1005,
        IDC_SEPARATOR = 1006,
        IDC_OUTGOING = 1014,
        IDC_INCOMING = 1015,
    };

    explicit CLogSearchBar(QWidget* parent = nullptr);
    void UpdateData(bool save) override;

    // The period: date of the date picker with the time of the time picker.
    QDateTime GetFrom() const;
    QDateTime GetTo() const;

    QDateTime m_timeFromDate, m_timeFromTime, m_timeToDate, m_timeToTime;
    int m_nDirection = 0;   // 0 outgoing calls, 1 incoming calls

    QDateEdit* m_ctlFromDate = nullptr;
    QTimeEdit* m_ctlFromTime = nullptr;
    QDateEdit* m_ctlToDate = nullptr;
    QTimeEdit* m_ctlToTime = nullptr;
    QRadioButton* m_ctlOutgoing = nullptr;
    QRadioButton* m_ctlIncoming = nullptr;

signals:
    // A direction radio was clicked (1014 or 1015).
    void directionClicked(unsigned control);

protected:
    void CreateControls() override;
};

// The totals bar (dialog 131): the number of listed calls and their total talk time.
class CLogTotalsBar : public CLogDialogBar {
    Q_OBJECT
public:
    enum Control : unsigned {
        IDC_TOTAL_TIME = 1000,
        IDC_COUNT = 1001,
        IDC_COUNT_LABEL = 1008,
        IDC_TIME_LABEL = 1009,
    };

    explicit CLogTotalsBar(QWidget* parent = nullptr);
    void UpdateData(bool) override {}
    void SetItemText(unsigned control, const QString& text);
    QString GetItemText(unsigned control) const;

protected:
    void CreateControls() override;

private:
    QLabel* m_ctlCount = nullptr;
    QLabel* m_ctlTotalTime = nullptr;
};
