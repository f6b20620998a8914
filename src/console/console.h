#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/clock.h"
#include "console/input_fields.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace orbctl {

// The console operations every screen uses: the cell model, the keyboard, the line input
// and the clock texts. Output is presented to the terminal coalesced (at most about 30
// times a second while a screen polls) and always before the program blocks for a key.
class Console {
  public:
    // How long pollKey may wait in the kernel when no key is there, so polling loops do
    // not spin.
    static constexpr int kPollWaitMs = 5;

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

    // Never waits long: "" when no key is waiting, one character for an ordinary key,
    // character 0 and the scan code for an extended key. Throws OperatorBreak on Ctrl+C or
    // Ctrl+Break, so every screen can be left the way a line input is.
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

  private:
    std::optional<KeyEvent> nextKey(int timeoutMs);
    // Shows the model when it, the cursor or the cursor's visibility changed since the last
    // showing (force: even if the last showing was recent).
    void presentFrame(bool force, bool showCursor);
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
};

}  // namespace orbctl
