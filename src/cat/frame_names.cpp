#include "cat/frame_names.h"

#include <cstdio>
#include <optional>

namespace orbctl {
namespace {

struct ModeName {
    std::uint8_t code;
    const char* panel;     // as the manual panel shows it
    const char* schedule;  // as the schedule writes it
};

constexpr ModeName kModes[] = {
    {0x00, "LSB", "LSB"},  {0x01, "USB", "USB"}, {0x02, "CW-W", "CW"},
    {0x82, "CW-N", "CWN"}, {0x08, "FM-W", "FM"}, {0x88, "FM-N", "FMN"},
};

const ModeName* modeOf(std::uint8_t code) {
    for (const auto& mode : kModes) {
        if (mode.code == code) return &mode;
    }
    return nullptr;
}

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

// "145.850.00 MHz" from packed decimal; nothing when a half-byte is no decimal digit.
std::optional<std::string> frequencyText(const FrameBytes& frame) {
    std::string digits;
    for (int i = 0; i < 4; ++i) {
        for (int nibble : {frame[i] >> 4, frame[i] & 0x0F}) {
            if (nibble > 9) return std::nullopt;
            digits += static_cast<char>('0' + nibble);
        }
    }
    return digits.substr(0, 3) + "." + digits.substr(3, 3) + "." + digits.substr(6, 2) + " MHz";
}

bool allEqual(const FrameBytes& frame, std::uint8_t value) {
    for (std::uint8_t byte : frame) {
        if (byte != value) return false;
    }
    return true;
}

std::optional<std::string> knownName(const FrameBytes& frame) {
    if (allEqual(frame, 0x00)) return "CAT ON";
    if (allEqual(frame, 0x80)) return "CAT OFF";
    const ModeName* mode = modeOf(frame[0]);
    switch (frame[4]) {
        case 0x07:
            if (mode != nullptr) return std::string("MODE ") + mode->panel;
            break;
        case 0x27:
            if (mode != nullptr) return std::string("SAT TX MODE ") + mode->schedule;
            break;
        case 0x17:
            if (mode != nullptr) return std::string("SAT RX MODE ") + mode->schedule;
            break;
        case 0x0E:
            return "DUPLEX ON";
        case 0x8E:
            return "DUPLEX OFF";
        case 0x01:
            if (auto text = frequencyText(frame)) return "FREQUENCY " + *text;
            break;
        case 0x2E:
            if (auto text = frequencyText(frame)) return "SAT TX FREQUENCY " + *text;
            break;
        case 0x1E:
            if (auto text = frequencyText(frame)) return "SAT RX FREQUENCY " + *text;
            break;
        default:
            break;
    }
    return std::nullopt;
}

FrameBytes frameAt(const std::vector<std::uint8_t>& bytes, std::size_t start) {
    FrameBytes frame{};
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = bytes[start + i];
    return frame;
}

bool isCatSwitch(const FrameBytes& frame) {
    return allEqual(frame, 0x00) || allEqual(frame, 0x80);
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
    pending_.push_back(byte);
    std::vector<std::string> lines;
    const std::size_t size = pending_.size();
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
        pending_.erase(pending_.begin(), pending_.begin() + 5);
    }
    return lines;
}

std::vector<std::string> FrameSplitter::flush() {
    std::vector<std::string> lines;
    std::size_t start = 0;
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
