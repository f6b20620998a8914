#include "platform/key_decoder.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/cp437.h"

namespace orbctl {
namespace {

constexpr std::uint32_t kEscape = 27;

// The curses codes of the keys every terminal description may name, with their scan codes.
std::optional<std::uint8_t> standardScanCode(std::uint32_t code) {
    switch (code) {
        case KEY_UP:
            return scan::kUp;
        case KEY_DOWN:
            return scan::kDown;
        case KEY_LEFT:
            return scan::kLeft;
        case KEY_RIGHT:
            return scan::kRight;
        case KEY_HOME:
            return scan::kHome;
        case KEY_END:
            return scan::kEnd;
        case KEY_PPAGE:
            return scan::kPageUp;
        case KEY_NPAGE:
            return scan::kPageDown;
        case KEY_IC:
            return scan::kInsert;
        case KEY_DC:
            return scan::kDelete;
        case KEY_F(11):
            return scan::kF11;
        case KEY_F(12):
            return scan::kF12;
        default:
            break;
    }
    if (code >= static_cast<std::uint32_t>(KEY_F(1)) &&
        code <= static_cast<std::uint32_t>(KEY_F(10))) {
        return static_cast<std::uint8_t>(scan::kF1 + (code - KEY_F(1)));
    }
    // Shift+F1..F10 (curses numbers them F13..F22) have their own PC scan codes, 84..93.
    if (code >= static_cast<std::uint32_t>(KEY_F(13)) &&
        code <= static_cast<std::uint32_t>(KEY_F(22))) {
        return static_cast<std::uint8_t>(84 + (code - KEY_F(13)));
    }
    return std::nullopt;
}

}  // namespace

KeyDecoder::KeyDecoder(std::map<std::uint32_t, std::uint8_t> extraCodes)
    : extraCodes_(std::move(extraCodes)) {}

DecodedKeys KeyDecoder::feed(KeyInput input, std::int64_t nowMs) {
    DecodedKeys out;
    if (escapeSince_) {
        bool inTime = nowMs - *escapeSince_ < kAltWindowMs;
        escapeSince_.reset();
        if (inTime && !input.isFunctionKey && input.value < 0x80) {
            std::uint8_t alt = altKeyScanCode(static_cast<char>(input.value));
            if (alt != 0) {
                out.keys.push_back(extendedKey(alt));
                return out;
            }
        }
        out.keys.push_back(charKey(kEscape));
    }
    if (!input.isFunctionKey && input.value == kEscape) {
        escapeSince_ = nowMs;
        return out;
    }
    decodeOne(input, out);
    return out;
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
    if (!escapeSince_) return std::nullopt;
    return *escapeSince_ + kAltWindowMs;
}

DecodedKeys KeyDecoder::expire(std::int64_t nowMs) {
    DecodedKeys out;
    if (escapeSince_ && nowMs >= *escapeSince_ + kAltWindowMs) {
        escapeSince_.reset();
        out.keys.push_back(charKey(kEscape));
    }
    return out;
}

void KeyDecoder::decodeOne(KeyInput input, DecodedKeys& out) const {
    if (input.isFunctionKey) {
        if (input.value == static_cast<std::uint32_t>(KEY_BACKSPACE)) {
            out.keys.push_back(charKey(8));
        } else if (input.value == static_cast<std::uint32_t>(KEY_ENTER)) {
            out.keys.push_back(charKey(13));
        } else if (auto code = standardScanCode(input.value)) {
            out.keys.push_back(extendedKey(*code));
        } else if (auto extra = extraCodes_.find(input.value); extra != extraCodes_.end()) {
            out.keys.push_back(extendedKey(extra->second));
        }
        // Other function keys (mouse, resize, keys the PC has not got) give nothing.
        return;
    }
    std::uint32_t ch = input.value;
    if (ch == 127 || ch == 8) {
        out.keys.push_back(charKey(8));  // terminals send Backspace as either
    } else if (ch == 10 || ch == 13) {
        out.keys.push_back(charKey(13));
    } else if (ch < 0x20) {
        out.keys.push_back(charKey(static_cast<std::uint8_t>(ch)));
    } else if (auto byte = unicodeToCp437(ch)) {
        out.keys.push_back(charKey(*byte));
    } else {
        out.refused = true;
    }
}

}  // namespace orbctl
