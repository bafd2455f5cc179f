/*
 * Turns script lines into calls on a PhoneModel. A line is cut into tokens, the first names the
 * command, and the rest are sorted into plain words and key=value options, from which execute
 * picks what the command needs. Pauses go through the caller's sleep function in the middle of a
 * command, so execute returns only when a whole cadence has been played. Arguments are checked
 * before anything is sent, so a line that fails produces no report.
 */
#include "phonesim/Script.h"

#include <QStringEncoder>
#include <cstdlib>
#include <map>

namespace phonesim {
namespace {

struct Args {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
};

// Cuts at the first '=', so on=1000 becomes option "on" with "1000", and later '=' signs stay in
// the value. A token that starts with '=' remains a word. When a key is repeated, the last value
// counts.
Args Split(const std::vector<std::string>& tokens)
{
    Args a;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const auto eq = tokens[i].find('=');
        if (eq != std::string::npos && eq > 0)
            a.options[tokens[i].substr(0, eq)] = tokens[i].substr(eq + 1);
        else
            a.words.push_back(tokens[i]);
    }
    return a;
}

// Base 0 lets the prefix choose: 0x10 is 16 and 010 is 8, so "wait 0500" pauses 320 ms. The whole
// text must be a number, so 12ab is refused. *out may be changed even when the result is false.
bool ToInt(const std::string& s, long* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    *out = std::strtol(s.c_str(), &end, 0);
    return end && *end == 0;
}

// A value that is not a number gives the fallback too, without an error: gap=fast acts as if gap
// were absent.
long Option(const Args& a, const std::string& key, long fallback)
{
    auto it = a.options.find(key);
    long v = 0;
    return (it != a.options.end() && ToInt(it->second, &v)) ? v : fallback;
}

std::string Text(const Args& a, const std::string& key)
{
    auto it = a.options.find(key);
    return it == a.options.end() ? std::string() : it->second;
}

// Only the first character of reason and type is used; a missing reason becomes 0 and a missing
// type '1'.
CallerId CallerFrom(const Args& a)
{
    CallerId id;
    id.number = Text(a, "number");
    // Names are written in UTF-8 here; the telephone sends them in its Korean code page.
    QStringEncoder toTelephone("CP949");
    const QString name = QString::fromStdString(Text(a, "name"));
    // Without a CP949 converter the name goes out as the UTF-8 it was written in.
    id.name = toTelephone.isValid() ? QByteArray(toTelephone(name)).toStdString() : name.toStdString();
    id.dateTime = Text(a, "time");
    const std::string reason = Text(a, "reason");
    id.reason = reason.empty() ? 0 : reason[0];
    const std::string type = Text(a, "type");
    id.type = type.empty() ? '1' : type[0];
    return id;
}

}   // namespace

ScriptRunner::ScriptRunner(PhoneModel& model, Sleep sleep, Output output)
    : m_model(model), m_sleep(std::move(sleep)), m_output(std::move(output))
{
}

// Quotes may open inside a token, so name="A B" is the single token name=A B. An unclosed quote
// runs to the end of the line.
std::vector<std::string> ScriptRunner::Tokenize(const std::string& line)
{
    std::vector<std::string> tokens;
    std::string cur;
    bool inToken = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                cur.push_back(c);
            continue;
        }
        // Only a '#' that would start a token opens a comment: "digits 123#" keeps its last key,
        // while a lone # key must be quoted.
        if (c == '#' && !inToken)
            break;
        if (c == '"') {
            quoted = true;
            // Marks the token as begun, so that "" yields an empty token instead of nothing.
            inToken = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inToken)
                tokens.push_back(cur);
            cur.clear();
            inToken = false;
        } else {
            cur.push_back(c);
            inToken = true;
        }
    }
    if (inToken)
        tokens.push_back(cur);
    return tokens;
}

