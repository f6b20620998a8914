#pragma once

#include <deque>
#include <functional>
#include <string_view>

#include "console/terminal.h"

namespace orbctl::testing {

// A terminal that replays scripted keys and counts what the program did with it.
// When the script runs out, readKey(-1) calls onIdle (if set) or throws, so a screen that
// waits for more keys than the test gave fails loudly instead of hanging.
class FakeTerminal : public Terminal {
  public:
    struct ScriptExhausted {};

    void present(const Screen& screen, bool showCursor) override;
    std::optional<KeyEvent> readKey(int timeoutMs) override;
    void discardTypedKeys() override { keys.clear(); }
    void beep() override { ++beepCount; }

    // Queues ordinary keys, one per character of the text ("\r" is Enter, "\b" Backspace).
    void type(std::string_view text);
    void press(KeyEvent key) { keys.push_back(key); }
    void pressExtended(std::uint8_t scanCode) { keys.push_back(extendedKey(scanCode)); }

    std::deque<KeyEvent> keys;
    // Called by every readKey before it looks at the queue; tests use it to act between
    // passes of a polling loop (advance the clock, queue a key at the right moment).
    std::function<void()> beforeRead;
    int beepCount = 0;
    int pollsWithoutKey = 0;
    // A polling loop that finds no key this many times in a row fails the test.
    int maxIdlePolls = 100000;
    bool cursorShown = false;
    // What the user has seen: every showing is counted and kept as the last one, and
    // onPresent (if set) is called with it.
    int presentCount = 0;
    Screen presented;
    std::function<void(const Screen&)> onPresent;
};

}  // namespace orbctl::testing
