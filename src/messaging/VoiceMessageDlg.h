#pragma once
// The voice-message sheet: a message written for delivery by e-mail (the mail compose page) or by
// telephone (the send-by-phone page), sent at once, queued for a chosen time or saved. Every
// message it stores is a new row of the outgoing queue, picked up by the queued-message sender.
#include "callproc/CallThread.h"
#include "data/MessageSets.h"
#include "messaging/ComposeSupport.h"
#include "platform/WinTypes.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QWidget>
#include <memory>

class CVoiceMessageDlg;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTimeEdit;

// The small dialog that chooses a send time; both pickers start at the time of construction.
class CSetTimeDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 373,
           IDC_DATE = 1246,
           IDC_TIME = 1247 };
    explicit CSetTimeDlg(QWidget* parent = nullptr);
    void accept() override;   // the pickers into the members

    QDateTime m_tmDate, m_tmTime;
    QDateEdit* DatePicker() const { return m_date; }
    QTimeEdit* TimePicker() const { return m_time; }

private:
    QDateEdit* m_date;
    QTimeEdit* m_time;
};

// What the two pages share: subject, text, voice file, send time, and storing rows.
class CVoicePage : public QWidget {
    Q_OBJECT
public:
    enum {
        IDC_RECORD = 1536,
        IDC_SUBJECT = 1001,
        IDC_TEXT = 1031,
        IDC_SET_TIME = 1156,
        IDC_SEND_TIME = 1006,
        kSubjectLimit = 100,
        kTextLimit = 1024,
    };
    CVoicePage(CVoiceMessageDlg* sheet, ICallPoster& poster, int messageFileId);
    ~CVoicePage() override;

    virtual void OnInitDialog() = 0;
    virtual BOOL OnSend() = 0;
    virtual BOOL OnSave() = 0;
    void OnRecord();
    void OnSetTime();

    QString m_strSubject, m_strText, m_strSendTime, m_strMessageFile, m_strWaveName, m_strVoiceFile;
    QDateTime m_tmSendDate, m_tmSendTime;
    int m_nOpenMode = 0;

    QLineEdit* SubjectEdit() const { return m_editSubject; }
    QPlainTextEdit* TextEdit() const { return m_editText; }
    QLineEdit* MessageFileEdit() const { return m_editFile; }
    QLineEdit* SendTimeEdit() const { return m_editSendTime; }

protected:
    void PeekVoiceFile();
    // Opens the sheet's row; false when it is missing.
    bool OpenSheetRow();
    // The stored row's send time, subject and text.
    void LoadStored();
    void TakeFields();
    void ShowFields();
    bool IsSendNow() const { return m_strSendTime == SendNowText(); }
    QDateTime SendTimeValue() const;
    // The file the stored rows name: a new message's recording takes its peeked number; an
    // opened message gets a copy under a new number. Empty when no number could be taken for a copy.
    QString TakeStoredFile();
    // A new row filled by `fill` and stored with its own reply id; false when not stored.
    bool AddRow(const std::function<void(CStampMailSet&)>& fill);
    void WakeSender(std::uint32_t afterMs);

    CVoiceMessageDlg* m_pSheet;
    ICallPoster& m_poster;
    CStampMailSet m_stampSet;
    QLineEdit* m_editSubject;
    QPlainTextEdit* m_editText;
    QLineEdit* m_editFile;
    QLineEdit* m_editSendTime;
    QPushButton* m_btnRecord;
    QPushButton* m_btnSetTime;
};

// "메일로 보내기": To and Cc recipients, the voice file, further attachments.
class CMailComposeDlg : public CVoicePage {
    Q_OBJECT
public:
    enum {
        IDD = 197,
        IDC_TO_PICK = 1312,
        IDC_CC_PICK = 1313,
        IDC_TO = 1314,
        IDC_CC = 1315,
        IDC_MESSAGE_FILE = 1007,
        IDC_ATTACH = 1036,
        IDC_ATTACHMENTS = 1316,
        IDC_PROGRESS = 1103,
    };
    CMailComposeDlg(CVoiceMessageDlg* sheet, ICallPoster& poster);
    ~CMailComposeDlg() override;