// Blank and comment-only lines are Ok. *error is written only with Result::Error, and options a
// command does not know are ignored.
ScriptRunner::Result ScriptRunner::execute(const std::string& line, std::string* error)
{
    const auto tokens = Tokenize(line);
    if (tokens.empty())
        return Result::Ok;
    const std::string& cmd = tokens[0];
    const Args a = Split(tokens);
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return Result::Error;
    };
    long n = 0;
    if (cmd == "quit" || cmd == "exit") {
        return Result::Quit;
    } else if (cmd == "model") {
        if (a.words.empty() || !m_model.setModel(a.words[0]))
            return fail("unknown model");
    } else if (cmd == "wait") {
        if (a.words.empty() || !ToInt(a.words[0], &n) || n < 0)
            return fail("wait needs milliseconds");
        m_sleep(static_cast<unsigned>(n));
    } else if (cmd == "ring") {
        if (a.words.empty() || !ToInt(a.words[0], &n) || n < 1)
            return fail("ring needs a count");
        const unsigned on = static_cast<unsigned>(Option(a, "on", 1000));
        const unsigned off = static_cast<unsigned>(Option(a, "off", 2000));
        const std::string form = Text(a, "cid");
        const CallerId id = CallerFrom(a);
        const int parts = static_cast<int>(Option(a, "parts", 1));
        // Any cid form other than dtmf or fsk rings without a caller ID.
        if (form == "dtmf")
            m_model.sendCallerIdDtmf(id.number, id.type);
        // There is no pause after the last ring: "ring 3" with the defaults takes 3 x 1000 + 2 x
        // 2000 = 7000 ms. The FSK caller ID goes out right after the first "r", at the start of
        // the silent gap.
        for (long i = 0; i < n; ++i) {
            m_model.sendCommandReport("R");
            m_sleep(on);
            m_model.sendCommandReport("r");
            if (i == 0 && form == "fsk")
                m_model.sendCallerIdFsk(id, parts);
            if (i + 1 < n)
                m_sleep(off);
        }
    } else if (cmd == "callerid") {
        if (a.words.empty())
            return fail("callerid needs fsk or dtmf");
        const CallerId id = CallerFrom(a);
        if (a.words[0] == "fsk")
            m_model.sendCallerIdFsk(id, static_cast<int>(Option(a, "parts", 1)), static_cast<std::uint8_t>(Option(a, "event", EvCallerIdFsk)));
        else if (a.words[0] == "dtmf")
            m_model.sendCallerIdDtmf(id.number, id.type, static_cast<std::uint8_t>(Option(a, "event", EvCallerId)));
        else
            return fail("callerid needs fsk or dtmf");
    } else if (cmd == "digits") {
        if (a.words.empty())
            return fail("digits needs the keys");
        const unsigned gap = static_cast<unsigned>(Option(a, "gap", 100));
        // Unlike ring, the gap also follows the last key, so a command after this one is spaced
        // like another key. Only the first word is played.
        for (char c : a.words[0]) {
            m_model.sendCommandReport(std::string(1, c));
            m_sleep(gap);
        }
    } else if (cmd == "handset") {
        if (a.words.empty() || (a.words[0] != "up" && a.words[0] != "down"))
            return fail("handset up or down");
        m_model.sendCommandReport(a.words[0] == "up" ? "S" : "s");
    } else if (cmd == "report") {
        if (a.words.empty())
            return fail("report needs letters");
        m_model.sendCommandReport(a.words[0], a.words.size() > 1 && a.words[1] == "nolog");
    } else if (cmd == "ringback" || cmd == "voice") {
        if (a.words.empty() || !ToInt(a.words[0], &n) || n < 1)
            return fail(cmd + " needs a count");
        const unsigned gap = static_cast<unsigned>(Option(a, "gap", cmd == "voice" ? 200 : 1000));
        // "ringback 3" reports at 0, 1000 and 2000 ms and returns right after the last one.
        for (long i = 0; i < n; ++i) {
            m_model.sendCommandReport(cmd == "voice" ? "E" : "G");
            if (i + 1 < n)
                m_sleep(gap);
        }
    } else if (cmd == "answer") {
        m_model.sendCommandReport("g");
    } else if (cmd == "reversal") {
        m_model.sendCommandReport("Q");
    } else if (cmd == "query") {
        m_model.sendQueryReport();
    } else if (cmd == "latency") {
        if (a.words.empty() || !ToInt(a.words[0], &n) || n < 0 || n > 60000)
            return fail("latency needs milliseconds");
        m_model.setReplyDelay(static_cast<unsigned>(n));
    } else if (cmd == "raw") {
        if (a.words.empty() || !ToInt(a.words[0], &n) || n < 0 || n > 255)
            return fail("raw needs an event code");
        Bytes payload;
        // The event code follows the usual prefixes, but the bytes are always hex and written
        // bare: 1F becomes 0x1F, 31, while 0x1F would become 0x0x1F and be refused. The payload is
        // complete before it is sent, so one bad byte stops the whole record.
        for (std::size_t i = 1; i < a.words.size(); ++i) {
            long b = 0;
            if (!ToInt("0x" + a.words[i], &b) || b < 0 || b > 255)
                return fail("raw bytes are hex");
            payload.push_back(static_cast<std::uint8_t>(b));
        }
        m_model.sendReport(static_cast<std::uint8_t>(n), payload);
    } else if (cmd == "unplug") {
        m_model.unplug();
    } else if (cmd == "plug") {
        m_model.plug();
    } else if (cmd == "status") {
        m_output("status " + m_model.statusLetters() + " model " + m_model.version() + (m_model.attached() ? " attached" : " unplugged"));
    } else {
        return fail("unknown command: " + cmd);
    }
    return Result::Ok;
}

// Quit is passed on as its own result, so the caller can tell it from reaching the end of the
// script, which gives Ok.
ScriptRunner::Result ScriptRunner::run(const std::vector<std::string>& lines, std::string* error)
{
    for (const std::string& line : lines) {
        const Result r = execute(line, error);
        if (r != Result::Ok)
            return r;
    }
    return Result::Ok;
}

}   // namespace phonesim
