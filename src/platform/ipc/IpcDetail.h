#pragma once
// Internals of the endpoint layer shared by Ipc.cpp and its tests: the endpoint folder, file
// names, the wire format and the peer check.
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace vl::ipc::detail {

// The largest copy-data payload we carry; a bigger frame is refused as malformed.
constexpr qsizetype kMaxCopyData = 1 << 20;

// Frame: 32-bit little-endian payload length, then the payload: one kind byte and its fields.
enum class Kind : quint8 { Post = 1,
                           CopyData = 2,
                           Reply = 3 };

constexpr qsizetype kLengthSize = 4;
constexpr qsizetype kPostPayload = 1 + 4 + 8 + 8;   // kind, message, wParam, lParam
constexpr qsizetype kCopyDataHeader = 1 + 8;        // kind, dwData; the bytes follow
constexpr qsizetype kReplyPayload = 1 + 8;          // kind, result
constexpr qsizetype kMaxPayload = kCopyDataHeader + kMaxCopyData;

struct Frame {
    Kind kind = Kind::Post;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    ULONG_PTR dwData = 0;
    QByteArray data;
    LRESULT result = 0;
};

QByteArray encodePost(UINT message, WPARAM wParam, LPARAM lParam);
QByteArray encodeCopyData(ULONG_PTR dwData, const QByteArray& data);
QByteArray encodeReply(LRESULT result);

enum class Parse { Incomplete,
                   Ok,
                   Malformed };
// Takes one whole frame off the front of `buffer`.
Parse takeFrame(QByteArray& buffer, Frame& out);

// The endpoint folder, created 0700 when missing. Empty (with `error` set) when it cannot be
// created, is not a plain folder, belongs to another user or is open to group or others.
QString endpointFolder(QString* error = nullptr);

QString socketPath(const QString& folder, HWND window);
QString titlePath(const QString& folder, HWND window);

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
};
// The credentials of the process at the other end of a connected local socket.
bool peerCredentials(qintptr socketDescriptor, PeerCredentials* out);

}   // namespace vl::ipc::detail
