#pragma once
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The dial request one program hands another in a copy-data message: 4100 bytes, little-endian,
// zero-filled before any field is written; texts NUL-terminated, in the system's 8-bit encoding
// (UTF-8 here).
namespace dialbook {

constexpr std::int32_t DIALREQ_DIAL = 10001;        // viewer to main program

#pragma pack(push, 1)
struct DialRequestRecord {
    std::int32_t nCommand;
    char szNumber[30];
    char szName[50];
    char szJuminID[14];
    char reserved[4002];
};
#pragma pack(pop)

static_assert(sizeof(DialRequestRecord) == 4100);
static_assert(offsetof(DialRequestRecord, szNumber) == 4);
static_assert(offsetof(DialRequestRecord, szName) == 34);
static_assert(offsetof(DialRequestRecord, szJuminID) == 84);
static_assert(offsetof(DialRequestRecord, reserved) == 98);

// The viewer's request to dial `number` (at most 29 characters) for `name` (at most 48); the
// resident-number field stays empty. Texts are cut at whole characters.
QByteArray MakeDialRequest(const QString& number, const QString& name);

// `text` encoded, cut to at most `maxChars` characters and `maxBytes` bytes at a character boundary.
QByteArray EncodeField(const QString& text, int maxChars, int maxBytes);

} // namespace dialbook
