#include "platform/secret/Secret.h"
#include "platform/secret/KeyStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <mutex>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace vl::secret {

namespace {

constexpr char kPrefix[] = "vlp1:";
constexpr size_t kKeySize = crypto_secretbox_KEYBYTES;

// Serialises key creation within the process; other processes are handled by creating the
// file under its final name in one step (link, or O_EXCL).
std::mutex g_keyMutex;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString keyFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/DRAV");
}

QString keyPath()
{
    return keyFolder() + QStringLiteral("/velmora.key");
}

// The key bytes, wiped when the holder goes.
struct Key {
    unsigned char bytes[kKeySize];
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

enum class Load { Ok,
                  Missing,
                  Refused };

// Repeats `io` (one read or write from the offset it is given) until `size` bytes have gone
// through; false on an error or an early end.
template <typename Io>
bool transferAll(size_t size, Io io)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = io(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool readAll(int fd, unsigned char* buf, size_t size)
{
    return transferAll(size, [&](size_t done) { return ::read(fd, buf + done, size - done); });
}

bool writeAll(int fd, const unsigned char* buf, size_t size)
{
    return transferAll(size, [&](size_t done) { return ::write(fd, buf + done, size - done); });
}

// Reads the key file; a file that others can read or change, that is not the user's own or
// that does not hold exactly one key is refused (never replaced: stored values need it).
Load readKey(const QByteArray& path, Key* key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Load::Missing : Load::Refused;
    struct stat st {};
    Load result = Load::Refused;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        qWarning("velmora key file %s: not a regular file, refused", path.constData());
    } else if (st.st_uid != ::geteuid()) {
        qWarning("velmora key file %s: not owned by this user, refused", path.constData());
    } else if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        qWarning("velmora key file %s: open to group or others (mode %o), refused", path.constData(),
                 unsigned(st.st_mode & 07777));
    } else if (st.st_size != off_t(kKeySize) || !readAll(fd, key->bytes, kKeySize)) {
        qWarning("velmora key file %s: damaged, refused", path.constData());
    } else {
        result = Load::Ok;
    }
    ::close(fd);
    return result;
}

// Makes a new key file. The key is written to a private temporary file first and then linked
// under its final name, so that no one ever sees a partial key and a key another process made
// meanwhile is kept (link fails with EEXIST). Where links are not supported, O_EXCL.
Load createKey(const QByteArray& path)
{
    const QString folder = keyFolder();
    if (!QDir(folder).exists()) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return Load::Refused;
    }
    Key fresh;
    randombytes_buf(fresh.bytes, kKeySize);

    QByteArray tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd >= 0) {
        const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, fresh.bytes, kKeySize) && ::fsync(fd) == 0;
        ::close(fd);
        const int linked = written ? ::link(tmp.constData(), path.constData()) : -1;
        const int linkErrno = errno;
        ::unlink(tmp.constData());
        if (!written)
            return Load::Refused;
        if (linked == 0 || linkErrno == EEXIST)
            return Load::Ok;   // ours, or another process's: read back below
    }
    const int efd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (efd < 0)
        return errno == EEXIST ? Load::Ok : Load::Refused;
    const bool ok = writeAll(efd, fresh.bytes, kKeySize) && ::fsync(efd) == 0;
    ::close(efd);
    if (!ok)
        ::unlink(path.constData());
    return ok ? Load::Ok : Load::Refused;
}

// The key the Secret Service gave for a key-file path (the user it stands for), kept for the
// process: the service is asked once.
std::map<QByteArray, QByteArray> g_serviceKeys;

void copyKey(const QByteArray& from, Key* to)
{
    std::memcpy(to->bytes, from.constData(), kKeySize);
}

