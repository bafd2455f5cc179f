#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// The SMTP mail component: set it up with its properties, add recipients and attachments, send
// once. Every setter answers whether the value was taken; a refused value ends the caller's send
// as failed. One object is used by one thread at a time; objects on several threads are independent.
namespace vl::mail {

// Recipient kinds.
constexpr int kRecipientTo = 1;
constexpr int kRecipientCc = 2;

// Authentication modes: 0 none; 1 log on with the account and password, by the strongest
// mechanism the server offers.
constexpr int kAuthNone = 0;
constexpr int kAuthLogin = 1;

// Attachment options: 1 a file of the program (a recording), 2 a file the user chose. Both are
// attached the same way, as a base64 part named after the file.
constexpr int kAttachProgramFile = 1;
constexpr int kAttachUserFile = 2;

// Result codes of Send.
enum SendResult : int {
    kSent = 0,
    kErrUnknown = 1,
    kErrNoMessage = 2,
    kErrNoMemory = 3,
    kErrContent = 4,
    kErrSenderAddress = 5,
    kErrCommunication = 6,
    kErrToAddress = 7,
    kErrCcAddress = 8,
    kErrConnect = 9,
    kErrAttachmentOpen = 10,
    kErrAttachmentRead = 11,
    kErrDiskFull = 12,
    kErrNoServer = 15,
    kErrSocket = 16,
    kErrHostNotFound = 17,
    kErrServerReply = 18,
    kErrThread = 19,
    kErrCancelled = 20,
    kErrConnectTimeout = 21,
    kErrReplyTimeout = 22,
    kErrAuthFailed = 24,
    kErrAuthNotSupported = 25,
    kErrAuthProtocol = 26,
};

// Called while the message goes out with the bytes handed to the connection so far and the
// message's whole size; returning 0 cancels the send (result 20).
using ProgressCallback = int (*)(void* user, std::int64_t sent, std::int64_t total);

// Whether a failed send may succeed later as it stands: nothing listening, no answer in time,
// the connection dropped, or a 4xx reply. A 5xx reply and a message or setting the server never
// saw (an address, a missing attachment, no server) are final.
bool IsTemporaryFailure(int result, int replyCode);

class SmtpMail {
public:
    // Null when the mail library cannot be started.
    static std::unique_ptr<SmtpMail> Create();
    ~SmtpMail();
    SmtpMail(const SmtpMail&) = delete;
    SmtpMail& operator=(const SmtpMail&) = delete;

    // "host", "host:port", "smtp://host[:port]" or "smtps://host[:port]". Plain SMTP (port 25
    // by default) switches to TLS by STARTTLS whenever the server offers it; smtps and port 465
    // speak TLS from the start.
    bool SetMailServer(const QString& server);
    bool SetFromAddr(const QString& address);
    bool SetAuthMode(int mode);
    bool SetAccount(const QString& account);
    bool SetPassword(const QString& password);   // kept for the send only, never written anywhere
    bool AddRecipient(const QString& name, const QString& address, int kind);

    // The numeric header-encoding setting: 1 writes header texts outside ASCII as UTF-8 encoded
    // words (also the default). The text setting names the message format: "MIME" (the default).
    // Other values are refused.
    bool SetHeaderEncoding(int value);
    bool SetMessageFormat(const QString& format);

    bool SetSubject(const QString& subject);
    bool SetBodyText(const QString& body);
    // The file is read when the message is sent; `number` receives the attachment's number (1, 2 ...).
    bool AddAttachment(const QString& path, int option, int* number = nullptr);
    bool SetProgressCallback(ProgressCallback callback, void* user);

    // Certificate authorities to trust for TLS in place of the system's (a private authority).
    bool SetCaFile(const QString& path);
    // Seconds to wait for the connection and for each server reply (default 60).
    bool SetTimeout(int seconds);
    // Seconds the whole send may take at most (0, the default: no bound beyond the above).
    bool SetTotalTimeout(int seconds);

    // Connects, sends the message once and disconnects. 0 when the server took the message.
    int Send();

    // The last reply line of the server in the last send (for diagnostics; it holds no secret),
    // and its three-digit code (0 when the server said nothing).
    QString LastServerReply() const;
    int LastReplyCode() const;

    struct Impl;

private:
    SmtpMail();
    std::unique_ptr<Impl> d;
};

}   // namespace vl::mail
