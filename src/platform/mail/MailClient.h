#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// Handing a message to the desktop's mail program, which shows its own compose window. The
// program is `xdg-email` unless another is set; it is started directly, never through a shell,
// with "--utf8", then "--subject" and "--body" when they are not empty, one "--attach" per file
// and the recipients' addresses last.
namespace vl::mail {

using ULONG = std::uint32_t;

// Results, with the values of the platform's simple mail interface.
constexpr ULONG SUCCESS_SUCCESS = 0;
constexpr ULONG MAPI_USER_ABORT = 1;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_E_LOGIN_FAILURE = 3;
constexpr ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr ULONG MAPI_E_ATTACHMENT_OPEN_FAILURE = 12;

struct ClientMessage {
    QString subject;
    QString noteText;
    QStringList recipients;    // addresses; may be empty
    QStringList attachments;   // file paths
};

// Starts the mail program with the message and waits (up to `waitMs` once it runs) for it to
// take the message. SUCCESS_SUCCESS when it did or is still busy showing it; MAPI_E_ATTACHMENT_NOT_FOUND
// when a file is missing (nothing is started) or the program says so; MAPI_E_FAILURE when the
// program is missing, cannot start or reports another failure.
ULONG SendMailViaClient(const ClientMessage& message, int waitMs = 30000);

// The mail program: a program name looked up on PATH or a path, and arguments put before the
// message's. Empty restores "xdg-email".
void SetMailClientCommand(const QString& program, const QStringList& arguments = {});
QString MailClientProgram();

}   // namespace vl::mail
