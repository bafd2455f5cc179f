#pragma once
#include "data/MessageSets.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QIcon>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

// The transfer window: a list of named extensions (MRUInfo rows with Flag 3) and one big button
// that first dials the chosen extension and, pressed again, completes the transfer. The main
// window owns one and runs it modally during a call. UI thread only.
class CTransferDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 406,
        IDC_TRANSFER = 1,
        IDC_HANGUP = 2,
        IDC_NAME = 1000,
        IDC_EXTENSION = 1023,
        IDC_NEW = 1036,
        IDC_SAVE = 1037,
        IDC_DELETE = 1046,
        IDC_CLOSE_ONLY = 3,
        IDI_TRANSFER = 407,
        IDI_COMPLETE = 408,
        kExtensionLimit = 20,
        kFlagExtension = 3,
    };
    // Button states.
    enum { kStateNew = 0,
           kStateChanged = 1,
           kStateShown = 3 };

    explicit CTransferDlg(QWidget* parent = nullptr);
    ~CTransferDlg() override;

    // Opens the dialog afresh and runs it; returns when it is closed.
    int DoModal();
    void OnInitDialog();

    void OnNew();         // "등록"
    void OnSave();        // "저장"
    void OnDelete();      // "삭제"
    void OnTransfer();    // "돌려주기" (also Enter)
    void OnHangUp();      // "전화끊기" (also Esc and the close box)
    void OnCloseOnly();   // "취소"

    int GetState() const { return m_nState; }
    QComboBox* NameCombo() const { return m_comboName; }
    QLineEdit* ExtensionEdit() const { return m_editExtension; }
    QPushButton* TransferButton() const { return m_btnTransfer; }
    QPushButton* NewButton() const { return m_btnNew; }
    QPushButton* SaveButton() const { return m_btnSave; }
    QPushButton* DeleteButton() const { return m_btnDelete; }
    QIcon TransferIcon() const { return m_hIconTransfer; }
    QIcon CompleteIcon() const { return m_hIconComplete; }

    QString m_strExtension;
    BOOL m_bListMode = FALSE;   // an existing entry is shown
    BOOL m_bFirstPress = TRUE;
    BOOL m_bTransferring = FALSE;   // the extension was dialled; cleared by the main window before each opening
    BOOL m_bCloseOnly = FALSE;      // closed with "취소": the call goes on

protected:
    void accept() override { OnTransfer(); }
    void reject() override { OnHangUp(); }

private:
    void FillList();
    void SetState(int state);
    void ShowRow(int index);
    void OnNameSelected(int index);
    void OnTextEdited();
    // Moves the set to the row at `index`, counted from the first; false when there is none.
    bool MoveToRow(int index);

    CMruSet m_rsMru;
    int m_nState = kStateNew;
    int m_nShown = -1;   // the list entry shown
    QString m_strShownName, m_strShownExtension;
    QIcon m_hIconTransfer, m_hIconComplete;
    QComboBox* m_comboName = nullptr;
    QLineEdit* m_editExtension = nullptr;
    QPushButton* m_btnTransfer = nullptr;
    QPushButton* m_btnNew = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnHangUp = nullptr;
    QPushButton* m_btnCloseOnly = nullptr;
};
