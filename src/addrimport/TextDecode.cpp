/*
 * Checks and decodes the bytes of an address file. The UTF-8 check gives the position of the bad
 * sequence, which LineOfOffset can turn into a line number, while DecodeText uses it as a yes or
 * no.
 */
#include "addrimport/TextDecode.h"

#include <QStringDecoder>

namespace addrimport {

qsizetype FindInvalidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int extra;
        // min is the smallest code point that needs this many bytes; a lower result is an overlong
        // form.
        char32_t cp, min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return i;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // C0 80 decodes to 0, below the two-byte minimum 0x80, and ED A0 80 to 0xD800, a
        // surrogate; both are refused.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += extra + 1;
    }
    return -1;
}

QByteArray WithoutByteOrderMark(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return QString(utf16(bytes.mid(2))).toUtf8();
    }
    return bytes;
}

Decode DecodeText(const QByteArray& bytes, const QString& charset, QString* out)
{
    const QString name = charset.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0) {
        // Checked first, since fromUtf8 silently puts replacement characters where bytes are bad.
        if (FindInvalidUtf8(bytes) >= 0)
            return Decode::BadText;
        *out = QString::fromUtf8(bytes);
        return Decode::Ok;
    }
    // Stateless makes a sequence cut off at the end an error instead of the start of a later
    // call's text.
    QStringDecoder decoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return Decode::UnknownCharset;
    *out = decoder(bytes);
    return decoder.hasError() ? Decode::BadText : Decode::Ok;
}

int LineOfOffset(const QByteArray& bytes, qsizetype offset)
{
    return int(bytes.left(offset).count('\n')) + 1;
}

}   // namespace addrimport
