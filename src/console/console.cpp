#include "console/console.h"

#include <algorithm>
#include <limits>

#include "console/number_text.h"
#include "console/run_error.h"

namespace orbctl {
namespace {

// A screen that does not sleep between passes (a burst of keys, the scan catching up with a
// due entry) may change the model many times in a millisecond; about 30 showings a second
// look smooth and do not flood a slow terminal link.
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

bool Console::presentFrame(bool force, bool showCursor) {
    bool cursorMoved =
        screen_.cursorRow() != presentedRow_ || screen_.cursorColumn() != presentedColumn_;
    bool changed = screen_.contentVersion() != presentedVersion_ ||
                   showCursor != presentedCursor_ || (showCursor && cursorMoved);
    if (!changed) return true;
    const std::int64_t nowMs = clock_.monotonicMs();
    if (!force && lastPresentMs_ && nowMs - *lastPresentMs_ < kMinPresentIntervalMs) return false;
    terminal_.present(screen_, showCursor);
    presentedVersion_ = screen_.contentVersion();
    presentedRow_ = screen_.cursorRow();
    presentedColumn_ = screen_.cursorColumn();
    presentedCursor_ = showCursor;
    lastPresentMs_ = nowMs;
    return true;
}

void Console::presentBeforeWait(int timeoutMs, bool showCursor) {
    // A wait without limit always shows the latest screen first. A screen that comes back at
    // once is held to the frame rate; one that will sleep must show what it drew, unless a
    // key is already there to be handled (a burst of keys is not drawn key by key).
    if (presentFrame(timeoutMs < 0, showCursor)) return;
    if (timeoutMs > 0 && !terminal_.keyWaiting()) presentFrame(true, showCursor);
}

void Console::wakeAt(std::int64_t monotonicMs) {
    if (!wakeAtMs_ || monotonicMs < *wakeAtMs_) wakeAtMs_ = monotonicMs;
}

void Console::addWaitService(WaitService& service) {
    services_.push_back({&service});
}

void Console::removeWaitService(WaitService& service) {
    std::erase_if(services_, [&](const Registered& r) { return r.service == &service; });
}

std::optional<KeyEvent> Console::nextKey(std::optional<std::int64_t> deadlineMs, bool showCursor) {
    for (;;) {
        watches_.clear();
        std::optional<std::int64_t> until = deadlineMs;
        for (Registered& r : services_) {
            r.firstWatch = watches_.size();
            r.service->addWatches(watches_);
            r.watchCount = watches_.size() - r.firstWatch;
            auto due = r.service->serviceDueMs();
            if (due && (!until || *due < *until)) until = due;
        }
        int timeoutMs = -1;
        if (until) {
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>(*until - clock_.monotonicMs(), 0,
                                                                  std::numeric_limits<int>::max()));
        }
        presentBeforeWait(timeoutMs, showCursor);
        std::optional<KeyEvent> key = terminal_.readKey(timeoutMs, watches_);
        const bool served = runWaitServices();
        if (key) return key;
        // A wait that ended for no service ran its full time.
        if (!served) return std::nullopt;
        if (deadlineMs && clock_.monotonicMs() >= *deadlineMs) return std::nullopt;
    }
}

bool Console::runWaitServices() {
    if (services_.empty()) return false;
    const std::int64_t nowMs = clock_.monotonicMs();
    std::vector<WaitService*> due;
    for (const Registered& r : services_) {
        const auto first = watches_.begin() + static_cast<std::ptrdiff_t>(r.firstWatch);
        bool ready = std::any_of(first, first + static_cast<std::ptrdiff_t>(r.watchCount),
                                 [](const DescriptorWatch& w) { return w.ready; });
        auto dueMs = r.service->serviceDueMs();
        if (ready || (dueMs && *dueMs <= nowMs)) due.push_back(r.service);
    }
    // Collected first: a service may remove itself (or another) while it runs.
    for (WaitService* service : due) service->service();
    return !due.empty();
}

std::string Console::pollKey() {
    const std::int64_t deadlineMs = wakeAtMs_ ? *wakeAtMs_ : clock_.monotonicMs();
    wakeAtMs_.reset();
    std::optional<KeyEvent> key = nextKey(deadlineMs, false);
    if (!key) return "";
    if (isOperatorBreak(*key)) throw OperatorBreak{};
    if (key->isExtended()) return std::string{'\0', static_cast<char>(key->scanCode)};
    return std::string(1, static_cast<char>(key->ch));
}

std::string Console::waitKey() {
    std::optional<KeyEvent> key;
    while (!key) key = nextKey(std::nullopt, false);
    if (isOperatorBreak(*key)) throw OperatorBreak{};
    if (key->isExtended()) return std::string(1, '\0');
    return std::string(1, static_cast<char>(key->ch));
}

void Console::pause(int milliseconds) {
    present(false);
    clock_.sleepFor(milliseconds);
}

}  // namespace orbctl
