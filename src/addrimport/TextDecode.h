#pragma once
#include <QByteArray>
#include <QString>

// Bytes of an address file into text.
namespace addrimport {

// The offset of the first byte that does not belong to well-formed UTF-8; -1 when all do.
qsizetype FindInvalidUtf8(const QByteArray& bytes);

// A leading UTF-8 byte-order mark removed; UTF-16 text with its mark turned into UTF-8.
QByteArray WithoutByteOrderMark(const QByteArray& bytes);

enum class Decode { Ok,
                    UnknownCharset,
                    BadText };
// Text of `bytes` in the named character set (UTF-8 when empty).
Decode DecodeText(const QByteArray& bytes, const QString& charset, QString* out);

// The 1-based line of a byte offset.
int LineOfOffset(const QByteArray& bytes, qsizetype offset);

}   // namespace addrimport
