#include "support/fake_terminal.h"

namespace orbctl::testing {

std::optional<KeyEvent> FakeTerminal::readKey(int timeoutMs) {
    if (beforeRead) beforeRead();
    if (keys.empty()) {
        if (timeoutMs < 0 || ++pollsWithoutKey > maxIdlePolls) throw ScriptExhausted{};
        return std::nullopt;
    }
    pollsWithoutKey = 0;
    KeyEvent key = keys.front();
    keys.pop_front();
    return key;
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
