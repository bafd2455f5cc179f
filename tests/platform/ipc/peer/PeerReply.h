#pragma once
#include "platform/WinTypes.h"

#include <QByteArray>

// What the peer answers to a copy-data: its length and a checksum of every byte, so the
// sender sees that the whole record arrived unchanged.
inline LRESULT peerReplyFor(const QByteArray& data)
{
    quint32 hash = 2166136261u;   // FNV-1a
    for (char c : data) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return LRESULT((quint64(data.size()) << 32) | hash);
}
