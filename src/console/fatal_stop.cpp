#include "console/fatal_stop.h"

#include <string>

namespace orbctl {
namespace {

// Keys typed just before the error must not answer the prompt by accident.
constexpr int kPromptSettleMs = 500;

// Row 25 lies outside the scroll area and no screen writes there, so the cause can stand on
// it while the report and the key prompt scroll above, and nothing else on the screen changes.
constexpr int kCauseRow = Screen::kRows;

// The cause as it fits on row 25: one row at most, control characters and characters outside
// ASCII (the screen's character set is not the system's) shown as "?".
std::string causeText(std::string_view detail) {
    std::string text(detail.substr(0, Screen::kColumns));
    for (char& ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (code < 32 || code >= 127) ch = '?';
    }
    return text;
}

}  // namespace

void writeFatalReport(Console& console, const RunError& error, std::string_view moduleName) {
    Screen& screen = console.screen();
    screen.lineBreak();
    screen.printRaw(reportLine(error, moduleName));
    screen.lineBreak();
    if (error.detail().empty()) return;
    // The line break has left the cursor at column 1 of a row above row 25.
    const int row = screen.cursorRow();
    screen.moveCursor(kCauseRow, 1);
    screen.printRaw(causeText(error.detail()));
    screen.moveCursor(row, 1);
}

void writeBreak(Console& console) {
    console.terminal().discardTypedKeys();
    console.screen().printRaw("*Break*");
}

void awaitKeyToReturn(Console& console) {
    Screen& screen = console.screen();
    screen.lineBreak();
    screen.printRaw("Hit any key to return to system");
    console.pause(kPromptSettleMs);
    console.terminal().discardTypedKeys();
    try {
        console.waitKey();
    } catch (const OperatorBreak&) {
        // Ctrl+C is a key like any other here: the program is ending already.
    }
    screen.lineBreak();
    console.present(true);
}

}  // namespace orbctl
