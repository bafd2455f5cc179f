// The simulated telephone's sound device ("phonesim"): listed while the simulator's sound socket
// exists; each stream is one connection to it.
#include "platform/acm/WaveFormat.h"
#include "platform/usbload/PhoneWire.h"
#include "platform/usbload/UsbLoad.h"
#include "platform/waveio/Pacer.h"
#include "platform/waveio/PhoneSound.h"
#include "platform/waveio/WaveIo.h"

#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vl::wave {

// Present and Open both use this path, so the listing and the connection refer to the same socket.
QString phonesound::SocketPath() { return vl::usbload::SimulatorSocketPath() + QStringLiteral(".audio"); }

namespace {

// A connected socket to the simulator's sound side, -1 when there is none; *foreign when it is
// served by another user (refused).
int Connect(const QString& path, bool* foreign)
{
    *foreign = false;
    const QByteArray p = path.toLocal8Bit();
    sockaddr_un addr{};
    // The length test keeps room for the terminating zero that the zeroed addr supplies: with
    // Linux's 108-byte sun_path, 107 bytes fit and 108 give -1.
    if (p.isEmpty() || std::size_t(p.size()) >= sizeof addr.sun_path)
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A socket file that nobody listens on still passes Present(); the failure shows here and
    // becomes MMSYSERR_NODRIVER in Open.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    if (!vl::usbload::SimulatorPeerAllowed(fd, path)) {
        ::close(fd);
        *foreign = true;
        return -1;
    }
    return fd;
}

// Sends the whole vector, going on after partial sends and interrupted calls; an empty vector
// succeeds without a send.
bool SendAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a send on a broken connection into an EPIPE error; SIGPIPE would by
        // default end the process.
        const ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += std::size_t(r);
    }
    return true;
}

// Builds 19 payload bytes: the direction, the first 16 format bytes and a zero 16-bit size field.
// No answer is read, so true means the request was written, not that the telephone accepted it.
bool OpenStream(int fd, std::uint8_t direction, const acm::WaveFormat& f)
{
    std::vector<std::uint8_t> payload{direction};
    const auto fmt = f.toBytes();
    payload.insert(payload.end(), fmt.begin(), fmt.begin() + 16);
    payload.insert(payload.end(), 2, 0);   // no extra bytes
    std::vector<std::uint8_t> frame;
    return phonewire::Encode(phonewire::AudioOpen, 0, payload.data(), payload.size(), frame) && SendAll(fd, frame);
}

// Owns fd from construction. abort may come from another thread than read, so it touches just the
// atomic flag and the socket, not m_pending.
class PhoneCapture final : public CaptureStream {
public:
    explicit PhoneCapture(int fd) : m_fd(fd) {}
    ~PhoneCapture() override { ::close(m_fd); }

    // Hands out exactly n bytes and keeps the surplus: with n = 320 and one 500-byte payload, 180
    // bytes wait in m_pending for the next call. On false the buffer is left unwritten.
    bool read(std::uint8_t* buffer, std::size_t n) override
    {
        while (m_pending.size() < n) {
            if (m_aborted)
                return false;
            std::uint8_t chunk[4096];
            const ssize_t r = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;   // the telephone went away or the stream was aborted
            m_reader.feed(chunk, std::size_t(r));
            phonewire::Frame f;
            // One recv can complete several frames, so the reader is drained before the next recv;
            // frames of other kinds are passed over.
            while (m_reader.next(f))
                if (f.kind == phonewire::AudioData)
                    m_pending.insert(m_pending.end(), f.payload.begin(), f.payload.end());
        }
        std::copy(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(n), buffer);
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(n));
        return true;
    }

    // Final for this stream, as the flag is not cleared. shutdown wakes a blocked recv, while the
    // descriptor stays open until the destructor, so its number cannot be reused under a running
    // read.
    void abort() override
    {
        m_aborted = true;
        ::shutdown(m_fd, SHUT_RDWR);
    }

