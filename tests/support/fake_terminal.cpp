/*
 * Replays scripted keys: readKey runs the beforeRead hook, records the wait, moves due timed keys
 * into the queue, then returns the front key or no key. Timed keys are released by the clock's
 * monotonic time, and with timePasses a wait advances that clock itself, so polling loops run
 * without real sleeping.
 */
#include "support/fake_terminal.h"

#include <poll.h>

namespace orbctl::testing {
namespace {

// Marks the watched descriptors that are ready now (the fake never sleeps on them).
bool markReady(std::span<DescriptorWatch> watches) {
    bool any = false;
    for (DescriptorWatch& watch : watches) {
        pollfd fd{watch.fd,
                  static_cast<short>((watch.read ? POLLIN : 0) | (watch.write ? POLLOUT : 0)), 0};
        watch.ready = poll(&fd, 1, 0) > 0;
        any = any || watch.ready;
    }
    return any;
}

}  // namespace

void FakeTerminal::deliverTimedKeys() {
    const std::int64_t now = clock != nullptr ? clock->monotonicMs() : 0;
    // The multimap is ordered by arrival moment, so the loop stops at the first key still in the
    // future.
    while (!timedKeys.empty() && timedKeys.begin()->first <= now) {
        keys.push_back(timedKeys.begin()->second);
        timedKeys.erase(timedKeys.begin());
    }
}

std::optional<KeyEvent> FakeTerminal::readKey(int timeoutMs, std::span<DescriptorWatch> watches) {
    if (beforeRead) beforeRead();
    const std::int64_t start = clock != nullptr ? clock->monotonicMs() : 0;
    waits.push_back({start, timeoutMs});
    deliverTimedKeys();
    if (keys.empty() && markReady(watches)) return std::nullopt;
    if (keys.empty() && timePasses && clock != nullptr && !timedKeys.empty()) {
        // The next key arrives within the wait: the wait ends there, with the key.
        const std::int64_t arrival = timedKeys.begin()->first;
        // A wait starting at 1000 with a 500 ms limit takes a key due at 1300 by moving the clock
        // 300; a key due at 1600 stays queued and the clock moves the full 500 below.
        if (timeoutMs < 0 || arrival <= start + timeoutMs) {
            clock->advanceMs(arrival - start);
            deliverTimedKeys();
        }
    }
    if (keys.empty()) {
        // An unlimited wait with nothing queued throws at once; timed waits count empty polls
        // instead, and the count resets whenever a key is returned.
        if (timeoutMs < 0 || ++pollsWithoutKey > maxIdlePolls) throw ScriptExhausted{};
        if (timePasses && clock != nullptr) clock->advanceMs(timeoutMs);
        return std::nullopt;
    }
    pollsWithoutKey = 0;
    KeyEvent key = keys.front();
    keys.pop_front();
    return key;
}

std::vector<std::int64_t> FakeTerminal::sleepingWakeMoments() const {
    std::vector<std::int64_t> moments;
    for (const Wait& wait : waits) {
        if (wait.timeoutMs > 0) moments.push_back(wait.wakeMs());
    }
    return moments;
}

bool FakeTerminal::keyWaiting() {
    deliverTimedKeys();
    return !keys.empty();
}

void FakeTerminal::present(const Screen& screen, bool showCursor) {
    cursorShown = showCursor;
    ++presentCount;
    presented = screen;
    if (onPresent) onPresent(screen);
}

void FakeTerminal::type(std::string_view text) {
    for (char c : text) keys.push_back(charKey(static_cast<std::uint8_t>(c)));
}

}  // namespace orbctl::testing
