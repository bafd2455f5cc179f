#include "dialbook/DialRequest.h"

#include <QtEndian>
#include <cstring>

namespace dialbook {

QByteArray EncodeField(const QString& text, int maxChars, int maxBytes)
{
    QByteArray out;
    int chars = 0;
    for (qsizetype i = 0; i < text.size() && chars < maxChars; ++chars) {
        // A surrogate pair is one character.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, n).toUtf8();
        if (out.size() + bytes.size() > maxBytes)
            break;
        out += bytes;
        i += n;
    }
    return out;
}

QByteArray MakeDialRequest(const QString& number, const QString& name)
{
    DialRequestRecord record;
    std::memset(&record, 0, sizeof record);
    record.nCommand = qToLittleEndian(DIALREQ_DIAL);
    const QByteArray n = EncodeField(number, 29, 29);
    const QByteArray m = EncodeField(name, 48, 48);
    std::memcpy(record.szNumber, n.constData(), size_t(n.size()));
    std::memcpy(record.szName, m.constData(), size_t(m.size()));
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

} // namespace dialbook