    void OnInitDialog() override;
    BOOL OnSend() override;
    BOOL OnSave() override;
    void OnPickRecipients();
    void OnAttach();

    QString m_strTo, m_strCc, m_strAttachments;

    IRecipientBox* ToBox() const { return m_boxTo.get(); }
    IRecipientBox* CcBox() const { return m_boxCc.get(); }
    IRecipientBox* AttachmentBox() const { return m_boxAttach.get(); }
    QProgressBar* ProgressBar() const { return m_progress; }

private:
    void JoinLists();
    // True when the mail was not sent.
    BOOL SendMail();
    bool StoreMessage(LONG sendFlag, LONG result);

    std::unique_ptr<IRecipientBox> m_boxTo, m_boxCc, m_boxAttach;
    QProgressBar* m_progress;
};

// "전화로 보내기": the numbers to call with an outside-line prefix and the recorded message.
class CSendByPhoneDlg : public CVoicePage {
    Q_OBJECT
public:
    enum {
        IDD = 383,
        IDC_NUMBER_PICK = 1312,
        IDC_PREFIX = 1003,
        IDC_NUMBERS = 1000,
        IDC_MESSAGE_FILE = 1002,
    };
    CSendByPhoneDlg(CVoiceMessageDlg* sheet, ICallPoster& poster);
    ~CSendByPhoneDlg() override;

    void OnInitDialog() override;
    BOOL OnSend() override;
    BOOL OnSave() override;
    void OnPickNumbers();

    IRecipientBox* NumberBox() const { return m_boxNumbers.get(); }
    QComboBox* PrefixBox() const { return m_comboPrefix; }

private:
    bool StoreRows(LONG sendFlag);

    std::unique_ptr<IRecipientBox> m_boxNumbers;
    QComboBox* m_comboPrefix;
};

// The address book's selected entry for a message opened from the address book window.
struct AddressBookSelection {
    QString kind;    // "U" a customer, else a group
    QString name;    // the shown name (the group's name for a group)
    QString email;   // the customer's e-mail column
};

class CVoiceMessageDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 385,
           IDC_TAB = 1262,
           IDC_PAGE_FRAME = 1261,
           IDC_SEND = 1066,
           kFromAddressBook = 100 };

    explicit CVoiceMessageDlg(QWidget* parent = nullptr, ICallPoster& poster = ThreadPoster());
    ~CVoiceMessageDlg() override;

    // Makes the pages and shows the page of the open mode (done by DoModal when not yet done).
    void OnInitDialog();
    int DoModal();
    void ShowPage(BOOL phone);
    void OnSend();
    void OnSave();
    void done(int result) override;   // keeps the position

    int m_nMode = 0;                        // 100 when opened by the address book window
    AddressBookSelection m_addrSelection;   // with m_nMode 100
    QString m_strRowId;                     // the stored row to open, in decimal
    int m_nOpenMode = 0;                    // 0 new, 1 a stored e-mail message, 2 a stored telephone message

    CMailComposeDlg* MailPage() const { return m_pageMail; }
    CSendByPhoneDlg* PhonePage() const { return m_pagePhone; }
    QTabBar* TabBar() const { return m_tab; }
    QPushButton* SendButton() const { return m_btnSend; }
    QPushButton* SaveButton() const { return m_btnSave; }
    QPushButton* CancelButton() const { return m_btnCancel; }

private:
    CVoicePage* CurrentPage() const;

    ICallPoster& m_poster;
    bool m_bInitialised = false;
    QTabBar* m_tab;
    QWidget* m_frame;
    CMailComposeDlg* m_pageMail = nullptr;
    CSendByPhoneDlg* m_pagePhone = nullptr;
    QPushButton* m_btnSend;
    QPushButton* m_btnSave;
    QPushButton* m_btnCancel;
};
