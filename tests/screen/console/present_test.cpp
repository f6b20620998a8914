#include <gtest/gtest.h>

#include <string>

#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::TestRig;

// A polling screen that changes the model on every pass is shown about 30 times a second
// of the console clock's monotonic time, however often it polls; a blocking wait always
// shows the latest model first.
TEST(ConsolePresentTest, PollingShowingsFollowTheClockAndWaitsShowAtOnce) {
    struct Case {
        int stepMs;  // monotonic time between two polls
        int polls;
        int shown;
    };
    const Case cases[] = {{0, 200, 1}, {1, 330, 10}, {10, 100, 25}, {40, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepMs);
        TestRig rig;
        rig.terminal.beforeRead = [&] { rig.clock.advanceMs(c.stepMs); };
        for (int i = 0; i < c.polls; ++i) {
            rig.console.moveCursor(1, 1);
            rig.console.printText(std::to_string(i));
            rig.console.pollKey();
        }
        EXPECT_EQ(rig.terminal.presentCount, c.shown);

        rig.console.printText("LAST");
        rig.terminal.type("k");
        rig.console.waitKey();
        EXPECT_EQ(rig.terminal.presentCount, c.shown + 1);
        EXPECT_EQ(rig.terminal.presented.rowText(1).find("LAST") != std::string::npos, true);
    }
}

}  // namespace
}  // namespace orbctl
