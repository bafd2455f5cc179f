#pragma once
// The call-recording window: shows the call while it is recorded and, once the recording has
// stopped, writes the call history, finds or adds the customer and stores the recording's row;
// the user may then correct the customer and describe the call. Modeless, owned by the main
// window, hidden and shown again for every call. UI thread only (SetMode may be called on another
// thread and waits for the UI thread).
#include "data/CallInfoSet.h"
#include "data/CustomerSet.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QString>
#include <functional>

class CBackMainWnd;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

constexpr UINT WM_SELECTION_APPLY = WM_USER + 13;
constexpr UINT WM_SET_RECORD_MODE = WM_USER + 14;
constexpr UINT WM_RECORD_FILE_READY = WM_USER + 21;

// How the open information-search window learns of a customer added here (WM_ADDRBOOK_CHANGED
// with wParam 3); the program sets it, without it nobody is told.
void SetAddrBookChangedNotifier(std::function<void(WPARAM)> notifier);

// Drive and directory of a path with its trailing separator ("" for a bare name).
QString GetFolderOfPath(const QString& path);

class CCallInfoPage : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 130,
        IDC_START_TIME = 1029,
        IDC_NAME = 1356,
        IDC_PHONE = 1008,
        IDC_JUMIN = 1006,
        IDC_SECONDS = 1032,
        IDC_FILE = 1033,
        IDC_SIZE = 1034,
        IDC_IMPORTANCE = 1003,
        IDC_CONTENT = 1031,
        IDC_PARTIAL = 1370,
        IDC_JUMIN_PICK = 1030,
        IDC_JUMIN_COMBO = 1355,
        IDC_SUBCODE = 1007,
        IDC_PLAYER_EDIT = 1001,
        IDC_PLAYER_ICON = 1039,
    };
    enum { kPlayerPlaying = 100,
           kPlayerBusy = 101,
           kPlayerReady = 102 };
    enum { kModeRecording = 9,
           kModeStopped = 10 };
    static constexpr int kNameLimit = 40, kJuminLimit = 13, kContentLimit = 500, kSubCodeLimit = 20;

    CCallInfoPage();
    ~CCallInfoPage() override;

    // Makes the window (hidden) with the main window as its owner and opens its record sets.
    BOOL Create(CBackMainWnd* owner);
    bool IsWindow() const { return m_owner != nullptr; }
    void DestroyWindow();

    // A recording started (9) or stopped (10); returns once the window has handled it.
    void SetMode(int mode);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Dialog data: TRUE reads the controls into the members, FALSE shows the members.
    void UpdateData(BOOL save);
    void OnOK();
    void OnCancel();
    void OnPartialRecord();   // button 1370
    BOOL SaveCustomer(BOOL afterStop);
    BOOL StoreCallInfo(BOOL isNew);
    void SetPlayerState(int state);

    // The start time in the program language's order.
    static QString FormatStartTime(const QDateTime& t, int language);
    static QString FormatStoredTime(const QString& date, const QString& time, int language);
    // The number of the call as shown and stored: a dialled "<digit>,<number>" loses its
    // outside-line prefix, else a number that begins with the prefix setting (commas removed)
    // loses that prefix.
    static QString CallNumber(const QString& dialled, const QString& prefix);

    // Controls.
    QLineEdit* m_editStartTime = nullptr;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editPhone = nullptr;
    QLineEdit* m_editJumin = nullptr;
    QLineEdit* m_editSeconds = nullptr;
    QLineEdit* m_editFile = nullptr;
    QLineEdit* m_editSize = nullptr;
    QComboBox* m_comboImportance = nullptr;
    QPlainTextEdit* m_editContent = nullptr;
    QPushButton* m_btnPartial = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;      // hidden: Escape and the close box still cancel
    QComboBox* m_comboJuminPick = nullptr;   // hidden pick lists, filled by nothing
    QComboBox* m_comboJumin = nullptr;
    QLineEdit* m_editSubCode = nullptr;       // hidden
    QLineEdit* m_editPlayer = nullptr;        // hidden; takes the focus after a stop
    QPushButton* m_btnPlayerIcon = nullptr;   // hidden
    // Hidden player buttons: play, rewind, forward, pause, stop.
    QPushButton* m_btnPlay = nullptr;
    QPushButton* m_btnRewind = nullptr;
    QPushButton* m_btnForward = nullptr;
    QPushButton* m_btnPause = nullptr;
    QPushButton* m_btnStop = nullptr;

    // Dialog data.
    QString m_strStartTime, m_strName, m_strPhone, m_strJuminID, m_strFileName, m_strContent;
    QString m_strJuminPick, m_strJuminCombo, m_strSubCode;
    int m_nRecordSeconds = 0;
    int m_nFileSize = 0;
    int m_nImportance = 2;

    CCallInfoSet m_rsCallInfo;
    CCustomerSet m_rsCustomer;
    LONG m_lCustomerID = 0;
    LONG m_lCallInfoID = 0;
    int m_nPlayerState = kPlayerReady;
    BOOL m_bPartial = FALSE;
    BOOL m_bCancelled = FALSE;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override { OnCancel(); }
    void accept() override { OnOK(); }

private:
    void BuildControls();
    BOOL OnInitDialog();
    void OnRecordStarted();
    void OnRecordStopped();
    void NotifySearchWindow();
    // Moves WaveFile of the current row to its element name; keeps it when the move fails.
    void RenameToElementName();
    void RefreshFromRow();
    bool MoveToStoredRow();
    // Opens the recording set (closed first) on the rows of `filter`.
    bool OpenCallInfoRow(const QString& filter);
    QString StoredRowFilter() const;
    static inline const QString kNoRow = QStringLiteral("CallInfoID = 0");
    static inline const QString kLastRow = QStringLiteral("CallInfoID = (SELECT MAX(CallInfoID) FROM CallInfo)");

    CBackMainWnd* m_owner = nullptr;
};
