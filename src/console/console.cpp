#include "console/console.h"

#include "console/number_text.h"
#include "console/run_error.h"

namespace orbctl {
namespace {

// Polling screens (clock, scan status) change the model hundreds of times a second; about
// 30 showings a second look smooth and keep an idle or scanning program near 1% of a core.
constexpr std::int64_t kMinPresentIntervalMs = 33;

}  // namespace

Console::Console(Terminal& terminal, Clock& clock) : terminal_(terminal), clock_(clock) {}

void Console::printLine(std::string_view text) {
    screen_.printItem(text);
    screen_.lineBreak();
}

void Console::printNumber(float value) {
    std::string text = numberText(value);
    text += ' ';
    screen_.printItem(text);
}

void Console::present(bool force) {
    presentFrame(force, false);
}

void Console::presentFrame(bool force, bool showCursor) {
    bool cursorMoved =
        screen_.cursorRow() != presentedRow_ || screen_.cursorColumn() != presentedColumn_;
    bool changed = screen_.contentVersion() != presentedVersion_ ||
                   showCursor != presentedCursor_ || (showCursor && cursorMoved);
    if (!changed) return;
    const std::int64_t nowMs = clock_.monotonicMs();
    if (!force && lastPresentMs_ && nowMs - *lastPresentMs_ < kMinPresentIntervalMs) return;
    terminal_.present(screen_, showCursor);
    presentedVersion_ = screen_.contentVersion();
    presentedRow_ = screen_.cursorRow();
    presentedColumn_ = screen_.cursorColumn();
    presentedCursor_ = showCursor;
    lastPresentMs_ = nowMs;
}

std::optional<KeyEvent> Console::nextKey(int timeoutMs) {
    // A blocking wait always shows the latest screen first; polling loops come back within
    // milliseconds, so their showings are held to the frame rate.
    present(timeoutMs < 0);
    return terminal_.readKey(timeoutMs);
}

std::string Console::pollKey() {
    std::optional<KeyEvent> key = nextKey(kPollWaitMs);
    if (!key) return "";
    if (isOperatorBreak(*key)) throw OperatorBreak{};
    if (key->isExtended()) return std::string{'\0', static_cast<char>(key->scanCode)};
    return std::string(1, static_cast<char>(key->ch));
}

std::string Console::waitKey() {
    std::optional<KeyEvent> key;
    while (!key) key = nextKey(-1);
    if (isOperatorBreak(*key)) throw OperatorBreak{};
    if (key->isExtended()) return std::string(1, '\0');
    return std::string(1, static_cast<char>(key->ch));
}

void Console::pause(int milliseconds) {
    present(false);
    clock_.sleepFor(milliseconds);
}

}  // namespace orbctl
