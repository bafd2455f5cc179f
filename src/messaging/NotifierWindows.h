#pragma once
// The two hidden windows of the notifier thread: the queued-message sender, which delivers the
// due rows of the outgoing queue by e-mail or hands them to the call thread for a delivery call,
// and the voice-mail notifier, which announces new voice mail by e-mail and by a notification
// call. Each is a QObject living on the thread that made it (the notifier thread in the
// program), with its timer on a vl::TimerHost there, so its ticks follow the current clock.
//
// Threads: everything runs on the owning thread, except what the call thread reads through
// IStampMailSender / IVoiceMailNotifier during a call (the current row's id, recipient and file,
// the delivery flag, the announced message), which is safe from any thread.
#include "callproc/CallThread.h"
#include "data/MessageSets.h"
#include "platform/WinTypes.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

namespace vl {
class TimerHost;
}

constexpr UINT IDT_QUEUE_CHECK = 202;   // queued-message sender: the queue's due times
constexpr UINT IDT_NOTIFY_CALL = 101;   // voice-mail notifier: the notification call
constexpr UINT IDT_NOTIFY_MAIL = 102;   // voice-mail notifier: the e-mail notice tried again
constexpr UINT kNotifierTimerMs = 30000;

// ---- the queued-message sender

class CStampMailNotifyWnd final : public QObject, public IStampMailSender {
public:
    explicit CStampMailNotifyWnd(ICallPoster& poster = ThreadPoster());
    ~CStampMailNotifyWnd() override;   // no longer reachable by the call thread
    CStampMailNotifyWnd(const CStampMailNotifyWnd&) = delete;
    CStampMailNotifyWnd& operator=(const CStampMailNotifyWnd&) = delete;

    // Makes the window reachable (g_pStampMailSender, theApp.m_pStampMailNotifyWnd) and scans.
    BOOL Create();

    // ---- IStampMailSender
    // Scans the queue: rows more than 8 hours overdue expire, the latest due row (else the
    // earliest future one) is selected and the timer armed. Only re-arms the timer while a
    // delivery call runs.
    void CheckQueue() override;
    bool IsSending() const override { return m_bSending.load(); }
    void ClearSending() override { m_bSending = false; }
    LONG CurrentMessageId() const override { return m_nCurId.load(); }
    QString CurrentRecipient() const override;     // the row's fto as stored
    QString CurrentMessageFile() const override;   // the first file of its attachments

    // Timer 202: the selected row goes out once it is due and the line is free.
    void OnTimer(UINT id);
    // A row is selected, its send time has come and the line is idle.
    bool IsDue() const;
    void SendByMail();
    void SendByPhone();
    bool IsTimerSet(UINT id) const;

    // The entries of a list separated by `separator` (0: ';'), each without the blanks around
    // it; empty entries (a list beginning or ending with the separator, or two in a row) give
    // none. Also kept in m_arrAddresses by the member form.
    static QStringList SplitAddressList(const QString& list, QChar separator = QChar());
    int SplitAddressListInto(const QString& list, QChar separator = QChar());
    // The number to dial for a stored recipient: the text from its first dialling character on
    // (a picked number is stored as its label, a blank and the number).
    static QString DialNumberOf(const QString& recipient);

    QStringList m_arrAddresses;

private:
    void SetTimer(UINT id, UINT ms);
    void KillTimer(UINT id);
    void Select();   // copies the set's current row into the members

    ICallPoster& m_poster;
    CStampMailSet m_stampSet;
    std::unique_ptr<vl::TimerHost> m_timers;

    std::atomic<bool> m_bSending{false};
    std::atomic<LONG> m_nCurId{0};
    LONG m_nLastId = 0;
    int m_nTries = 0;

    // The selected row; the call thread reads the recipient and the file during a delivery call.
    mutable std::mutex m_rowLock;
    QString m_strAttachFile, m_strTo, m_strCc, m_strBcc, m_strTitle, m_strText, m_strPrefix;
    LONG m_nSendKind = 0;
    QDateTime m_tCurSendTime;   // invalid: none selected
};

// ---- the voice-mail notifier

class CVmsNotifyWnd final : public QObject, public IVoiceMailNotifier {
public:
    explicit CVmsNotifyWnd(ICallPoster& poster = ThreadPoster());
    ~CVmsNotifyWnd() override;
    CVmsNotifyWnd(const CVmsNotifyWnd&) = delete;
    CVmsNotifyWnd& operator=(const CVmsNotifyWnd&) = delete;

    // Makes the window reachable (g_pVoiceMailNotifier, theApp.m_pVmsNotifyWnd); with a main
    // window, after a second, shows the pending count; checks; then resets the call thread.
    BOOL Create();

    // ---- IVoiceMailNotifier
    // Today's first message not yet announced: e-mailed at once when that notice is on, and
    // the notification call's timer armed when that notice is on and it was not called about.
    void CheckNewMessages() override;
    LONG CurrentCallInfoId() const override { return m_lCurCallInfoID.load(); }

    // Sends the notices of today's messages not yet e-mailed, the first first, and stores each
    // outcome: sent, refused for good (logged with the server's reply), or, when the server
    // could not take it now, kept for timer 102 after a pause that grows with each try (the
    // other notices wait with it) until the tries are used up.
    void SendNotifyMail();
    // Timer 101: the notification call once the line is free (or the message marked done on a
    // day without calls). Timer 102: the e-mail notices tried again.
    void OnTimer(UINT id);
    bool IsTimerSet(UINT id) const;

    CVMSInfoSet m_vmsSet;

private:
    void SetTimer(UINT id, UINT ms);
    void KillTimer(UINT id);

    ICallPoster& m_poster;
    std::unique_ptr<vl::TimerHost> m_timers;
    // One notice: true when it was settled (sent, or failed for good) so the next may follow.
    bool SendOneNotice();

    std::atomic<LONG> m_lCurCallInfoID{0};
    LONG m_NotifiedEmail = 0, m_NotifiedTel = 0;
    BOOL m_fVoice = FALSE;
    LONG m_nMailRowId = 0;   // the notice being tried again, and how often it was tried
    int m_nMailTries = 0;
};

// The creator of TM_NOTIFIER_START (SetNotifierWindowCreator): makes both windows on the calling
// thread, the sender first, and destroys them on that thread when its loop ends. A second start
// while they exist does nothing.
void CreateNotifierWindows();
// Destroys both windows now (on the thread that made them); nothing when there are none.
void DestroyNotifierWindows();
