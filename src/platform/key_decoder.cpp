#include "platform/key_decoder.h"

#include <charconv>
#include <cstring>

#include "platform/cp437.h"

namespace orbctl {
namespace {

constexpr std::uint8_t kEscape = 27;
// An unknown sequence longer than this is no key: its bytes are decoded one by one.
constexpr std::size_t kMaxSequenceLength = 32;
constexpr int kMaxEscapeTimeoutMs = 10000;

// A byte that ends a CSI or SS3 sequence.
bool isFinalByte(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// A parameter or intermediate byte inside a CSI sequence.
bool isCsiInnerByte(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x3F;
}

// The key of a byte below 0x80 typed on its own. Enter arrives as CR (the terminal does not
// map it); a LF is Ctrl+J, a key of its own.
KeyEvent asciiKey(std::uint8_t byte) {
    if (byte == 127 || byte == 8) return charKey(8);  // terminals send Backspace as either
    return charKey(byte);
}

// The numeric keypad in application keypad mode (which curses switches xterm and its kin to)
// sends SS3 sequences instead of its characters; they stand for the keys printed on it.
// Terminal descriptions name only a few of them, so they are known here.
constexpr struct {
    const char* sequence;
    char ch;
} kApplicationKeypad[] = {
    {"\033Op", '0'}, {"\033Oq", '1'}, {"\033Or", '2'}, {"\033Os", '3'}, {"\033Ot", '4'},
    {"\033Ou", '5'}, {"\033Ov", '6'}, {"\033Ow", '7'}, {"\033Ox", '8'}, {"\033Oy", '9'},
    {"\033Ok", '+'}, {"\033Om", '-'}, {"\033Oj", '*'}, {"\033Oo", '/'}, {"\033On", '.'},
    {"\033Ol", ','}, {"\033OX", '='}, {"\033OM", 13},
};

// The length of the UTF-8 sequence a lead byte opens; 0 for a byte that opens none.
std::size_t utf8Length(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The bytes that may follow a lead byte: narrower than 80..BF after E0, ED, F0 and F4,
// which rules out overlong forms, surrogates and values beyond U+10FFFF.
void secondByteRange(std::uint8_t lead, std::uint8_t& low, std::uint8_t& high) {
    low = 0x80;
    high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
}

}  // namespace

KeyDecoder::KeyDecoder(KeySequences sequences, int escapeTimeoutMs)
    : sequences_(std::move(sequences)), escapeTimeoutMs_(escapeTimeoutMs) {
    // The given table wins where it names one of these sequences too.
    for (const auto& key : kApplicationKeypad) {
        sequences_.emplace(key.sequence, charKey(static_cast<std::uint8_t>(key.ch)));
    }
}

DecodedKeys KeyDecoder::feed(std::uint8_t byte, std::int64_t nowMs) {
    DecodedKeys out;
    if (!pending_.empty() && nowMs - lastByteMs_ >= escapeTimeoutMs_) flush(out);
    if (pending_.empty()) {
        feedFresh(byte, out);
    } else if (static_cast<std::uint8_t>(pending_[0]) == kEscape) {
        feedEscape(byte, out);
    } else {
        feedUtf8(byte, out);
    }
    lastByteMs_ = nowMs;
    return out;
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
    if (pending_.empty()) return std::nullopt;
    return lastByteMs_ + escapeTimeoutMs_;
}

DecodedKeys KeyDecoder::expire(std::int64_t nowMs) {
    DecodedKeys out;
    if (!pending_.empty() && nowMs >= lastByteMs_ + escapeTimeoutMs_) flush(out);
    return out;
}

void KeyDecoder::feedFresh(std::uint8_t byte, DecodedKeys& out) {
    if (byte == kEscape || utf8Length(byte) != 0) {
        pending_.assign(1, static_cast<char>(byte));
    } else if (byte < 0x80) {
        out.keys.push_back(asciiKey(byte));
    } else {
        out.refused = true;  // a continuation byte with no lead, or a byte UTF-8 never uses
    }
}

KeyDecoder::Match KeyDecoder::matchEscape(const KeyEvent** key) const {
    *key = nullptr;
    auto it = sequences_.lower_bound(pending_);
    bool exact = it != sequences_.end() && it->first == pending_;
    if (exact) *key = &(it++)->second;
    bool prefix = it != sequences_.end() && it->first.starts_with(pending_);
    if (exact) return prefix ? Match::CompleteAndPrefix : Match::Complete;
    if (prefix) return Match::Prefix;
    if (pending_.size() < 2 || pending_.size() > kMaxSequenceLength) return Match::None;
    const auto last = static_cast<std::uint8_t>(pending_.back());
    if (pending_[1] == '[') {
        for (std::size_t i = 2; i + 1 < pending_.size(); ++i) {
            if (!isCsiInnerByte(static_cast<std::uint8_t>(pending_[i]))) return Match::None;
        }
        if (pending_.size() == 2 || isCsiInnerByte(last)) return Match::Prefix;
        return isFinalByte(last) ? Match::Complete : Match::None;
    }
    if (pending_[1] == 'O') {
        if (pending_.size() == 2) return Match::Prefix;
        return pending_.size() == 3 && isFinalByte(last) ? Match::Complete : Match::None;
    }
    return Match::None;
}

void KeyDecoder::feedEscape(std::uint8_t byte, DecodedKeys& out) {
    pending_ += static_cast<char>(byte);
    const KeyEvent* key = nullptr;
    switch (matchEscape(&key)) {
        case Match::Complete:
            if (key != nullptr) out.keys.push_back(*key);
            pending_.clear();
            return;
        case Match::Prefix:
        case Match::CompleteAndPrefix:
            return;  // wait for the rest
        case Match::None:
            break;
    }
    pending_.pop_back();
    if (pending_.size() == 1 && altKeyScanCode(static_cast<char>(byte)) != 0) {
        pending_.clear();
        out.keys.push_back(extendedKey(altKeyScanCode(static_cast<char>(byte))));
        return;
    }
    // The waiting bytes are no key's start: they stand alone, and this byte starts afresh.
    flush(out);
    feedFresh(byte, out);
}

void KeyDecoder::feedUtf8(std::uint8_t byte, DecodedKeys& out) {
    const auto lead = static_cast<std::uint8_t>(pending_[0]);
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (pending_.size() == 1) secondByteRange(lead, low, high);
    if (byte < low || byte > high) {
        // The unfinished character is refused; the byte that broke it is a key of its own.
        pending_.clear();
        out.refused = true;
        feedFresh(byte, out);
        return;
    }
    pending_ += static_cast<char>(byte);
    if (pending_.size() < utf8Length(lead)) return;
    std::uint32_t value = lead & (0x7F >> pending_.size());
    for (std::size_t i = 1; i < pending_.size(); ++i) {
        value = (value << 6) | (static_cast<std::uint8_t>(pending_[i]) & 0x3F);
    }
    pending_.clear();
    codePoint(value, out);
}

void KeyDecoder::flush(DecodedKeys& out) {
    while (!pending_.empty()) {
        if (static_cast<std::uint8_t>(pending_[0]) != kEscape) {
            pending_.clear();
            out.refused = true;  // a character cut short
            return;
        }
        const KeyEvent* key = nullptr;
        Match match = matchEscape(&key);
        if ((match == Match::Complete || match == Match::CompleteAndPrefix) && key != nullptr) {
            out.keys.push_back(*key);
            pending_.clear();
            return;
        }
        if (pending_.size() == 2 && altKeyScanCode(pending_[1]) != 0) {
            out.keys.push_back(extendedKey(altKeyScanCode(pending_[1])));
            pending_.clear();
            return;
        }
        // The Escape key, then every byte after it decoded again without the Escape.
        std::string rest = pending_.substr(1);
        pending_.clear();
        out.keys.push_back(charKey(kEscape));
        for (char byte : rest) {
            if (pending_.empty()) {
                feedFresh(static_cast<std::uint8_t>(byte), out);
            } else if (static_cast<std::uint8_t>(pending_[0]) == kEscape) {
                feedEscape(static_cast<std::uint8_t>(byte), out);
            } else {
                feedUtf8(static_cast<std::uint8_t>(byte), out);
            }
        }
    }
}

void KeyDecoder::codePoint(std::uint32_t value, DecodedKeys& out) const {
    if (auto byte = unicodeToCp437(value)) {
        out.keys.push_back(charKey(*byte));
    } else {
        out.refused = true;
    }
}

int escapeTimeoutFrom(const char* escDelay) {
    if (escDelay == nullptr) return KeyDecoder::kDefaultEscapeTimeoutMs;
    const char* end = escDelay + std::strlen(escDelay);
    int value = 0;
    auto [stop, error] = std::from_chars(escDelay, end, value);
    if (error != std::errc() || stop != end || stop == escDelay || value < 1 ||
        value > kMaxEscapeTimeoutMs) {
        return KeyDecoder::kDefaultEscapeTimeoutMs;
    }
    return value;
}

}  // namespace orbctl
