#include "core/DialRequest.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

QByteArray EncodeDialRequestField(const QString& text, int maxChars, int maxBytes)
{
    QByteArray out;
    int chars = 0;
    for (qsizetype i = 0; i < text.size() && chars < maxChars; ++chars) {
        // A surrogate pair is one character.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, n).toUtf8();
        // A character that does not fit whole ends the text: with maxBytes 5, three two-byte
        // characters give two, 4 bytes.
        if (out.size() + bytes.size() > maxBytes)
            break;
        out += bytes;
        i += n;
    }
    return out;
}

QString DecodeDialRequestField(const char* field, std::size_t size)
{
    // A field filled to its last byte has no NUL, so size bounds the search.
    const void* nul = std::memchr(field, 0, size);
    const std::size_t length = nul ? std::size_t(static_cast<const char*>(nul) - field) : size;
    return QString::fromUtf8(field, qsizetype(length));
}

QByteArray MakeDialRequestRecord(std::int32_t command, const QString& number, const QString& name, int nameLimit)
{
    DialRequestRecord record;
    std::memset(&record, 0, sizeof record);
    record.nCommand = qToLittleEndian(command);
    // One byte stays free for the NUL: a nameLimit of 60 becomes 49, while 20 stays 20.
    const int nameMax = std::min(nameLimit, int(sizeof record.szName) - 1);
    const QByteArray n = EncodeDialRequestField(number, int(sizeof record.szNumber) - 1, int(sizeof record.szNumber) - 1);
    const QByteArray m = EncodeDialRequestField(name, nameMax, nameMax);
    std::memcpy(record.szNumber, n.constData(), size_t(n.size()));
    std::memcpy(record.szName, m.constData(), size_t(m.size()));
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

bool ReadDialRequest(const QByteArray& data, DialRequestFields* out)
{
    if (data.size() != qsizetype(sizeof(DialRequestRecord)))
        return false;
    DialRequestRecord record;
    std::memcpy(&record, data.constData(), sizeof record);
    if (qFromLittleEndian(record.nCommand) != DIALREQ_DIAL)
        return false;
    QString number = DecodeDialRequestField(record.szNumber, sizeof record.szNumber);
    number.remove(QLatin1Char(' '));
    const qsizetype comma = number.indexOf(QLatin1Char(','));
    out->prefix = comma >= 0 ? number.left(comma + 1) : QString();
    out->number = comma >= 0 ? number.mid(comma + 1) : number;
    out->name = DecodeDialRequestField(record.szName, sizeof record.szName);
    out->juminId = DecodeDialRequestField(record.szJuminID, sizeof record.szJuminID);
    return true;
}