private:
    int m_fd;
    std::atomic<bool> m_aborted{false};
    phonewire::FrameReader m_reader;
    std::vector<std::uint8_t> m_pending;
};

// Unlike a capture stream, this one can be written again after abort; WaveOut::Reset depends on
// that, since it keeps the stream.
class PhonePlayback final : public PlaybackStream {
public:
    PhonePlayback(int fd, const acm::WaveFormat& f) : m_fd(fd), m_pacer(f, 1.0) {}
    ~PhonePlayback() override
    {
        // The close frame has to go out before the descriptor is closed. A failed send changes
        // nothing here.
        std::vector<std::uint8_t> frame;
        phonewire::Encode(phonewire::AudioClose, 0, nullptr, 0, frame);
        SendAll(m_fd, frame);
        ::close(m_fd);
    }

    bool write(const std::uint8_t* data, std::size_t n) override
    {
        // exchange consumes an earlier abort once, so the first write after it restarts the pacer
        // and later ones do not.
        if (m_aborted.exchange(false))
            m_pacer.restart();
        // Waiting comes before sending, so a block whose wait is aborted is not sent.
        if (!m_pacer.wait(n))
            return false;
        std::vector<std::uint8_t> frame;
        return phonewire::Encode(phonewire::AudioData, 0, data, n, frame) && SendAll(m_fd, frame);
    }

    void abort() override
    {
        m_aborted = true;
        m_pacer.abort();
    }

private:
    int m_fd;
    Pacer m_pacer;
    std::atomic<bool> m_aborted{false};
};

class PhonesimBackend final : public Backend {
public:
    QString name() const override { return QStringLiteral("phonesim"); }

    QStringList inputDevices() override { return Present() ? QStringList{QString::fromUtf8(phonesound::kInputName)} : QStringList(); }
    QStringList outputDevices() override { return Present() ? QStringList{QString::fromUtf8(phonesound::kOutputName)} : QStringList(); }

    MMRESULT openCapture(int index, const acm::WaveFormat& f, std::unique_ptr<CaptureStream>* out) override
    {
        int fd = -1;
        const MMRESULT r = Open(index, f, phonesound::kCapture, &fd);
        if (r == MMSYSERR_NOERROR)
            out->reset(new PhoneCapture(fd));
        return r;
    }

    MMRESULT openPlayback(int index, const acm::WaveFormat& f, std::unique_ptr<PlaybackStream>* out) override
    {
        int fd = -1;
        const MMRESULT r = Open(index, f, phonesound::kPlayback, &fd);
        if (r == MMSYSERR_NOERROR)
            out->reset(new PhonePlayback(fd, f));
        return r;
    }

private:
    static bool Present() { return QFileInfo::exists(phonesound::SocketPath()); }

    // On success the caller takes over *fd and gives it to the stream; on failure no descriptor
    // stays open.
    static MMRESULT Open(int index, const acm::WaveFormat& f, std::uint8_t direction, int* fd)
    {
        // There is one device per direction, so -1 (the default) and 0 both select it.
        if (index > 0)
            return MMSYSERR_BADDEVICEID;
        // The line carries 8 kHz 16-bit mono only.
        if (!(f.isPcm() && f.nChannels == 1 && f.nSamplesPerSec == 8000 && f.wBitsPerSample == 16))
            return WAVERR_BADFORMAT;
        bool foreign = false;
        *fd = Connect(phonesound::SocketPath(), &foreign);
        if (*fd < 0)
            return foreign ? MMSYSERR_ALLOCATED : MMSYSERR_NODRIVER;
        if (!OpenStream(*fd, direction, f)) {
            ::close(*fd);
            return MMSYSERR_NODRIVER;
        }
        return MMSYSERR_NOERROR;
    }
};

}   // namespace

// Outside the unnamed namespace because WaveIo.cpp declares and calls it.
std::shared_ptr<Backend> MakePhonesimBackend() { return std::make_shared<PhonesimBackend>(); }

}   // namespace vl::wave
