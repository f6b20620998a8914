#include <gtest/gtest.h>

#include <string>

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
        {"Ctrl+C", charKey(3), "\x03", "\x03"},
        {"Home", extendedKey(scan::kHome), std::string("\0G", 2), std::string(1, '\0')},
        {"F1", extendedKey(scan::kF1), std::string("\0;", 2), std::string(1, '\0')},
        {"Ctrl+Break", KeyEvent{0, 0, true}, "", std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        rig.terminal.press(c.key);
        rig.terminal.press(charKey('n'));
        rig.terminal.press(c.key);
        EXPECT_EQ(rig.console.pollKey(), c.polled);
        EXPECT_EQ(rig.console.pollKey(), "n") << "one event per call";
        EXPECT_EQ(rig.console.waitKey(), c.waited);
        EXPECT_EQ(rig.console.pollKey(), "") << "an extended key's scan code is dropped";
    }
}

}  // namespace
}  // namespace orbctl
