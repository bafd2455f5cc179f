#include "phonesim/PhoneModel.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace phonesim {
namespace {

// The keys of m_status, in the order in which statusLetters returns them.
constexpr char kLetters[] = "PRBSMHNITKQU";
// Letters the telephone switches and reports back when the host sends them.
constexpr char kSwitches[] = "PMKTBIUNH";

std::string WallClock()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

bool IsSwitch(char c)
{
    // The list is in capitals; the second comparison adds the distance between the cases, so "p"
    // matches "P" as well.
    for (const char* s = kSwitches; *s; ++s)
        if (*s == c || *s + ('a' - 'A') == c)
            return true;
    return false;
}

// A record [event][length][payload]; built in place (vector::insert trips a false GCC 12 warning).
Bytes MakeRecord(std::uint8_t event, const std::uint8_t* data, std::size_t n)
{
    // The length has one byte, so a longer payload is cut to 255 bytes.
    if (n > 255)
        n = 255;
    Bytes record(2 + n);
    record[0] = event;
    record[1] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i)
        record[2 + i] = data[i];
    return record;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}   // namespace

const std::vector<ModelInfo>& KnownModels()
{
    // Each entry needs two device letters, because the query payload reads both by index.
    static const std::vector<ModelInfo> models = {
        {"VLMR0503", "*D"},
        {"VLMR0802", "KD"},
        {"VLMR0804", "KD"},
        {"VLMR0301", "AD"},   // an older model: neither letter pair the host knows
    };
    return models;
}

std::string Hex(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            s.push_back(' ');
        s.push_back(digits[data[i] >> 4]);
        s.push_back(digits[data[i] & 15]);
    }
    return s;
}

PhoneModel::PhoneModel(const std::string& version) : m_time(WallClock)
{
    // The telephone starts with small letters throughout. Creating the twelve keys here is what
    // lets later code use at() without a check and lets setLetterLocked ignore unknown letters.
    for (const char* c = kLetters; *c; ++c)
        m_status[*c] = static_cast<char>(*c + ('a' - 'A'));
    // An unknown version falls back to a listed one, so that m_model is filled in any case.
    if (!setModel(version))
        setModel("VLMR0804");
}

void PhoneModel::setReportSink(ReportSink sink)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_reportSink = std::move(sink);
}

void PhoneModel::setLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_logSink = std::move(sink);
}

void PhoneModel::setTimeSource(TimeSource source)
{
    std::lock_guard<std::mutex> g(m_lock);
    // An empty source brings back the wall clock, so logLocked can call m_time without checking
    // it.
    m_time = source ? std::move(source) : TimeSource(WallClock);
}

bool PhoneModel::setModel(const std::string& version)
{
    for (const ModelInfo& m : KnownModels()) {
        if (m.version == version) {
            std::lock_guard<std::mutex> g(m_lock);
            m_model = m;
            return true;
        }
    }
    return false;
}

std::string PhoneModel::version() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_model.version;
}

void PhoneModel::emitLocked(const Bytes& record)
{
    // Logged before the sink runs, so the line precedes whatever the sink causes. The record must
    // have its two header bytes, which the log leaves out; the subtraction is unsigned and would
    // wrap on a shorter one.
    logLocked("TX " + std::to_string(record[0]) + " [" + Hex(record.data() + 2, record.size() - 2) + "]");
    if (m_reportSink)
        m_reportSink(record);
}

void PhoneModel::logLocked(const std::string& line)
{
    if (m_logSink)
        m_logSink(m_time() + " " + line);
}

void PhoneModel::sendReport(std::uint8_t event, const Bytes& payload)
{
    std::lock_guard<std::mutex> g(m_lock);
    emitLocked(MakeRecord(event, payload.data(), payload.size()));
}

void PhoneModel::onConnected()
{
    Bytes text(m_model.version.begin(), m_model.version.end());
    // The closing zero is part of the payload: an eight-character version gives length 9.
    text.push_back(0);
    sendReport(EvVersion, text);
}

void PhoneModel::setLetterLocked(char letter)
{
    // The case of the letter is the state: "p" is stored as "p" under the key "P", replacing a
    // "P".
    const char key = Upper(letter);
    if (m_status.count(key))
        m_status[key] = letter;
}

void PhoneModel::onCommandFrame(const std::uint8_t* frame, std::size_t size)
{
    // A unique_lock, because the "?" branch has to release it early.
    std::unique_lock<std::mutex> g(m_lock);
    // Kept before the check, so receivedFrames also returns malformed frames.
    m_frames.emplace_back(frame, frame + size);
    // A frame is kind, length, payload, with kind 1 to 3 and a length that matches; kinds 1 and 3
    // carry exactly one byte. For example 01 02 50 claims two bytes but brings one, and is
    // refused. The size test must come first, as it protects the read of frame[1].
    if (size < 2 || size != 2u + frame[1] || frame[0] < 1 || frame[0] > 3 || (frame[0] != 2 && size != 3)) {
        m_received.push_back("X:" + Hex(frame, size));
        logLocked("RX malformed [" + Hex(frame, size) + "]");
        return;
    }
    const std::uint8_t kind = frame[0];
    if (kind == 1) {
        const char c = static_cast<char>(frame[2]);
        m_received.push_back(std::string("L:") + c);
        logLocked(std::string("RX letter ") + c);
        if (c == '?') {
            // sendQueryReport locks the mutex itself, and a std::mutex cannot be locked twice by
            // one thread.
            g.unlock();
            sendQueryReport();
            return;
        }
        // Other letters, such as the flash "f", are recorded and logged but not echoed.
        if (IsSwitch(c)) {
            setLetterLocked(c);
            const Bytes record{EvCommand, 1, static_cast<std::uint8_t>(c)};
            emitLocked(record);
        }
    } else if (kind == 2) {
        m_lastDial.assign(reinterpret_cast<const char*>(frame + 2), frame[1]);
        m_received.push_back("D:" + m_lastDial);
        logLocked("RX dial " + m_lastDial);
    } else {
        m_gain = frame[2];
        m_received.push_back("G:" + std::to_string(m_gain));
        logLocked("RX gain " + std::to_string(m_gain));
    }
}

