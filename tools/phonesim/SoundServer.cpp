/*
 * Plays the sound side of the telephone over a local socket, with one stream per connection. The
 * stream's first AudioOpen fixes its direction: a capture stream is sent the far end's sound, from
 * a file, tones or silence, at the pace of real time, and a playback stream has its samples
 * collected in memory and, if asked for, in a WAV file. Sending is driven by a timer that runs
 * only while a capture stream exists. m_lock guards the stream list, the far end's source and the
 * played sound, which the public methods share with the socket handlers.
 */
#include "phonesim/SoundServer.h"

#include "phonesim/LocalServing.h"
#include "platform/acm/WaveFormat.h"
#include "platform/riff/Riff.h"
#include "platform/usbload/PhoneWire.h"
#include "platform/waveio/PhoneSound.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <cmath>
#include <cstring>

namespace phonesim {

namespace {
constexpr std::size_t kFrameSamples = 160;   // 20 ms per AudioData frame
}   // namespace

// One connection. sent is also the stream's position in the far end's sound, so each stream hears
// a file from its own beginning.
struct SoundServer::Stream {
    QLocalSocket* socket = nullptr;
    vl::phonewire::FrameReader reader;
    int direction = -1;   // until AudioOpen
    QElapsedTimer clock;
    std::uint64_t sent = 0;   // samples of the far end sent
};

// Kept for as long as the played file is open, because both chunk sizes are updated after each
// write.
struct SoundServer::PlayedChunks {
    vl::riff::Chunk riff, data;
};

SoundServer::SoundServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SoundServer::onNewConnection);
    // Half a frame's length, so a frame that falls due normally waits no more than about 10 ms.
    m_tick.setInterval(10);
    connect(&m_tick, &QTimer::timeout, this, &SoundServer::onTick);
}

SoundServer::~SoundServer()
{
    // The sockets may close after the streams are gone; their signals must not reach dropStream by
    // then.
    for (auto& s : m_streams)
        s->socket->disconnect(this);
    m_server->close();
    QLocalServer::removeServer(m_path);
    if (m_playedFile)
        m_playedFile->Close();
}

bool SoundServer::listen(const QString& path, QString* error)
{
    if (!ListenOn(m_server, path, error))
        return false;
    m_path = path;
    return true;
}

// Reads and checks the file without the lock and takes it only to swap the samples in. On failure
// the earlier far end stays as it was.
bool SoundServer::setFarEndFile(const QString& wavPath, QString* error)
{
    QFile f(wavPath);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    vl::riff::MemorySource src(bytes.constData(), std::size_t(bytes.size()));
    vl::riff::Reader reader(src);
    vl::riff::Chunk riff, fmt, data;
    vl::acm::WaveFormat format;
    const auto end = std::uint64_t(bytes.size());
    std::vector<std::uint8_t> fmtBytes;
    // The format chunk has to lie wholly inside the file, since its bytes are copied out below.
    bool ok = reader.FindRiff(vl::riff::MakeFourCC('W', 'A', 'V', 'E'), &riff) &&
        reader.FindChunk(vl::riff::MakeFourCC('f', 'm', 't', ' '), riff.dataOffset, end, &fmt) &&
        fmt.dataOffset + fmt.size <= end;
    if (ok) {
        fmtBytes.assign(bytes.begin() + qsizetype(fmt.dataOffset), bytes.begin() + qsizetype(fmt.dataOffset + fmt.size));
        ok = vl::acm::WaveFormat::fromBytes(fmtBytes.data(), fmtBytes.size(), &format) && format.isPcm() &&
            format.nChannels == 1 && format.nSamplesPerSec == 8000 && format.wBitsPerSample == 16 &&
            reader.FindChunk(vl::riff::MakeFourCC('d', 'a', 't', 'a'), vl::riff::Reader::Next(fmt), end, &data);
    }
    if (!ok) {
        if (error)
            *error = QStringLiteral("not an 8 kHz 16-bit mono PCM WAV file");
        return false;
    }
    // The header may promise more than the file holds, as in a recording that was cut short. With
    // 1000 bytes declared and 601 left, 300 samples are taken and the odd byte is dropped.
    const std::uint64_t size = std::min<std::uint64_t>(data.size, end - data.dataOffset) / 2;
    std::vector<std::int16_t> samples(size);
    std::memcpy(samples.data(), bytes.constData() + data.dataOffset, size * 2);
    std::lock_guard g(m_lock);
    m_farFile = std::move(samples);
    // Without this, a file with no samples would let the earlier tones sound again.
    m_farTones.clear();
    return true;
}

