#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "console/keys.h"

namespace orbctl {

// One result of the curses wide-character read: a character (a Unicode code point, or a
// control code) or a function-key code (KEY_UP, KEY_F(1), or a code the terminal's extended
// key names were given).
struct KeyInput {
    bool isFunctionKey = false;
    std::uint32_t value = 0;
};

// What one step of decoding gives: the key events completed, in order, and whether a typed
// character was refused (it has no byte in the PC character set; the caller beeps).
struct DecodedKeys {
    std::vector<KeyEvent> keys;
    bool refused = false;
};

// Turns curses key reads into PC key events. Reads no clock and no device: the caller
// passes the time of each read, and asks for a lone Escape once its deadline has passed.
// An Escape followed within kAltWindowMs by a letter or digit is Alt+letter or Alt+digit
// (terminals send Alt as an Escape prefix); an Escape with nothing after it within the window is
// the Escape key.
class KeyDecoder {
  public:
    static constexpr std::int64_t kAltWindowMs = 50;

    // extraCodes: function-key codes beyond the standard ones (such as the code the terminal
    // gives Ctrl+Left), each with the PC scan code it stands for.
    explicit KeyDecoder(std::map<std::uint32_t, std::uint8_t> extraCodes = {});

    // Decodes one read made at nowMs (milliseconds on any steady scale).
    DecodedKeys feed(KeyInput input, std::int64_t nowMs);
    // When an Escape waits for a possible letter: the time at which it becomes the Escape key.
    std::optional<std::int64_t> deadline() const;
    // Gives the waiting Escape as the Escape key once nowMs has reached the deadline.
    DecodedKeys expire(std::int64_t nowMs);
    // Forgets a waiting Escape (typed keys are being discarded).
    void reset() { escapeSince_.reset(); }

  private:
    void decodeOne(KeyInput input, DecodedKeys& out) const;

    std::map<std::uint32_t, std::uint8_t> extraCodes_;
    std::optional<std::int64_t> escapeSince_;
};

}  // namespace orbctl
