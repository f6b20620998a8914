/*
 * Decodes what was captured from the link into the monitor's lines. decodeCapture looks only at
 * the first line. A trace is read line by line through eventLine: each write's bytes go into one
 * FrameSplitter, while open, close and the end of the content flush it. Anything else is fed byte
 * by byte to a splitter of its own. Every frame line passes through flagOutOfBand, which reads the
 * frequency back out of the text and flags one outside the transceiver's bands.
 */
#include "cat/trace_decode.h"

#include <charconv>
#include <cstdint>
#include <regex>
#include <sstream>

#include "cat/frame_names.h"
#include "cat/transceiver.h"

namespace orbctl {
namespace {

// "YYYY-MM-DD HH:MM:SS.mmm EVENT REST": the stamp, the event word and what follows it.
const std::regex& eventLine() {
    static const std::regex kEvent(
        R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}) (open|close|write|note)(?: (.*))?$)");
    return kEvent;
}

// "00 8E 14": blank-separated pairs of hexadecimal digits; false for anything else.
bool hexBytes(const std::string& text, std::vector<std::uint8_t>& bytes) {
    // Tokens are split on whitespace, and each must be exactly two hexadecimal digits in either
    // case, so "0" or "123" fails; a write with no pairs fails too.
    std::istringstream pairs(text);
    for (std::string pair; pairs >> pair;) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(pair.data(), pair.data() + pair.size(), value, 16);
        if (pair.size() != 2 || error != std::errc() || end != pair.data() + pair.size()) {
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return !bytes.empty();
}

void addFrames(std::vector<std::string>& out, const std::string& stamp,
               const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Raw captures pass an empty stamp, so their lines carry no time prefix.
        out.push_back((stamp.empty() ? "" : stamp + "  ") + flagOutOfBand(name));
    }
}

std::vector<std::string> decodeTrace(std::string_view content) {
    std::vector<std::string> out;
    FrameSplitter splitter;
    std::string stamp;
    std::istringstream lines{std::string(content)};
    for (std::string line; std::getline(lines, line);) {
        // Lines ending in CR LF then match the same pattern as LF-only ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::smatch match;
        if (!std::regex_match(line, match, eventLine())) {
            // Blank lines are dropped; other lines that are no event are shown, not skipped.
            if (!line.empty()) out.push_back("NOT A TRACE LINE: " + line);
            continue;
        }
        // The stamp is set before the bytes are fed, so each frame carries the time of the write
        // that completed it. Frames released by a later flush carry that later line's time.
        stamp = match[1];
        const std::string event = match[2];
        const std::string rest = match[3];
        if (event == "write") {
            std::vector<std::uint8_t> bytes;
            if (!hexBytes(rest, bytes)) {
                out.push_back("NOT A TRACE LINE: " + line);
                continue;
            }
            for (std::uint8_t byte : bytes) addFrames(out, stamp, splitter.feed(byte));
        } else if (event == "open") {
            // Bytes left from the previous port session are released before the open line, so they
            // never merge with the new session's bytes.
            addFrames(out, stamp, splitter.flush());
            out.push_back(stamp + "  PORT OPEN " + rest);
        } else if (event == "close") {
            // Closing drains the port: what is held now never gets completed.
            addFrames(out, stamp, splitter.flush());
            out.push_back(stamp + "  PORT CLOSED");
        } else {
            out.push_back(stamp + "  NOTE " + rest);
        }
    }
    // Frames held at the end carry the last event's stamp.
    addFrames(out, stamp, splitter.flush());
    return out;
}

}  // namespace

std::string flagOutOfBand(const std::string& line) {
    // The frequency as the monitor writes it: megahertz, kilohertz, tens of hertz.
    static const std::regex kFrequency(R"((\d{3,4})\.(\d{3})\.(\d{2}) MHz)");
    std::smatch match;
    if (!std::regex_search(line, match, kFrequency)) return line;
    // "FREQUENCY 155.000.00 MHz" gives 155 000 000 Hz, outside 144-148 MHz, so the note is added;
    // only the first match in a line is checked.
    const std::uint64_t hz = std::stoull(match[1]) * 1'000'000 + std::stoull(match[2]) * 1'000 +
                             std::stoull(match[3]) * 10;
    return inTransceiverBand(hz) ? line : line + "  (OUTSIDE THE FT736R BANDS)";
}

bool isPortTrace(std::string_view content) {
    // Only the first line decides; content without a newline is judged whole.
    const std::string first(content.substr(0, content.find('\n')));
    std::string line = first;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return std::regex_match(line, eventLine());
}

std::vector<std::string> decodeCapture(std::string_view content) {
    if (isPortTrace(content)) return decodeTrace(content);
    std::vector<std::string> out;
    FrameSplitter splitter;
    // Each char is cast to its byte value, so 0x80..0xFF stay the bytes that were sent.
    for (char byte : content) addFrames(out, "", splitter.feed(static_cast<std::uint8_t>(byte)));
    addFrames(out, "", splitter.flush());
    return out;
}

}  // namespace orbctl