void SoundServer::setFarEndTones(const std::vector<double>& hz)
{
    std::lock_guard g(m_lock);
    m_farTones = hz;
    // fillFarEnd prefers a file that has samples, so the tones would not be heard if it stayed.
    m_farFile.clear();
}

void SoundServer::setFarEndSilence()
{
    std::lock_guard g(m_lock);
    m_farTones.clear();
    m_farFile.clear();
}

// Writes the RIFF header and the format, then leaves the data chunk open so that onReadyRead can
// append to it. The new writer replaces the old one only when every step has worked; on failure
// the earlier file stays in use.
bool SoundServer::setPlayedFile(const QString& wavPath)
{
    auto w = std::make_unique<vl::riff::Writer>();
    auto chunks = std::make_unique<PlayedChunks>();
    vl::riff::Chunk fmt;
    const auto format = vl::acm::WaveFormat::telephonePcm().toBytes();
    if (!w->Create(QFile::encodeName(wavPath).toStdString()) ||
        !w->CreateChunk(vl::riff::kRiff, &chunks->riff, vl::riff::MakeFourCC('W', 'A', 'V', 'E')) ||
        !w->CreateChunk(vl::riff::MakeFourCC('f', 'm', 't', ' '), &fmt) || !w->Write(format.data(), 16) ||
        !w->Ascend(fmt) || !w->CreateChunk(vl::riff::MakeFourCC('d', 'a', 't', 'a'), &chunks->data) ||
        !w->UpdateSize(chunks->riff))
        return false;
    std::lock_guard g(m_lock);
    m_playedFile = std::move(w);
    m_playedChunks = std::move(chunks);
    return true;
}

QByteArray SoundServer::played() const
{
    std::lock_guard g(m_lock);
    return m_played;
}

void SoundServer::clearPlayed()
{
    std::lock_guard g(m_lock);
    m_played.clear();
}

int SoundServer::openStreams() const
{
    std::lock_guard g(m_lock);
    return int(m_streams.size());
}

void SoundServer::onNewConnection()
{
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        if (!PeerIsOurUser(s->socketDescriptor())) {
            s->abort();
            s->deleteLater();
            continue;
        }
        auto stream = std::make_unique<Stream>();
        stream->socket = s;
        // The handlers can hold this pointer because the list owns streams through unique_ptr:
        // when the vector grows, the Stream itself does not move.
        Stream* raw = stream.get();
        {
            std::lock_guard g(m_lock);
            m_streams.push_back(std::move(stream));
        }
        connect(s, &QLocalSocket::readyRead, this, [this, raw] { onReadyRead(raw); });
        connect(s, &QLocalSocket::disconnected, this, [this, raw] { dropStream(raw); });
        onReadyRead(raw);
    }
}

// Takes the stream out of the list under the lock and closes it down outside. A stream no longer
// listed is ignored. It is freed on return, so callers must not touch it afterwards.
void SoundServer::dropStream(Stream* s)
{
    std::unique_ptr<Stream> gone;
    {
        std::lock_guard g(m_lock);
        for (auto it = m_streams.begin(); it != m_streams.end(); ++it) {
            if (it->get() == s) {
                gone = std::move(*it);
                m_streams.erase(it);
                break;
            }
        }
    }
    if (gone) {
        gone->socket->disconnect(this);
        gone->socket->deleteLater();
    }
}

