/*
 * Turns messages into byte frames and back, and settles where endpoints live and who is at the
 * other end of a socket. A frame is a little-endian 32-bit length, a kind byte and the fields of
 * that kind; the encoders and takeFrame must agree on this layout byte for byte. The paths are
 * built inside the folder that endpointFolder has checked, and peerCredentials gives callers the
 * user id they compare with their own.
 */
#include "platform/ipc/IpcDetail.h"

#include <QDir>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vl::ipc::detail {

namespace {

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put64(QByteArray& out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

quint32 get32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint64 get64(const char* p) { return qFromLittleEndian<quint64>(p); }

// Starts a frame; `payloadSize` counts the kind byte too, so the caller must append exactly
// payloadSize - 1 bytes, or the receiver loses its place in the stream.
QByteArray frame(Kind kind, qsizetype payloadSize)
{
    QByteArray out;
    out.reserve(kLengthSize + payloadSize);
    put32(out, quint32(payloadSize));
    out.append(char(kind));
    return out;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

}   // namespace

QByteArray encodePost(UINT message, WPARAM wParam, LPARAM lParam)
{
    QByteArray out = frame(Kind::Post, kPostPayload);
    put32(out, message);
    put64(out, quint64(wParam));
    put64(out, quint64(lParam));
    return out;
}

QByteArray encodeCopyData(ULONG_PTR dwData, const QByteArray& data)
{
    // With 3 bytes of data the length field says 12: one for the kind, 8 for dwData and the 3
    // themselves.
    QByteArray out = frame(Kind::CopyData, kCopyDataHeader + data.size());
    put64(out, quint64(dwData));
    out.append(data);
    return out;
}

QByteArray encodeReply(LRESULT result)
{
    QByteArray out = frame(Kind::Reply, kReplyPayload);
    // A negative result survives the trip: -1 travels as 64 one-bits and is cast back to -1 in
    // takeFrame.
    put64(out, quint64(result));
    return out;
}

// Takes one frame off the front of `buffer`. On Incomplete the buffer is left as it was, so the
// caller appends what arrives next and calls again; Malformed also removes nothing, and the
// callers give up the connection.
Parse takeFrame(QByteArray& buffer, Frame& out)
{
    if (buffer.size() < kLengthSize)
        return Parse::Incomplete;
    const quint32 length = get32(buffer.constData());
    // Checked on the length alone, so an oversized frame is refused without first collecting its
    // bytes. Zero is refused because the kind byte is always counted.
    if (length < 1 || length > quint32(kMaxPayload))
        return Parse::Malformed;
    // The kind is known as soon as it arrives, so a wrong one is refused before the rest comes.
    if (buffer.size() > kLengthSize) {
        const auto kind = Kind(quint8(buffer.at(kLengthSize)));
        switch (kind) {
        case Kind::Post:
            if (length != kPostPayload)
                return Parse::Malformed;
            break;
        case Kind::CopyData:
            if (length < kCopyDataHeader)
                return Parse::Malformed;
            break;
        case Kind::Reply:
            if (length != kReplyPayload)
                return Parse::Malformed;
            break;
        default:
            return Parse::Malformed;
        }
    }
    // The length does not count its own field: a post's 21 bytes need 25 in the buffer.
    if (buffer.size() < kLengthSize + qsizetype(length))
        return Parse::Incomplete;

    // `p` stands on the kind byte, so a post has its message at 1, wParam at 1 + 4 = 5 and lParam
    // at 5 + 8 = 13.
    const char* p = buffer.constData() + kLengthSize;
    out = Frame{};
    out.kind = Kind(quint8(p[0]));
    switch (out.kind) {
    case Kind::Post:
        out.message = get32(p + 1);
        out.wParam = WPARAM(get64(p + 5));
        out.lParam = LPARAM(get64(p + 13));
        break;
    case Kind::CopyData:
        out.dwData = ULONG_PTR(get64(p + 1));
        // Copies the bytes, since `p` points into the buffer that is cut below. A length equal to
        // the header gives empty data.
        out.data = QByteArray(p + kCopyDataHeader, qsizetype(length) - kCopyDataHeader);
        break;
    case Kind::Reply:
        out.result = LRESULT(get64(p + 1));
        break;
    }
    // Bytes of a following frame stay in front for the next call.
    buffer.remove(0, kLengthSize + qsizetype(length));
    return Parse::Ok;
}

// Creates the folder if needed and checks it on every call; an empty result means it must not be
// used.
QString endpointFolder(QString* error)
{
    const uid_t uid = getuid();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The temporary folder is shared between users, so there the name carries the user id, as in
    // velmora-ipc-1000.
    const QString folder = runtime.isEmpty()
        ? QDir::tempPath() + QStringLiteral("/velmora-ipc-") + QString::number(uid)
        : runtime + QStringLiteral("/velmora-ipc");
    const QByteArray native = QFile::encodeName(folder);

    // Creating first and accepting EEXIST leaves no gap between a test and the creation; a folder
    // that was already there must pass the same checks below.
    if (::mkdir(native.constData(), 0700) == 0) {
        // The umask may have taken bits away; the owner needs all three.
        ::chmod(native.constData(), 0700);
    } else if (errno != EEXIST) {
        setError(error, QStringLiteral("cannot create %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        return {};
    }

    // lstat: a symbolic link planted in our place is refused like any other stranger.
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        setError(error, QStringLiteral("cannot inspect %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        setError(error, QStringLiteral("%1 is not a folder").arg(folder));
        return {};
    }
    if (st.st_uid != uid) {
        setError(error, QStringLiteral("%1 belongs to another user").arg(folder));
        return {};
    }
    // Any right for group or others is enough to refuse: 0750 & 0077 leaves 0050.
    if ((st.st_mode & 0077) != 0) {
        setError(error, QStringLiteral("%1 is open to other users (mode %2)").arg(folder, QString::number(st.st_mode & 0777, 8)));
        return {};
    }
    return folder;
}

QString socketPath(const QString& folder, HWND window)
{
    return folder + QLatin1Char('/') + QString::number(window) + QStringLiteral(".sock");
}

// FindWindow cuts off this suffix and reads the rest back as the decimal handle, so the two must
// change together.
QString titlePath(const QString& folder, HWND window)
{
    return folder + QLatin1Char('/') + QString::number(window) + QStringLiteral(".title");
}

// The kernel supplies these values, not the peer's own messages. `out` is written only on success.
bool peerCredentials(qintptr socketDescriptor, PeerCredentials* out)
{
    if (socketDescriptor < 0)
        return false;
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    out->pid = cred.pid;
    out->uid = cred.uid;
    return true;
}

}   // namespace vl::ipc::detail
