#pragma once
// The simulated telephone's sound side: serves the line's audio on its own Unix socket
// (platform/waveio/PhoneSound.h). The far end's voice comes from a WAV file (8 kHz 16-bit mono
// PCM) or from generated tones, paced in real time from the moment a stream opens; silence after
// the file ends. What the program plays on the line is kept, and written to a WAV file when one
// is named. Lives on the thread that runs its event loop; the setters may be called from any
// thread.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <mutex>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace vl::riff {
class Writer;
}

namespace phonesim {

class SoundServer : public QObject {
    Q_OBJECT
public:
    explicit SoundServer(QObject* parent = nullptr);
    ~SoundServer() override;

    bool listen(const QString& path, QString* error = nullptr);
    QString path() const { return m_path; }

    // The far end: a WAV file (false when it is not 8 kHz 16-bit mono PCM), tones (Hz, summed),
    // or silence.
    bool setFarEndFile(const QString& wavPath, QString* error = nullptr);
    void setFarEndTones(const std::vector<double>& hz);
    void setFarEndSilence();

    // What the program played, 8 kHz 16-bit mono; optionally also into a WAV file.
    bool setPlayedFile(const QString& wavPath);
    QByteArray played() const;
    void clearPlayed();
    int openStreams() const;

private:
    struct Stream;
    void onNewConnection();
    void onReadyRead(Stream* s);
    void onTick();
    void fillFarEnd(std::int16_t* out, std::size_t n, std::uint64_t position);
    void dropStream(Stream* s);

    QLocalServer* m_server;
    QTimer m_tick;
    QString m_path;
    std::vector<std::unique_ptr<Stream>> m_streams;
    mutable std::mutex m_lock;
    std::vector<std::int16_t> m_farFile;
    std::vector<double> m_farTones;
    QByteArray m_played;
    std::unique_ptr<vl::riff::Writer> m_playedFile;
    struct PlayedChunks;
    std::unique_ptr<PlayedChunks> m_playedChunks;
};

}   // namespace phonesim
