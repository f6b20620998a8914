#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"

namespace orbctl {

// What one step of decoding gives: the key events completed, in order, and whether typed
// bytes were refused (an invalid UTF-8 sequence, or a character the PC character set has
// not got; the caller beeps).
struct DecodedKeys {
    std::vector<KeyEvent> keys;
    bool refused = false;
};

// The escape sequences a terminal sends for its keys ("\033[D"), each with the PC key it
// stands for.
using KeySequences = std::map<std::string, KeyEvent>;

// Turns the bytes a UTF-8 terminal sends into PC key events. Reads no clock and no device:
// the caller passes the time of each byte and asks for the keys a pause completes once
// deadline() has passed.
//
// An Escape waits up to the escape timeout for the rest of a key's sequence; the timeout
// runs from the last byte that arrived, so a sequence whose bytes a slow link spreads out
// still reads as one key. An Escape followed by a letter or digit that starts no sequence
// is Alt+letter or Alt+digit (terminals send Alt as an Escape prefix); an Escape with nothing after
// it within the timeout is the Escape key. The numeric keypad's application-mode sequences
// ("ESC O p" .. "ESC O y", and + - * / . , = Enter) give the keypad's characters. Complete
// sequences the table does not know (CSI "ESC [ ... final" or SS3 "ESC O x") give nothing.
// A LF byte is Ctrl+J (code 10), not Enter.
class KeyDecoder {
  public:
    // The escape timeout when ESCDELAY does not set one: long enough for a slow remote
    // link, short enough for a lone Escape to feel immediate.
    static constexpr int kDefaultEscapeTimeoutMs = 150;

    explicit KeyDecoder(KeySequences sequences = {}, int escapeTimeoutMs = kDefaultEscapeTimeoutMs);

    // Decodes one byte that arrived at nowMs (milliseconds on any steady scale).
    DecodedKeys feed(std::uint8_t byte, std::int64_t nowMs);
    // When bytes wait for the rest of a sequence: the time at which they are decoded alone.
    std::optional<std::int64_t> deadline() const;
    // Decodes the waiting bytes alone once nowMs has reached the deadline.
    DecodedKeys expire(std::int64_t nowMs);
    // Forgets the waiting bytes (typed keys are being discarded).
    void reset() { pending_.clear(); }

  private:
    enum class Match { None, Prefix, Complete, CompleteAndPrefix };
    // How the waiting Escape sequence stands against the table and the CSI/SS3 forms.
    Match matchEscape(const KeyEvent** key) const;
    void feedFresh(std::uint8_t byte, DecodedKeys& out);
    void feedEscape(std::uint8_t byte, DecodedKeys& out);
    void feedUtf8(std::uint8_t byte, DecodedKeys& out);
    // Decodes the waiting bytes without waiting for more.
    void flush(DecodedKeys& out);
    void codePoint(std::uint32_t value, DecodedKeys& out) const;

    KeySequences sequences_;
    int escapeTimeoutMs_;
    // The bytes of an unfinished Escape sequence or UTF-8 character, and when the last one
    // came.
    std::string pending_;
    std::int64_t lastByteMs_ = 0;
};

// The escape timeout an ESCDELAY value asks for, in milliseconds (as curses reads it):
// the default when it is unset or not a whole number from 1 to 10000.
int escapeTimeoutFrom(const char* escDelay);

}  // namespace orbctl
