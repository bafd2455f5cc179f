#include "platform/mail/SmtpMail.h"
#include "platform/mail/MimeMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMimeDatabase>
#include <QUrl>

#include <curl/curl.h>
#include <cstring>
#include <mutex>
#include <new>

namespace vl::mail {

namespace {

// Objects may be created on several threads at once, so the library is started under call_once.
// The outcome is kept: after a failure, later Create() calls return null without another try.
bool GlobalInit()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

struct Recipient {
    QString name;
    QString address;
    int kind;
};

struct Attachment {
    QString path;
    int option;
};

enum class Stage { None,
                   Greeting,
                   Hello,
                   StartTls,
                   Auth,
                   Mail,
                   Rcpt,
                   Data };

enum class Abort { None,
                   Cancelled,
                   NotAuthenticated };

struct ServerUrl {
    QByteArray url;
    bool implicitTls = false;
    bool loopback = false;
};

bool ParseServer(const QString& text, ServerUrl* out)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    // Without a scheme, "host:587" would be parsed with "host" as the scheme.
    if (!s.contains(QLatin1String("://")))
        s.prepend(QLatin1String("smtp://"));
    const QUrl url(s, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // User info is refused, so credentials come only from SetAccount() and SetPassword(). A path
    // is refused because libcurl would use it as the name in its EHLO.
    if (!url.isValid() || (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        return false;
    const int port = url.port(-1);
    out->implicitTls = scheme == QLatin1String("smtps") || port == 465;
    QUrl clean;
    clean.setScheme(out->implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    clean.setHost(url.host());
    clean.setPort(port);
    out->url = clean.toString(QUrl::FullyEncoded).toLatin1();
    // An address literal is tested for the loopback range; among names only "localhost" counts.
    // Nothing is looked up, so another name for this machine is treated as remote.
    QHostAddress address;
    out->loopback = address.setAddress(url.host()) ? address.isLoopback()
                                                   : url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    return true;
}

}   // namespace

struct SmtpMail::Impl {
    CURL* curl = nullptr;
    QString server, from, account, password, subject, body, caFile;
    int authMode = kAuthNone;
    int timeout = 60;
    int totalTimeout = 0;
    QList<Recipient> recipients;
    QList<Attachment> attachments;
    ProgressCallback progress = nullptr;
    void* progressUser = nullptr;

    // One send.
    QByteArray message;
    // Bytes of `message` already handed to libcurl.
    qsizetype offset = 0;
    Stage stage = Stage::None;
    // RCPT commands seen so far; the latest one belongs to recipients[rcptSent - 1].
    int rcptSent = 0;
    int lastCode = 0;
    QString lastReply;
    // authDone needs a 235 reply during Auth and is what Read() asks for. connected means that a
    // reply line has arrived, which separates a reply timeout from a connect timeout. quitting
    // freezes the record once QUIT goes out.
    bool authSent = false, authDone = false, connected = false, requireTls = false, quitting = false;
    Abort abort = Abort::None;

    int BuildMessage();
    int MapFailure(CURLcode code) const;

    static size_t Read(char* buffer, size_t size, size_t count, void* self);
    static int Debug(CURL*, curl_infotype type, char* data, size_t size, void* self);
};

// Follows the dialogue to tell which step the server refused. Lines we send are looked at only
// for their command word; what follows an AUTH (the credentials) is never kept.
int SmtpMail::Impl::Debug(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    auto* d = static_cast<Impl*>(self);
    if (d->quitting)
        return 0;   // the parting reply says nothing about the message
    if (type == CURLINFO_HEADER_OUT) {
        // After the server's 235 the last code is no longer 334, so the MAIL line that follows is
        // examined again.
        if (d->stage == Stage::Auth && d->lastCode == 334)
            return 0;   // an answer to the server's challenge
        // The data is not null-terminated, so `size` bounds the scan. Eight characters are enough
        // for STARTTLS, the longest word compared here.
        size_t n = 0;
        while (n < size && n < 8 && data[n] != ' ' && data[n] != '\r' && data[n] != '\n')
            ++n;
        const QByteArray verb = QByteArray(data, qsizetype(n)).toUpper();
        if (verb == "EHLO" || verb == "HELO")
            d->stage = Stage::Hello;
        else if (verb == "STARTTLS")
            d->stage = Stage::StartTls;
        else if (verb == "AUTH") {
            d->stage = Stage::Auth;
            d->authSent = true;
        } else if (verb == "MAIL")
            d->stage = Stage::Mail;
        else if (verb == "RCPT") {
            d->stage = Stage::Rcpt;
            ++d->rcptSent;
        } else if (verb == "DATA")
            d->stage = Stage::Data;
        else if (verb == "QUIT")
            d->quitting = true;
    } else if (type == CURLINFO_HEADER_IN) {
        d->connected = true;
        QByteArray line(data, qsizetype(size));
        line = line.trimmed();
        if (line.size() >= 3) {
            // Each line overwrites the one before, so the final line of a longer reply remains.
            // Text without a leading number gives 0, which MapFailure() does not count as a
            // refusal.
            d->lastCode = line.left(3).toInt();
            d->lastReply = QString::fromUtf8(line);
            if (d->stage == Stage::Auth && d->lastCode == 235)
                d->authDone = true;
        }
        if (d->stage == Stage::None)
            d->stage = Stage::Greeting;
    }
    return 0;
}

size_t SmtpMail::Impl::Read(char* buffer, size_t size, size_t count, void* self)
{
    auto* d = static_cast<Impl*>(self);
    // When the settings ask for a log-on, a server that offered none (or none we may use here)
    // does not get the message.
    if (d->offset == 0 && d->authMode == kAuthLogin && !d->authDone) {
        d->abort = Abort::NotAuthenticated;
        return CURL_READFUNC_ABORT;
    }
    // Once all bytes are out n is 0, which libcurl takes as the end of the data.
    const size_t room = size * count;
    const size_t left = size_t(d->message.size() - d->offset);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, d->message.constData() + d->offset, n);
    d->offset += qsizetype(n);
    // The offset has already moved, so the call for the last block reports sent equal to total.
    // The closing read with n == 0 makes no call.
    if (n > 0 && d->progress && d->progress(d->progressUser, d->offset, d->message.size()) == 0) {
        d->abort = Abort::Cancelled;
        return CURL_READFUNC_ABORT;
    }
    return n;
}

// Loads each attachment completely before any connection is made, so an unreadable file ends the
// send without contacting the server. The first file that fails decides the result.
int SmtpMail::Impl::BuildMessage()
{
    mime::Message m;
    m.from = from;
    for (const Recipient& r : recipients)
        (r.kind == kRecipientCc ? m.cc : m.to).append(mime::Mailbox(r.name, r.address));
    m.subject = subject;
    m.body = body;
    QMimeDatabase types;
    for (const Attachment& a : attachments) {
        QFile file(a.path);
        if (!QFileInfo(a.path).isFile() || !file.open(QIODevice::ReadOnly))
            return kErrAttachmentOpen;
        mime::Part part;
        part.fileName = QFileInfo(a.path).fileName();
        // The type comes from the file name alone; the content is not examined.
        part.contentType = types.mimeTypeForFile(a.path, QMimeDatabase::MatchExtension).name().toLatin1();
        if (part.contentType == "application/octet-stream" || part.contentType.isEmpty())
            part.contentType = "application/octet-stream";
        part.data = file.readAll();
        // readAll() returns what it got even when reading breaks off, so the size is compared too.
        // A file that changes size meanwhile is also refused.
        if (file.error() != QFileDevice::NoError || part.data.size() != file.size())
            return kErrAttachmentRead;
        m.attachments.append(part);
    }
    message = mime::Write(std::move(m));
    return kSent;
}

// The abort reason is tested first, because libcurl's code for an aborted callback would otherwise
// end in kErrUnknown.
int SmtpMail::Impl::MapFailure(CURLcode code) const
{
    if (abort == Abort::Cancelled)
        return kErrCancelled;
    if (abort == Abort::NotAuthenticated)
        return kErrAuthNotSupported;
    switch (code) {
    case CURLE_OK:
        return kSent;
    case CURLE_OUT_OF_MEMORY:
        return kErrNoMemory;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kErrHostNotFound;
    case CURLE_COULDNT_CONNECT:
        return kErrConnect;
    case CURLE_OPERATION_TIMEDOUT:
        // No reply line at all means that the wait ended before the server said anything.
        return connected ? kErrReplyTimeout : kErrConnectTimeout;
    case CURLE_USE_SSL_FAILED:
        // With TLS required, libcurl stops here when the server offers no STARTTLS. The
        // credentials have not been sent, so this counts as a log-on that is not available.
        return requireTls ? kErrAuthNotSupported : kErrCommunication;
    case CURLE_LOGIN_DENIED:
        // Without an AUTH command no shared mechanism was found, and 504 refuses the mechanism
        // itself; neither says that the password is wrong.
        if (!authSent || lastCode == 504)
            return kErrAuthNotSupported;
        return kErrAuthFailed;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return kErrCommunication;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
        // Codes below 400 are no refusal, so the connection itself failed. The starting value 0
        // lands here too.
        if (lastCode < 400)
            return kErrCommunication;
        switch (stage) {
        case Stage::Auth:
            // 534 and 535 reject the credentials; another refusal, such as 454, counts as a failed
            // exchange.
            return lastCode == 504 ? kErrAuthNotSupported
                                   : (lastCode == 535 || lastCode == 534 ? kErrAuthFailed : kErrAuthProtocol);
        case Stage::Mail:
            return kErrSenderAddress;
        case Stage::Rcpt:
            // RCPT commands go out in list order, so after a refusal of the second one rcptSent is
            // 2 and recipients[1] decides between To and Cc.
            if (rcptSent >= 1 && rcptSent <= recipients.size())
                return recipients[rcptSent - 1].kind == kRecipientCc ? kErrCcAddress : kErrToAddress;
            return kErrToAddress;
        default:
            return kErrServerReply;
        }
    default:
        return kErrUnknown;
    }
}

SmtpMail::SmtpMail() : d(std::make_unique<Impl>()) {}

SmtpMail::~SmtpMail()
{
    // Null when curl_easy_init() failed in Create().
    if (d->curl)
        curl_easy_cleanup(d->curl);
}

std::unique_ptr<SmtpMail> SmtpMail::Create()
{
    if (!GlobalInit())
        return nullptr;
    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<SmtpMail> mail(new SmtpMail);
    mail->d->curl = curl_easy_init();
    if (!mail->d->curl)
        return nullptr;
    return mail;
}

// The text is only parsed in Send(), so a malformed server shows up there as kErrNoServer.
bool SmtpMail::SetMailServer(const QString& server)
{
    d->server = server;
    return true;
}

bool SmtpMail::SetFromAddr(const QString& address)
{
    d->from = address.trimmed();
    return true;
}

bool SmtpMail::SetAuthMode(int mode)
{
    if (mode != kAuthNone && mode != kAuthLogin)
        return false;
    d->authMode = mode;
    return true;
}

bool SmtpMail::SetAccount(const QString& account)
{
    d->account = account;
    return true;
}

bool SmtpMail::SetPassword(const QString& password)
{
    d->password = password;
    return true;
}

// Recipients and attachments stay in their lists after a send, so another Send() on the same
// object uses them again.
bool SmtpMail::AddRecipient(const QString& name, const QString& address, int kind)
{
    if (kind != kRecipientTo && kind != kRecipientCc)
        return false;
    d->recipients.append({name, address.trimmed(), kind});
    return true;
}

// Stores nothing: UTF-8 encoded words are the one encoding written, and the answer says whether
// that was asked for.
bool SmtpMail::SetHeaderEncoding(int value)
{
    return value == 1;
}

bool SmtpMail::SetMessageFormat(const QString& format)
{
    return format.compare(QLatin1String("MIME"), Qt::CaseInsensitive) == 0;
}

bool SmtpMail::SetSubject(const QString& subject)
{
    d->subject = subject;
    return true;
}

bool SmtpMail::SetBodyText(const QString& body)
{
    d->body = body;
    return true;
}

bool SmtpMail::AddAttachment(const QString& path, int option, int* number)
{
    if (path.isEmpty() || (option != kAttachProgramFile && option != kAttachUserFile))
        return false;
    d->attachments.append({path, option});
    if (number)
        *number = int(d->attachments.size());
    return true;
}

bool SmtpMail::SetProgressCallback(ProgressCallback callback, void* user)
{
    d->progress = callback;
    d->progressUser = user;
    return true;
}

bool SmtpMail::SetCaFile(const QString& path)
{
    d->caFile = path;
    return true;
}

bool SmtpMail::SetTimeout(int seconds)
{
    if (seconds <= 0)
        return false;
    d->timeout = seconds;
    return true;
}

bool SmtpMail::SetTotalTimeout(int seconds)
{
    if (seconds < 0)
        return false;
    d->totalTimeout = seconds;
    return true;
}

QString SmtpMail::LastServerReply() const
{
    return d->lastReply;
}

int SmtpMail::LastReplyCode() const
{
    return d->lastCode;
}

bool IsTemporaryFailure(int result, int replyCode)
{
    if (result == kSent)
        return false;
    if (replyCode >= 400 && replyCode < 500)
        return true;
    if (replyCode >= 500)
        return false;
    switch (result) {
    case kErrNoMemory:
    case kErrCommunication:
    case kErrConnect:
    case kErrSocket:
    case kErrHostNotFound:
    case kErrConnectTimeout:
    case kErrReplyTimeout:
    case kErrServerReply:
    case kErrUnknown:
        return true;
    default:
        return false;
    }
}

int SmtpMail::Send()
{
    d->message.clear();
    d->offset = 0;
    d->stage = Stage::None;
    d->rcptSent = 0;
    d->lastCode = 0;
    d->lastReply.clear();
    d->authSent = d->authDone = d->connected = d->requireTls = d->quitting = false;
    d->abort = Abort::None;

    ServerUrl server;
    if (!ParseServer(d->server, &server))
        return kErrNoServer;
    if (!mime::IsValidAddress(d->from))
        return kErrSenderAddress;
    if (d->recipients.isEmpty())
        return kErrToAddress;
    for (const Recipient& r : d->recipients)
        if (!mime::IsValidAddress(r.address))
            return r.kind == kRecipientCc ? kErrCcAddress : kErrToAddress;

    try {
        const int built = d->BuildMessage();
        if (built != kSent)
            return built;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }

    CURL* c = d->curl;
    curl_easy_reset(c);
    const QByteArray from = "<" + d->from.toLatin1() + ">";
    curl_slist* rcpt = nullptr;
    for (const Recipient& r : d->recipients) {
        curl_slist* next = curl_slist_append(rcpt, ("<" + r.address.toLatin1() + ">").constData());
        if (!next) {
            curl_slist_free_all(rcpt);
            return kErrNoMemory;
        }
        rcpt = next;
    }

    // Credentials go over TLS, except to a relay on this machine.
    const bool login = d->authMode == kAuthLogin;
    d->requireTls = login && !server.implicitTls && !server.loopback;
    curl_easy_setopt(c, CURLOPT_URL, server.url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(d->requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(d->message.size()));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &Impl::Read);
    curl_easy_setopt(c, CURLOPT_READDATA, d.get());
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);   // only to follow the dialogue, nothing is printed
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Impl::Debug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, d.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(d->timeout));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(d->timeout));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(d->timeout));
    if (d->totalTimeout > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT, long(d->totalTimeout));
    const QByteArray caFile = QFile::encodeName(d->caFile);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    const QByteArray user = d->account.toUtf8();
    QByteArray password = d->password.toUtf8();
    if (login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    const CURLcode code = curl_easy_perform(c);
    curl_easy_reset(c);   // drops libcurl's copy of the credentials
    password.fill('\0');
    curl_slist_free_all(rcpt);
    d->message.clear();
    return d->MapFailure(code);
}

}   // namespace vl::mail
