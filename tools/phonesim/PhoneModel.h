#pragma once
// The simulated telephone's device side: it takes command frames and produces report records
// with the layouts the program reads. Thread-safe: the link side and a script may drive it at once.
#include "phonesim/CallerIdEncoder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace phonesim {

using Bytes = std::vector<std::uint8_t>;

// Report event codes.
enum : std::uint8_t {
    EvCommand = 1,
    EvCommandNoLog = 2,
    EvQuery = 3,
    EvCallerId = 4,
    EvCallerIdFsk = 5,
    EvVersion = 6,
    EvRemoved = 153,
};

// The models the simulator can be: version text and the device letters of its query report.
struct ModelInfo {
    std::string version;
    std::string deviceLetters;
};
const std::vector<ModelInfo>& KnownModels();   // VLMR0503, VLMR0802, VLMR0804 and an older VLMR0301

class PhoneModel {
public:
    using ReportSink = std::function<void(const Bytes& record)>;
    using LogSink = std::function<void(const std::string& line)>;
    // Time stamp for log lines (default: local wall-clock time "hh:mm:ss.zzz").
    using TimeSource = std::function<std::string()>;

    explicit PhoneModel(const std::string& version = "VLMR0804");

    void setReportSink(ReportSink sink);
    void setLogSink(LogSink sink);
    void setTimeSource(TimeSource source);

    bool setModel(const std::string& version);   // false for an unknown model
    std::string version() const;

    // ---- link side
    void onConnected();   // the host opened the telephone
    void onCommandFrame(const std::uint8_t* frame, std::size_t size);

    // ---- the telephone's own events
    void sendReport(std::uint8_t event, const Bytes& payload);
    void sendCommandReport(const std::string& letters, bool noLog = false);
    void sendQueryReport();
    void sendCallerIdFsk(const CallerId& id, int parts = 1, std::uint8_t event = EvCallerIdFsk);
    void sendCallerIdDtmf(const std::string& number, char type = '1', std::uint8_t event = EvCallerId);
    void unplug();
    void plug();
    bool attached() const;

    // ---- state
    char status(char letter) const;      // current letter for P, R, B, S, M, H, N, I, T, K, Q, U
    std::string statusLetters() const;   // all twelve
    Bytes queryPayload() const;
    std::uint8_t gain() const;
    std::string lastDial() const;
    // Every frame received, in order, as text: "L:P" letter, "D:O0123" dial, "G:12" gain, "X:..." malformed.
    std::vector<std::string> received() const;
    std::string receivedLetters() const;         // the letters of the letter frames, in order
    std::vector<Bytes> receivedFrames() const;   // the frames as they came
    void setStatus(char letter);                 // changes a status letter without reporting it
    void clearReceived();
    // A slow telephone: what it sends in answer to a command frame (echoes, query answers) comes
    // that many milliseconds after the frame; its own events are not held back. 0: at once.
    void setReplyDelay(unsigned ms);
    unsigned replyDelay() const;

private:
    void emitLocked(const Bytes& record);
    void logLocked(const std::string& line);
    void setLetterLocked(char letter);
    Bytes queryPayloadLocked() const;

    mutable std::mutex m_lock;
    ModelInfo m_model;
    bool m_attached = true;
    std::map<char, char> m_status;   // upper-case key -> current letter
    std::uint8_t m_gain = 12;
    std::uint8_t m_flashTime = 0x05;
    std::uint8_t m_cidMode = 'C';
    std::atomic<unsigned> m_replyDelayMs{0};   // read by the report sink, under m_lock
    std::string m_lastDial;
    std::vector<std::string> m_received;
    std::vector<Bytes> m_frames;
    ReportSink m_reportSink;
    LogSink m_logSink;
    TimeSource m_time;
};

std::string Hex(const std::uint8_t* data, std::size_t size);

}   // namespace phonesim