void SoundServer::onReadyRead(Stream* s)
{
    const QByteArray bytes = s->socket->readAll();
    s->reader.feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    vl::phonewire::Frame f;
    while (s->reader.next(f)) {
        // Only the first AudioOpen counts. Its payload is one direction byte followed by the wave
        // format, and anything but 8 kHz 16-bit mono PCM ends the connection.
        if (f.kind == vl::phonewire::AudioOpen && s->direction < 0 && !f.payload.empty()) {
            vl::acm::WaveFormat format;
            if (f.payload.size() < 19 || !vl::acm::WaveFormat::fromBytes(f.payload.data() + 1, 16, &format) ||
                !(format.isPcm() && format.nSamplesPerSec == 8000 && format.nChannels == 1 && format.wBitsPerSample == 16)) {
                // Disconnecting can raise disconnected at once, and dropStream then frees s, so
                // the return must follow directly.
                s->socket->disconnectFromServer();
                return;
            }
            s->direction = f.payload[0];
            s->clock.start();
            s->sent = 0;
            if (s->direction == vl::wave::phonesound::kCapture && !m_tick.isActive())
                m_tick.start();
        } else if (f.kind == vl::phonewire::AudioData && s->direction == vl::wave::phonesound::kPlayback) {
            std::lock_guard g(m_lock);
            // Clearing the lowest bit drops an odd last byte, 321 becoming 320, so that later
            // frames stay aligned on whole samples.
            m_played.append(reinterpret_cast<const char*>(f.payload.data()), qsizetype(f.payload.size() & ~std::size_t(1)));
            if (m_playedFile) {
                m_playedFile->Write(f.payload.data(), f.payload.size() & ~std::size_t(1));
                // Updated with every frame, so the file's sizes match its sound even while the
                // stream is still open.
                m_playedFile->UpdateSize(m_playedChunks->data);
                m_playedFile->UpdateSize(m_playedChunks->riff);
            }
        } else if (f.kind == vl::phonewire::AudioClose) {
            s->socket->disconnectFromServer();
            return;
        }
    }
}

// position counts from the opening of the stream, which keeps the tones free of jumps between
// frames. A file is not repeated; silence follows its end. One set 5 s into a stream is heard from
// sample 40000, not from its start.
void SoundServer::fillFarEnd(std::int16_t* out, std::size_t n, std::uint64_t position)
{
    std::lock_guard g(m_lock);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t at = position + i;
        if (!m_farFile.empty()) {
            out[i] = at < m_farFile.size() ? m_farFile[at] : 0;
        } else if (!m_farTones.empty()) {
            double v = 0;
            for (double hz : m_farTones)
                v += std::sin(2 * M_PI * hz * double(at) / 8000.0);
            // Dividing by the number of tones keeps the sum within 0.3 of full scale, about 9830,
            // however many there are, so it fits 16 bits.
            out[i] = std::int16_t(std::lround(v * 0.3 / double(m_farTones.size()) * 32767.0));
        } else {
            out[i] = 0;
        }
    }
}

void SoundServer::onTick()
{
    // The streams are gathered first and the lock released, because fillFarEnd takes it for
    // itself.
    std::vector<Stream*> capture;
    {
        std::lock_guard g(m_lock);
        for (auto& s : m_streams)
            if (s->direction == vl::wave::phonesound::kCapture)
                capture.push_back(s.get());
    }
    if (capture.empty()) {
        // The next AudioOpen for capture starts the timer again.
        m_tick.stop();
        return;
    }
    std::int16_t samples[kFrameSamples];
    for (Stream* s : capture) {
        // Real time: whole 20 ms frames of what is due since the stream opened.
        const std::uint64_t due = std::uint64_t(s->clock.elapsed()) * 8;
        // At 8 samples per ms, 50 ms make 400 due: two frames, 320 samples, go out and the other
        // 80 wait until 60 ms. After a late tick the loop sends several frames to catch up, so
        // timer delays do not add up.
        while (s->sent + kFrameSamples <= due) {
            fillFarEnd(samples, kFrameSamples, s->sent);
            std::vector<std::uint8_t> frame;
            vl::phonewire::Encode(vl::phonewire::AudioData, 0, reinterpret_cast<const std::uint8_t*>(samples),
                                  sizeof samples, frame);
            s->socket->write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size()));
            s->sent += kFrameSamples;
        }
        s->socket->flush();
    }
}

}   // namespace phonesim
