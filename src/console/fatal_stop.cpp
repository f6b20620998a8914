#include "console/fatal_stop.h"

namespace orbctl {
namespace {

// Keys typed just before the error must not answer the prompt by accident.
constexpr int kPromptSettleMs = 500;

}  // namespace

void writeFatalReport(Console& console, const RunError& error, std::string_view moduleName) {
    Screen& screen = console.screen();
    screen.lineBreak();
    screen.printRaw(reportLine(error, moduleName));
    screen.lineBreak();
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