// The key from the desktop's Secret Service (g_keyMutex held). A key file left from before, or
// one just made by the fallback path, moves into the service and is removed once the service
// gives it back; a new key is first made as a file too, so that two programs starting at once
// agree on it. False when no service keeps the key: the key file serves then.
bool serviceKey(const QByteArray& path, bool create, Key* key)
{
    const auto cached = g_serviceKeys.find(path);
    if (cached != g_serviceKeys.end()) {
        copyKey(cached->second, key);
        return true;
    }
    QByteArray stored;
    const service::Result found = service::ReadKey(&stored);
    if (found == service::Result::Unavailable)
        return false;
    if (found == service::Result::Ok) {
        if (stored.size() != qsizetype(kKeySize)) {
            qWarning("the protection key in the desktop's Secret Service is damaged; the key file is used");
            return false;
        }
        g_serviceKeys[path] = stored;
        copyKey(stored, key);
        // A file holding the same key was moved before but could not be removed then.
        Key file;
        if (readKey(path, &file) == Load::Ok && sodium_memcmp(file.bytes, key->bytes, kKeySize) == 0)
            ::unlink(path.constData());
        return true;
    }
    Key file;
    Load local = readKey(path, &file);
    if (local == Load::Missing && create && createKey(path) == Load::Ok)
        local = readKey(path, &file);
    if (local != Load::Ok)
        return false;
    QByteArray bytes(reinterpret_cast<const char*>(file.bytes), qsizetype(kKeySize));
    QByteArray back;
    const bool kept = service::WriteKey(bytes) && service::ReadKey(&back) == service::Result::Ok && back == bytes;
    back.fill('\0');
    if (!kept) {
        bytes.fill('\0');
        return false;
    }
    ::unlink(path.constData());
    g_serviceKeys[path] = bytes;
    bytes.fill('\0');
    copyKey(g_serviceKeys[path], key);
    return true;
}

// The key that protects new values: the Secret Service's where one runs, else the key file's.
bool getKey(bool create, Key* key)
{
    if (!sodiumReady())
        return false;
    const QByteArray path = QFile::encodeName(keyPath());
    std::lock_guard<std::mutex> lock(g_keyMutex);
    if (serviceKey(path, create, key))
        return true;
    Load r = readKey(path, key);
    if (r == Load::Missing && create && createKey(path) == Load::Ok)
        r = readKey(path, key);
    return r == Load::Ok;
}

// Besides that key, a key file that still holds another key (the service came after values
// were protected under the file, and the file could not be moved) opens older values.
bool getOlderKey(const Key& current, Key* key)
{
    const QByteArray path = QFile::encodeName(keyPath());
    std::lock_guard<std::mutex> lock(g_keyMutex);
    return readKey(path, key) == Load::Ok && sodium_memcmp(key->bytes, current.bytes, kKeySize) != 0;
}

// The clear bytes of a stored value; false when it is not in the protected form or does not
// open under this user's key.
bool open(const QString& stored, QByteArray* clear)
{
    if (!stored.startsWith(QLatin1String(kPrefix)))
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(sizeof kPrefix) - 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray& box = *decoded;
    if (size_t(box.size()) < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return false;
    Key key;
    if (!getKey(false, &key))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const auto* cipher = nonce + crypto_secretbox_NONCEBYTES;
    const size_t cipherSize = size_t(box.size()) - crypto_secretbox_NONCEBYTES;
    QByteArray plain(qsizetype(cipherSize - crypto_secretbox_MACBYTES), Qt::Uninitialized);
    auto opens = [&](const Key& k) {
        return crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher, cipherSize, nonce,
                                          k.bytes) == 0;
    };
    Key older;
    if (!opens(key) && !(getOlderKey(key, &older) && opens(older))) {
        sodium_memzero(plain.data(), size_t(plain.size()));
        return false;
    }
    *clear = std::move(plain);
    return true;
}

}   // namespace

QString Protect(const QString& clear, bool* ok)
{
    if (ok)
        *ok = true;
    if (clear.isEmpty())
        return {};
    Key key;
    if (!getKey(true, &key)) {
        if (ok)
            *ok = false;
        return {};
    }
    QByteArray plain = clear.toUtf8();
    QByteArray box(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                          size_t(plain.size()), nonce, key.bytes);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return QLatin1String(kPrefix) + QString::fromLatin1(box.toBase64());
}

QString Unprotect(const QString& stored)
{
    QByteArray clear;
    if (!open(stored, &clear))
        return stored;
    const QString text = QString::fromUtf8(clear);
    sodium_memzero(clear.data(), size_t(clear.size()));
    return text;
}

bool IsProtected(const QString& stored)
{
    QByteArray clear;
    const bool opened = open(stored, &clear);
    sodium_memzero(clear.data(), size_t(clear.size()));
    return opened;
}

}   // namespace vl::secret
