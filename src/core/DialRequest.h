#pragma once
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The dial request one program hands another in a copy-data message: 4100 bytes, little-endian,
// zero-filled before any field is written; texts NUL-terminated, in the system's 8-bit encoding
// (UTF-8 here). The viewer asks the main program to dial; the main program asks the
// internet-phone program.
constexpr std::int32_t DIALREQ_DIAL = 10001;        // viewer to main program
constexpr std::int32_t DIALREQ_WEBTEL_DIAL = 100;   // main program to internet-phone program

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

// `text` encoded, cut to at most `maxChars` characters and `maxBytes` bytes at a character boundary.
QByteArray EncodeDialRequestField(const QString& text, int maxChars, int maxBytes);
// The text of a field: its bytes up to the first NUL, or all of them when it has none.
QString DecodeDialRequestField(const char* field, std::size_t size);

// A zero-filled record of that kind with the number (at most 29 characters and bytes) and the
// name (at most `nameLimit` characters and bytes, never more than the field minus its NUL); no
// resident number.
QByteArray MakeDialRequestRecord(std::int32_t command, const QString& number, const QString& name = {},
                                 int nameLimit = 49);

// What a dial request asks for: the number without blanks, an outside-line prefix (everything up
// to and including the number's first comma, else empty), the name and the resident number.
struct DialRequestFields {
    QString prefix;
    QString number;
    QString name;
    QString juminId;
};
// Reads a copy-data payload from another program: false unless it is one whole record of
// DIALREQ_DIAL.
bool ReadDialRequest(const QByteArray& data, DialRequestFields* out);
