#pragma once
#include "platform/mail/SmtpMail.h"

#include <QList>
#include <QString>
#include <cstdint>

class QProgressBar;

// One e-mail of the program: the mail component is made, set up from the mail settings (server
// `SMTPAddr`, sender User `strEmail`, the ESMTP account when `fESMTPUse` is on), sends once on
// the calling thread and is released again.
struct MailRecipient {
    QString address;
    int kind = vl::mail::kRecipientTo;
};

struct MailAttachment {
    QString path;
    int option = vl::mail::kAttachProgramFile;
};

struct MailRequest {
    QList<MailRecipient> recipients;   // in the order they are given to the component
    bool mimeSettings = false;         // the compose panel and the send-mail dialog set the MIME settings
    QString subject;
    QString body;
    QList<MailAttachment> attachments;
    vl::mail::ProgressCallback progress = nullptr;   // with `progressUser` as its user value
    void* progressUser = nullptr;
    int replyTimeout = 0;   // seconds for the connection and each reply; 0: the component's own
    int totalTimeout = 0;   // seconds for the whole send; 0: no bound beyond the replies'
};

struct MailOutcome {
    bool completed = false;   // false: the component could not be made or refused a value
    int result = -1;          // the component's result code when completed (0 = sent)
    QString reply;            // the server's last reply line, when it said anything
    int replyCode = 0;
    bool sent() const { return completed && result == vl::mail::kSent; }
    // A failure that may pass as it stands when tried again later.
    bool temporary() const { return completed && vl::mail::IsTemporaryFailure(result, replyCode); }
};

MailOutcome SendMailRequest(const MailRequest& request);

// Text of a result code: string 61596 + n; codes outside 1 to 26 (and a send that did not
// complete) get the text of 1, the unknown error.
QString MailResultText(int result);

// Progress callback for a progress bar with the range 0 to 100 as its user value: the bar
// shows sent x 100 / total (a total of 0 leaves it); always goes on.
int MailProgressToBar(void* progressBar, std::int64_t sent, std::int64_t total);
