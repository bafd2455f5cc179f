#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Internet message writing (RFC 5322 with MIME): header texts outside plain ASCII become UTF-8
// encoded words, line breaks in header texts become blanks, so no caller text can start a
// header of its own.
namespace vl::mail::mime {

// An address that may stand in an envelope and an address header as it is: printable ASCII
// without blanks or the address-list specials, one '@' with text on both sides.
bool IsValidAddress(const QString& address);

// Header text with CR, LF and other control characters turned into blanks.
QString CleanHeaderText(const QString& text);

// An unstructured header field ("Subject: ..."), folded, with a trailing CRLF.
QByteArray UnstructuredHeader(const QByteArray& name, const QString& text);

// "name <address>" for an address header; the address alone when the name is empty.
QByteArray Mailbox(const QString& name, const QString& address);

// An address header ("To: a, b"), folded between the entries, with a trailing CRLF.
QByteArray AddressHeader(const QByteArray& name, const QList<QByteArray>& mailboxes);

// Encoded words (RFC 2047, UTF-8, base64) of a text, each at most 75 characters.
QList<QByteArray> EncodedWords(const QString& text);

// Base64 in lines of 76 characters, each ending in CRLF.
QByteArray Base64Lines(const QByteArray& data);

// Line breaks of a text body as CRLF.
QByteArray CanonicalText(const QString& text);

struct Part {
    QString fileName;         // shown name of the attached file
    QByteArray contentType;   // "audio/x-wav"
    QByteArray data;
};

struct Message {
    QString from;
    QList<QByteArray> to, cc;   // mailboxes as Mailbox() gives them
    QString subject;
    QString body;
    QList<Part> attachments;
    QByteArray boundary;    // chosen by Write() when empty
    QByteArray messageId;   // chosen by Write() when empty
};

// The whole message with CRLF line ends: a text/plain body, or multipart/mixed with the
// attachments as base64 parts.
QByteArray Write(Message message);

}   // namespace vl::mail::mime
