/*
 * Names five-byte CAT frames in the monitor's words and cuts a byte stream into such frames.
 * knownName is the single decoder behind frameName and isKnownFrame: it knows the CAT switches by
 * all five bytes and every other frame by its opcode in the fifth byte, checking the parameter
 * bytes only as far as each kind needs. FrameSplitter::feed gathers bytes in pending_ and gives a
 * frame once five aligned bytes name a known one. It holds an unknown one until a CAT switch shows
 * where frames really start or nine bytes have come. flush gives whatever is left, so callers feed
 * bytes in order and flush at the end or after a pause.
 */
#include "cat/frame_names.h"

#include <cstdio>
#include <optional>

#include "cat/ctcss_tones.h"
#include "cat/frames.h"
#include "cat/frequency_bytes.h"
#include "cat/transceiver.h"

namespace orbctl {
namespace {

// Renders bytes as uppercase two-digit hexadecimal pairs joined by single blanks, so {0x01, 0xAB}
// gives "01 AB" and a count of 0 gives the empty text.
std::string hexText(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        if (!text.empty()) text += ' ';
        text += pair;
    }
    return text;
}

// "145.850.00 MHz": megahertz, kilohertz, tens of hertz; nothing when the bytes hold no
// frequency.
std::optional<std::string> frequencyText(const FrameBytes& frame) {
    // Only P1..P4 are read; the opcode plays no part. For 145.85 MHz the tens are 14585000:
    // 14585000 / 100000 = 145, then 145850 % 1000 = 850 and 0 tens remain, giving "145.850.00
    // MHz"; 1269.5 MHz widens the first field to "1269".
    const auto tens = tensOfHzIn(std::span<const std::uint8_t, 4>(frame.data(), 4));
    if (!tens) return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%03lld.%03lld.%02lld MHz",
                  static_cast<long long>(*tens / 100'000),
                  static_cast<long long>(*tens / 100 % 1000), static_cast<long long>(*tens % 100));
    return std::string(text);
}

std::optional<std::string> knownName(const FrameBytes& frame) {
    // The CAT switches are tested first and by all five bytes, since their opcodes 0x00 and 0x80
    // have no case below.
    if (cat::isCatOn(frame)) return "CAT ON";
    if (cat::isCatOff(frame)) return "CAT OFF";
    // A mode frame whose P1 is no mode code falls through to nothing. The mode, split and PTT
    // cases never look at P2..P4, so panel and set-up fillers decode alike.
    const std::optional<cat::Mode> mode = cat::modeOfCode(frame[0]);
    const bool blank = frame[0] == 0 && frame[1] == 0 && frame[2] == 0 && frame[3] == 0;
    switch (frame[4]) {
        case cat::kModeOpcode:
            if (mode) return "MODE " + std::string(cat::modeFacts(*mode).panelName);
            break;
        case cat::kSatTxModeOpcode:
            if (mode) return "SAT TX MODE " + std::string(cat::modeFacts(*mode).scheduleWord);
            break;
        case cat::kSatRxModeOpcode:
            if (mode) return "SAT RX MODE " + std::string(cat::modeFacts(*mode).scheduleWord);
            break;
        case cat::kDuplexOnOpcode:
            return "DUPLEX ON";
        case cat::kDuplexOffOpcode:
            return "DUPLEX OFF";
        case cat::kPttOnOpcode:
            return "PTT ON";
        case cat::kPttOffOpcode:
            return "PTT OFF";
        case cat::kFrequencyOpcode:
            if (auto text = frequencyText(frame)) return "FREQUENCY " + *text;
            break;
        case cat::kSatTxFrequencyOpcode:
            if (auto text = frequencyText(frame)) return "SAT TX FREQUENCY " + *text;
            break;
        case cat::kSatRxFrequencyOpcode:
            if (auto text = frequencyText(frame)) return "SAT RX FREQUENCY " + *text;
            break;
        case cat::kCtcssToneOpcode:
            if (auto tenths = cat::ctcssTenthsOf(frame[0])) {
                return "CTCSS TONE " + cat::ctcssText(*tenths) + " HZ";
            }
            break;
        // The tone unit's and the shift's switches carry nothing: their parameter bytes are
        // 00, as the set-up and Hamlib send them.
        case cat::kToneEncoderOpcode:
            if (blank) return "TONE ENCODER";
            break;
        case cat::kToneEncoderDecoderOpcode:
            if (blank) return "TONE SQUELCH";
            break;
        case cat::kToneOffOpcode:
            if (blank) return "TONE OFF";
            break;
        case cat::kShiftMinusOpcode:
            if (blank) return "SHIFT MINUS";
            break;
        case cat::kShiftPlusOpcode:
            if (blank) return "SHIFT PLUS";
            break;
        case cat::kShiftSimplexOpcode:
            if (blank) return "SIMPLEX";
            break;
        case cat::kRepeaterOffsetOpcode:
            if (auto text = frequencyText(frame)) return "REPEATER OFFSET " + *text;
            break;
        default:
            break;
    }
    return std::nullopt;
}

// Copies five bytes from start; the caller must hold at least start + 5 bytes.
FrameBytes frameAt(const std::vector<std::uint8_t>& bytes, std::size_t start) {
    FrameBytes frame{};
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = bytes[start + i];
    return frame;
}

bool isCatSwitch(const FrameBytes& frame) {
    return cat::isCatOn(frame) || cat::isCatOff(frame);
}

}  // namespace

std::string frameName(const FrameBytes& frame) {
    if (auto name = knownName(frame)) return *name;
    return "UNKNOWN " + hexText(frame.data(), frame.size());
}

bool isKnownFrame(const FrameBytes& frame) {
    return knownName(frame).has_value();
}

std::vector<std::string> FrameSplitter::feed(std::uint8_t byte) {
    // Between calls pending_ holds at most eight bytes: it empties when a known frame or a CAT
    // switch completes, and drops back to four at nine bytes.
    pending_.push_back(byte);
    std::vector<std::string> lines;
    const std::size_t size = pending_.size();
    // Only the aligned five-byte group is tried against the whole vocabulary; an unknown one stays
    // held.
    if (size == 5 && isKnownFrame(frameAt(pending_, 0))) {
        lines.push_back(frameName(frameAt(pending_, 0)));
        pending_.clear();
        return lines;
    }
    if (size > 5) {
        // Held after an unknown frame: a CAT switch ending here marks the true boundary.
        FrameBytes tail = frameAt(pending_, size - 5);
        if (isCatSwitch(tail)) {
            lines.push_back("UNALIGNED " + hexText(pending_.data(), size - 5));
            lines.push_back(frameName(tail));
            pending_.clear();
            return lines;
        }
    }
    if (size == 9) {
        // No realignment within a frame's length: keep counting from here.
        lines.push_back(frameName(frameAt(pending_, 0)));
        // Four bytes remain, so the next byte makes a five-byte group that is tried as a frame
        // again.
        pending_.erase(pending_.begin(), pending_.begin() + 5);
    }
    return lines;
}

std::vector<std::string> FrameSplitter::flush() {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // start never passes pending_.size(), so the unsigned difference cannot wrap, and an empty
    // pending_ gives no lines. Seven held bytes give one frame line and "INCOMPLETE" with the last
    // two.
    for (; pending_.size() - start >= 5; start += 5) {
        lines.push_back(frameName(frameAt(pending_, start)));
    }
    if (start < pending_.size()) {
        lines.push_back("INCOMPLETE " + hexText(pending_.data() + start, pending_.size() - start));
    }
    pending_.clear();
    return lines;
}

}  // namespace orbctl
