#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "console/run_error.h"
#include "platform/ncurses_state.h"
#include "platform/steady_time.h"

// NcursesTerminal's input: the bytes of the terminal decoded into PC key events, and the
// program's one wait, in which the terminal is one source among the signal pipe and the
// descriptors the wait services hand in.
namespace orbctl {
namespace {

std::int64_t nowMs() {
    return steadyNowMs();
}

}  // namespace

void NcursesTerminal::State::push(DecodedKeys decoded) {
    if (tooSmall) {
        // While the screen shows only the size notice, keys typed blind are refused; Ctrl+C
        // still ends the program, as the notice says.
        auto blind = std::erase_if(decoded.keys, [](const KeyEvent& key) { return key.ch != 3; });
        if (blind != 0) decoded.refused = true;
    }
    keys.insert(keys.end(), decoded.keys.begin(), decoded.keys.end());
    if (decoded.refused) ::beep();
}

void NcursesTerminal::State::drainInput() {
    // Only the bytes already there, so the read never blocks.
    int available = 0;
    while (ioctl(ttyFd, FIONREAD, &available) == 0 && available > 0) {
        unsigned char buffer[256];
        ssize_t got =
            read(ttyFd, buffer,
                 std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(available)));
        if (got <= 0) return;
        const std::int64_t now = nowMs();
        for (ssize_t i = 0; i < got; ++i) {
            push(decoder.feed(buffer[i], now));
        }
    }
}

std::optional<KeyEvent> NcursesTerminal::readKey(int timeoutMs,
                                                 std::span<DescriptorWatch> watches) {
    State& s = *state_;
    if (s.restored) return std::nullopt;
    const std::int64_t start = nowMs();
    bool polled = false;
    for (;;) {
        if (s.signals.take()) s.resized();
        s.drainInput();
        const std::int64_t now = nowMs();
        if (s.keys.empty()) s.push(s.decoder.expire(now));
        if (!s.keys.empty()) {
            KeyEvent key = s.keys.front();
            s.keys.pop_front();
            return key;
        }
        std::optional<std::int64_t> end;
        if (timeoutMs >= 0) {
            end = start + timeoutMs;
            // Time is up; the watched descriptors are still looked at once.
            if (*end <= now && (watches.empty() || polled)) return std::nullopt;
        }
        PollWait& wait = s.wait;
        wait.clear();
        const std::size_t tty = wait.add(s.ttyFd, true, false);
        wait.add(s.signals.wakeFd(), true, false);
        for (const DescriptorWatch& watch : watches) wait.add(watch.fd, watch.read, watch.write);
        const int ready = wait.wait(msUntilNearest({end, s.decoder.deadline()}, now));
        polled = true;
        // The terminal went away (its window closed): end as on a hang-up.
        if (ready > 0 && wait.hungUp(tty)) throw TerminationRequest{SIGHUP};
        bool watched = false;
        for (std::size_t i = 0; ready > 0 && i < watches.size(); ++i) {
            watches[i].ready = wait.ready(tty + 2 + i);
            watched = watched || watches[i].ready;
        }
        // The owner of a ready descriptor is served before the wait goes on; a key that
        // came with it stays for the next wait.
        if (watched) return std::nullopt;
    }
}

bool NcursesTerminal::keyWaiting() {
    State& s = *state_;
    if (s.restored) return false;
    s.drainInput();
    if (s.keys.empty()) s.push(s.decoder.expire(nowMs()));
    return !s.keys.empty();
}

void NcursesTerminal::discardTypedKeys() {
    State& s = *state_;
    if (s.restored) return;
    tcflush(s.ttyFd, TCIFLUSH);
    s.decoder.reset();
    s.keys.clear();
}

}  // namespace orbctl
