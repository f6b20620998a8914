/*
 * Checks how the console turns queued terminal key events into strings. pollKey hands back one
 * event per call, and gives an extended key as two bytes: a zero, then its scan code. waitKey
 * returns only the zero, and the scan code is lost. Ctrl+C and Ctrl+Break both make either read
 * throw OperatorBreak.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/run_error.h"
#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::TestRig;

TEST(ConsoleKeysTest, PollKeyAndWaitKeyResults) {
    struct Case {
        const char* name;
        KeyEvent key;
        std::string polled;
        std::string waited;
    };
    const Case cases[] = {
        {"letter", charKey('m'), "m", "m"},
        {"Home", extendedKey(scan::kHome), std::string("\0G", 2), std::string(1, '\0')},
        {"F1", extendedKey(scan::kF1), std::string("\0;", 2), std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        rig.terminal.press(c.key);
        rig.terminal.press(charKey('n'));
        // The key is pressed again after the letter, so the case's waitKey meets it as the third
        // event.
        rig.terminal.press(c.key);
        EXPECT_EQ(rig.console.pollKey(), c.polled);
        EXPECT_EQ(rig.console.pollKey(), "n") << "one event per call";
        EXPECT_EQ(rig.console.waitKey(), c.waited);
        EXPECT_EQ(rig.console.pollKey(), "") << "an extended key's scan code is dropped";
    }
}

TEST(ConsoleKeysTest, CtrlCAndCtrlBreakAtAnyKeyWaitAreTheOperatorBreak) {
    // KeyEvent{0, 0, true} is the Ctrl+Break event, told apart by its ctrlBreak flag. Two presses
    // show that pollKey's throw leaves the second event queued for waitKey.
    for (KeyEvent stop : {charKey(3), KeyEvent{0, 0, true}}) {
        SCOPED_TRACE(stop.ctrlBreak ? "Ctrl+Break" : "Ctrl+C");
        TestRig rig;
        rig.terminal.press(stop);
        rig.terminal.press(stop);
        EXPECT_THROW(rig.console.pollKey(), OperatorBreak);
        EXPECT_THROW(rig.console.waitKey(), OperatorBreak);
    }
}

}  // namespace
}  // namespace orbctl
