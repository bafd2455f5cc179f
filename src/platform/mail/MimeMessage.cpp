#include "platform/mail/MimeMessage.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>

namespace vl::mail::mime {

namespace {

constexpr int kMaxWordBytes = 39;   // 52 base64 characters: a 64-character encoded word, so a
                                    // header line with one stays within 76 characters
constexpr int kMaxPlainHeader = 900;

bool IsPrintableAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// The blank is in the list, so a name of several plain words needs no quotes. The dot is not, so
// "A. Berg" takes the quoted form in Mailbox().
bool IsAtomText(const QString& text)
{
    static const QString kSpecials = QStringLiteral("!#$%&'*+-/=?^_`{|}~ ");
    for (QChar c : text) {
        const ushort u = c.unicode();
        const bool alnum = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (!alnum && !kSpecials.contains(c))
            return false;
    }
    return true;
}

// Gives two hex digits per byte, so RandomHex(12) is 24 characters long.
QByteArray RandomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (char& b : raw)
        b = char(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

// RFC 2231 value: UTF-8, every byte outside attr-char percent-encoded.
QByteArray ExtendedParameter(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out = "UTF-8''";
    for (char ch : utf8) {
        const unsigned char u = static_cast<unsigned char>(ch);
        const bool keep = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
            QByteArray("!#$&+-.^_`|~").contains(char(u));
        if (keep)
            out += char(u);
        else
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

// A file name as a safe header text: no folder part, no control characters, no quotes.
QString CleanFileName(const QString& name)
{
    QString clean = CleanHeaderText(QFileInfo(name).fileName());
    // PartHeaders() puts the name between double quotes, where a quote would end the value early
    // and a backslash would act as an escape.
    clean.replace(QLatin1Char('"'), QLatin1Char('\''));
    clean.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return clean.trimmed().isEmpty() ? QStringLiteral("attachment") : clean;
}

QByteArray PartHeaders(const Part& part)
{
    const QString name = CleanFileName(part.fileName);
    QByteArray type = part.contentType.isEmpty() ? QByteArray("application/octet-stream") : part.contentType;
    QByteArray h;
    // An ASCII name that contains "=?" could be read as an encoded word, so it takes the encoded
    // branch too.
    if (IsPrintableAscii(name) && !name.contains(QLatin1String("=?"))) {
        const QByteArray n = name.toLatin1();
        h += "Content-Type: " + type + "; name=\"" + n + "\"\r\n";
        h += "Content-Transfer-Encoding: base64\r\n";
        h += "Content-Disposition: attachment; filename=\"" + n + "\"\r\n";
    } else {
        // RFC 2231 for readers that follow it, encoded words in the type's name for older ones.
        h += "Content-Type: " + type + ";\r\n name=\"" + EncodedWords(name).join(' ') + "\"\r\n";
        h += "Content-Transfer-Encoding: base64\r\n";
        h += "Content-Disposition: attachment;\r\n filename*=" + ExtendedParameter(name) + "\r\n";
    }
    return h;
}

}   // namespace

bool IsValidAddress(const QString& address)
{
    static const QString kForbidden = QStringLiteral("<>()[],;:\\\"");
    if (address.isEmpty() || address.size() > 254 || !IsPrintableAscii(address))
        return false;
    for (QChar c : address)
        if (c == QLatin1Char(' ') || kForbidden.contains(c))
            return false;
    // Equal first and last positions mean exactly one '@'. For "a@b" at is 1 and the last index 2,
    // which passes; for "a@" both are 1, which fails.
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at > 0 && at == address.lastIndexOf(QLatin1Char('@')) && at < address.size() - 1;
}

// Replaces one character by one blank, so the length stays the same and a CRLF leaves two blanks.
// The Unicode line and paragraph separators count as line breaks too.
QString CleanHeaderText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar(0x2028) || c == QChar(0x2029))
            c = QLatin1Char(' ');
    return out;
}

QList<QByteArray> EncodedWords(const QString& text)
{
    QList<QByteArray> words;
    const QByteArray utf8 = text.toUtf8();
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min<qsizetype>(start + kMaxWordBytes, utf8.size());
        // Never cut inside a character: back off over continuation bytes.
        while (end < utf8.size() && end > start && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        words.append("=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=");
        start = end;
    }
    if (words.isEmpty())
        words.append("=?UTF-8?B?"
                     "?=");
    return words;
}

QByteArray UnstructuredHeader(const QByteArray& name, const QString& text)
{
    const QString clean = CleanHeaderText(text);
    // Longer ASCII text is encoded as well, because encoded words can be folded onto separate
    // lines. Readers drop the line break and blank between neighbouring encoded words, so folding
    // leaves the text unchanged.
    if (IsPrintableAscii(clean) && !clean.contains(QLatin1String("=?")) && clean.size() <= kMaxPlainHeader)
        return name + ": " + clean.toLatin1() + "\r\n";
    return name + ": " + EncodedWords(clean).join("\r\n ") + "\r\n";
}

// Uses the simplest form the name allows: bare words, then a quoted string, then encoded words.
// "Berg, Anna" has to be quoted because a bare comma would separate two mailboxes.
QByteArray Mailbox(const QString& name, const QString& address)
{
    const QString clean = CleanHeaderText(name).trimmed();
    const QByteArray addr = address.toLatin1();
    if (clean.isEmpty())
        return addr;
    QByteArray shown;
    if (IsAtomText(clean)) {
        shown = clean.toLatin1();
    } else if (IsPrintableAscii(clean) && !clean.contains(QLatin1String("=?"))) {
        QByteArray q = clean.toLatin1();
        // Backslashes are doubled first; the other way round, the ones just put before the quotes
        // would be doubled as well.
        q.replace('\\', "\\\\").replace('"', "\\\"");
        shown = '"' + q + '"';
    } else {
        shown = EncodedWords(clean).join("\r\n ");
    }
    return shown + " <" + addr + ">";
}

QByteArray AddressHeader(const QByteArray& name, const QList<QByteArray>& mailboxes)
{
    return name + ": " + mailboxes.join(",\r\n ") + "\r\n";
}

QByteArray Base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // Room for the text and a CRLF per line: 100 bytes give 136 characters in lines of 76 and 60,
    // and 136 + 2 + 2 = 140.
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

QByteArray CanonicalText(const QString& text)
{
    QString t = text;
    // CRLF pairs are reduced before single CRs, otherwise one CRLF would turn into two line
    // breaks. "a\r\nb\rc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t.toUtf8();
}

QByteArray Write(Message m)
{
    // Part contents are base64, which has no '-' or '_', so they cannot contain a delimiter made
    // from this boundary.
    if (m.boundary.isEmpty())
        m.boundary = "=_velmora_" + RandomHex(12);
    if (m.messageId.isEmpty()) {
        // The Message-ID takes the sender's domain, or "localhost" when `from` has no '@'.
        const qsizetype at = m.from.indexOf(QLatin1Char('@'));
        const QByteArray domain = at >= 0 ? m.from.mid(at + 1).toLatin1() : QByteArray("localhost");
        m.messageId = "<" + RandomHex(16) + "@" + domain + ">";
    }

    QByteArray out;
    out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "From: " + m.from.toLatin1() + "\r\n";
    if (!m.to.isEmpty())
        out += AddressHeader("To", m.to);
    if (!m.cc.isEmpty())
        out += AddressHeader("Cc", m.cc);
    out += UnstructuredHeader("Subject", m.subject);
    out += "Message-ID: " + m.messageId + "\r\n";
    out += "MIME-Version: 1.0\r\n";

    const QByteArray textHeaders = "Content-Type: text/plain; charset=UTF-8\r\n"
                                   "Content-Transfer-Encoding: base64\r\n";
    const QByteArray body = Base64Lines(CanonicalText(m.body));
    if (m.attachments.isEmpty()) {
        out += textHeaders + "\r\n" + body;
        return out;
    }
    out += "Content-Type: multipart/mixed; boundary=\"" + m.boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + m.boundary + "\r\n" + textHeaders + "\r\n" + body;
    for (const Part& part : m.attachments)
        out += "--" + m.boundary + "\r\n" + PartHeaders(part) + "\r\n" + Base64Lines(part.data);
    // The two extra dashes mark the end of the last part.
    out += "--" + m.boundary + "--\r\n";
    return out;
}

}   // namespace vl::mail::mime
