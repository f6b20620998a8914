#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "support/fake_clock.h"

namespace orbctl::testing {

// A terminal that replays scripted keys and counts what the program did with it.
// When the script runs out, a wait without limit throws, so a screen that waits for more
// keys than the test gave fails loudly instead of hanging. Every wait is recorded with the
// moment it was asked to end; with timePasses the wait moves the clock on as a real one
// sleeps (to its end, or to the moment a key given with pressAt arrives).
class FakeTerminal : public Terminal {
  public:
    struct ScriptExhausted {};

    // One wait of the program: when it began and how long it was allowed to take (negative:
    // without limit), on the clock's monotonic milliseconds.
    struct Wait {
        std::int64_t startMs;
        int timeoutMs;
        // The moment the program asked to be woken at.
        std::int64_t wakeMs() const { return startMs + timeoutMs; }
    };

    void present(const Screen& screen, bool showCursor) override;
    std::optional<KeyEvent> readKey(int timeoutMs, std::span<DescriptorWatch> watches) override;
    bool keyWaiting() override;
    void discardTypedKeys() override { keys.clear(); }
    void beep() override { ++beepCount; }

    // Queues ordinary keys, one per character of the text ("\r" is Enter, "\b" Backspace).
    void type(std::string_view text);
    void press(KeyEvent key) { keys.push_back(key); }
    void pressExtended(std::uint8_t scanCode) { keys.push_back(extendedKey(scanCode)); }
    // A key that arrives at the given moment of the clock's monotonic milliseconds; a wait
    // with timePasses ends there.
    void pressAt(std::int64_t monotonicMs, KeyEvent key) { timedKeys.emplace(monotonicMs, key); }

    std::deque<KeyEvent> keys;
    std::multimap<std::int64_t, KeyEvent> timedKeys;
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

    // The clock the waits are measured on (the rig's); waits move it on when timePasses.
    FakeClock* clock = nullptr;
    bool timePasses = false;
    std::vector<Wait> waits;
    // The moments the waits that may sleep (a positive time limit) were asked to end at.
    std::vector<std::int64_t> sleepingWakeMoments() const;

  private:
    // Moves the keys whose moment has come into the queue.
    void deliverTimedKeys();
};

}  // namespace orbctl::testing