void PhoneModel::sendCommandReport(const std::string& letters, bool noLog)
{
    std::lock_guard<std::mutex> g(m_lock);
    // The state changes before the report goes out. Letters without a status key change nothing
    // but are still sent.
    for (char c : letters)
        setLetterLocked(c);
    emitLocked(MakeRecord(noLog ? EvCommandNoLog : EvCommand, reinterpret_cast<const std::uint8_t*>(letters.data()), letters.size()));
}

Bytes PhoneModel::queryPayloadLocked() const
{
    // Offsets from the start of the record: letters at 2-10 and 14-16, gain 11, flash time 12,
    // caller-ID mode 13, country 19-20, device letters 21-22, driver version 23-26.
    Bytes p(25, ' ');
    // An index into p is the record offset less the two header bytes, so offset 2 is p[0]. Bytes
    // 15 and 16 are not set below and stay blank.
    const char* order = "PRBSMHNIT";
    for (int i = 0; i < 9; ++i)
        p[i] = static_cast<std::uint8_t>(m_status.at(order[i]));
    p[9] = m_gain;
    p[10] = m_flashTime;
    p[11] = m_cidMode;
    p[12] = static_cast<std::uint8_t>(m_status.at('K'));
    p[13] = static_cast<std::uint8_t>(m_status.at('Q'));
    p[14] = static_cast<std::uint8_t>(m_status.at('U'));
    p[17] = '8';
    p[18] = '2';
    p[19] = static_cast<std::uint8_t>(m_model.deviceLetters[0]);
    p[20] = static_cast<std::uint8_t>(m_model.deviceLetters[1]);
    const char* driver = "0105";
    for (int i = 0; i < 4; ++i)
        p[21 + i] = static_cast<std::uint8_t>(driver[i]);
    return p;
}

Bytes PhoneModel::queryPayload() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return queryPayloadLocked();
}

// Locks twice in turn, once to build the payload and once to send it, so it must be called without
// the mutex held.
void PhoneModel::sendQueryReport() { sendReport(EvQuery, queryPayload()); }

void PhoneModel::sendCallerIdFsk(const CallerId& id, int parts, std::uint8_t event)
{
    const Bytes whole = EncodeFskReport(id);
    if (parts < 1)
        parts = 1;
    // The first part carries the header and at least the message type.
    const std::size_t rest = whole.size() - 4;
    std::size_t pos = 0;
    for (int i = 0; i < parts; ++i) {
        std::size_t take = rest / static_cast<std::size_t>(parts) + (i == 0 ? 4 : 0);
        if (i == parts - 1)
            take = whole.size() - pos;
        sendReport(event, Bytes(whole.begin() + static_cast<std::ptrdiff_t>(pos), whole.begin() + static_cast<std::ptrdiff_t>(pos + take)));
        pos += take;
    }
}

void PhoneModel::sendCallerIdDtmf(const std::string& number, char type, std::uint8_t event)
{
    sendReport(event, EncodeDtmfReport(number, type));
}

void PhoneModel::unplug()
{
    std::lock_guard<std::mutex> g(m_lock);
    // A second unplug sends and logs nothing.
    if (!m_attached)
        return;
    emitLocked(Bytes{EvRemoved, 0});
    m_attached = false;
    logLocked("unplugged");
}

void PhoneModel::plug()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_attached = true;
    logLocked("plugged in");
}

void PhoneModel::setReplyDelay(unsigned ms) { m_replyDelayMs = ms; }

unsigned PhoneModel::replyDelay() const { return m_replyDelayMs; }

bool PhoneModel::attached() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_attached;
}

char PhoneModel::status(char letter) const
{
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_status.find(Upper(letter));
    // Either case may be asked for; the answer is the letter as stored, or 0 for one the telephone
    // does not keep.
    return it == m_status.end() ? 0 : it->second;
}

std::string PhoneModel::statusLetters() const
{
    std::lock_guard<std::mutex> g(m_lock);
    std::string s;
    for (const char* c = kLetters; *c; ++c)
        s.push_back(m_status.at(*c));
    return s;
}

std::uint8_t PhoneModel::gain() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_gain;
}

std::string PhoneModel::lastDial() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_lastDial;
}

std::vector<std::string> PhoneModel::received() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_received;
}

std::string PhoneModel::receivedLetters() const
{
    std::lock_guard<std::mutex> g(m_lock);
    std::string s;
    // Letter entries look like "L:P", so the letter is the third character; dials, gains and
    // malformed frames start with another letter.
    for (const std::string& r : m_received)
        if (r.size() == 3 && r[0] == 'L')
            s.push_back(r[2]);
    return s;
}

void PhoneModel::clearReceived()
{
    std::lock_guard<std::mutex> g(m_lock);
    // Clears just the two histories; status letters, gain and last dial stay.
    m_received.clear();
    m_frames.clear();
}

std::vector<Bytes> PhoneModel::receivedFrames() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_frames;
}

void PhoneModel::setStatus(char letter)
{
    std::lock_guard<std::mutex> g(m_lock);
    // Changes the state silently: no report goes out and nothing is logged.
    setLetterLocked(letter);
}

}   // namespace phonesim
