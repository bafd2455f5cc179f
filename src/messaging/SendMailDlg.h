#pragma once
// The send-mail dialog of the information-search lists: addresses, describes and sends a
// recording or voice message by e-mail, and files the sent message in the outgoing queue with a
// copy of the recording; and the hand-off of a file to the desktop's mail program.
#include "data/MessageSets.h"
#include "messaging/ComposeSupport.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QString>
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class CSendMailDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 411,
        IDC_TO_PICK = 1312,
        IDC_CC_PICK = 1313,
        IDC_TO = 1314,
        IDC_CC = 1315,
        IDC_SUBJECT = 1001,
        IDC_BODY = 1031,
        IDC_ATTACHMENTS = 1316,
        IDC_PLAY = 1036,
        IDC_PROGRESS = 1305,
        IDC_SEND = 1333,
    };

    explicit CSendMailDlg(QWidget* parent = nullptr);
    ~CSendMailDlg() override;

    // Fills the controls from the members (done by DoModal when not yet done).
    void OnInitDialog();
    // Runs the dialog; it always ends with Cancel.
    int DoModal();

    void OnPickRecipients();   // 1312 and 1313
    void OnAttachmentSelected();
    void OnPlay();
    void Send();
    // Files the sent message in the queue under a copy of the first attachment.
    void RecordSentMail();

    // The name a copy of `source` is filed under: "<n>_<k+1>" for a name ending in "_" and three
    // digits k, else "<name>_001", both with ".wav".
    static QString NextCopyName(const QString& source);

    // Set by the opener.
    QString m_strBody, m_strSubject;
    int m_nCompressed = 0;
    QString m_strCc, m_strTo;
    QString m_strAttachments;   // ';'-separated; after the start the first attachment alone
    // Own.
    QString m_strMoreAttachments;
    int m_bFirstExists = 1;

    IRecipientBox* ToBox() const { return m_boxTo.get(); }
    IRecipientBox* CcBox() const { return m_boxCc.get(); }
    QLineEdit* SubjectEdit() const { return m_editSubject; }
    QPlainTextEdit* BodyEdit() const { return m_editBody; }
    QComboBox* AttachmentBox() const { return m_comboAttach; }
    QPushButton* PlayButton() const { return m_btnPlay; }
    QPushButton* SendButton() const { return m_btnSend; }
    QProgressBar* ProgressBar() const { return m_progress; }

private:
    void TakeControls();   // the controls' values into the members
    // Fills the row being added or edited as sent and stores it.
    void FileSentRow(const QString& fileName, bool added);

    CStampMailSet m_stampSet;
    bool m_bInitialised = false;
    std::unique_ptr<IRecipientBox> m_boxTo, m_boxCc;
    QLineEdit* m_editSubject = nullptr;
    QPlainTextEdit* m_editBody = nullptr;
    QComboBox* m_comboAttach = nullptr;
    QPushButton* m_btnPlay = nullptr;
    QPushButton* m_btnSend = nullptr;
    QProgressBar* m_progress = nullptr;
};

// Gives a file to the desktop's mail program with a subject and a note, for the user to address
// and send there. FALSE when the path is empty, there is no window, or the mail program is
// missing or failed; a user's abort counts as done.
BOOL SendViaMailClient(QWidget* window, const QString& filePath, const QString& subject, const QString& noteText);
