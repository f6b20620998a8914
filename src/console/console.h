#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/clock.h"
#include "console/input_fields.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "console/wait_service.h"

namespace orbctl {

// The console operations every screen uses: the cell model, the keyboard, the line input
// and the clock texts. Every wait of every screen is one wait in the terminal (pollKey,
// waitKey, the line input), which sleeps until a key, the earliest moment a part of the
// program asked for, or a descriptor of a registered WaitService. Output is presented to the
// terminal coalesced (at most about 30 times a second while a screen does not sleep) and
// always before the program sleeps.
class Console {
  public:
    Console(Terminal& terminal, Clock& clock);

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    Terminal& terminal() { return terminal_; }
    Clock& clock() { return clock_; }

    // The screen is always in the 80x25 colour text mode, so this changes nothing.
    void selectTextMode() {}
    void setColor(int foreground, int background) { screen_.setColor(foreground, background); }
    void clearScreen() { screen_.clear(); }
    void moveCursor(int row, int column) { screen_.moveCursor(row, column); }
    void printText(std::string_view text) { screen_.printItem(text); }
    void printLine(std::string_view text);
    void tabTo(int column) { screen_.tabTo(column); }
    // Writes the display form of the number and one blank, as one item.
    void printNumber(float value);

    // Asks the next pollKey to return by the given moment of the Clock's monotonic
    // milliseconds if no key comes first; of the moments asked before it, the earliest counts.
    void wakeAt(std::int64_t monotonicMs);
    // The key if one is waiting, else "" once the earliest moment asked with wakeAt has come
    // (at once when none was asked); one character for an ordinary key, character 0 and the
    // scan code for an extended key. Throws OperatorBreak on Ctrl+C or Ctrl+Break, so every
    // screen can be left the way a line input is.
    std::string pollKey();
    // Waits for a key: one character; an extended key gives character 0. Throws
    // OperatorBreak on Ctrl+C or Ctrl+Break.
    std::string waitKey();

    // Reads one edited line after the prompt and "? " and splits it into the targets;
    // refused replies are answered with "Redo from start" and asked again. Throws
    // OperatorBreak on Ctrl+C or Ctrl+Break.
    void inputFields(std::string_view prompt, std::initializer_list<InputTarget> targets);

    // Shows the model now if it changed (force: even if the last showing was recent).
    void present(bool force = false);
    // Waits for the given time, letting the terminal show the screen meanwhile.
    void pause(int milliseconds);
    void beep() { terminal_.beep(); }

    // Serves the service from every key wait until it is removed; the service must outlive
    // its registration.
    void addWaitService(WaitService& service);
    void removeWaitService(WaitService& service);

  private:
    // The one wait: returns the next key, or nothing once the deadline (the Clock's
    // monotonic milliseconds; none: no limit) has come. Runs the wait services meanwhile.
    std::optional<KeyEvent> nextKey(std::optional<std::int64_t> deadlineMs, bool showCursor);
    // Shows the model before a wait of timeoutMs (negative: no limit): always before a wait
    // that will sleep, held to the frame rate otherwise.
    void presentBeforeWait(int timeoutMs, bool showCursor);
    // Runs the services whose descriptors the last wait found ready or whose moment has come;
    // true when one ran.
    bool runWaitServices();
    // Shows the model when it, the cursor or the cursor's visibility changed since the last
    // showing (force: even if the last showing was recent). True when the terminal shows it.
    bool presentFrame(bool force, bool showCursor);
    // Reads one edited reply at the cursor, with the hardware cursor shown while waiting;
    // leaves the model cursor at the edit position. Throws OperatorBreak.
    std::string readReply();

    Terminal& terminal_;
    Clock& clock_;
    Screen screen_;
    std::uint64_t presentedVersion_ = UINT64_MAX;
    int presentedRow_ = 0;
    int presentedColumn_ = 0;
    bool presentedCursor_ = false;
    // The clock's monotonic time of the last showing; none before the first.
    std::optional<std::int64_t> lastPresentMs_;
    // The earliest moment asked for the next pollKey.
    std::optional<std::int64_t> wakeAtMs_;

    struct Registered {
        WaitService* service;
        std::size_t firstWatch = 0;  // its descriptors in watches_ during a wait
        std::size_t watchCount = 0;
    };
    std::vector<Registered> services_;
    std::vector<DescriptorWatch> watches_;
};

}  // namespace orbctl
