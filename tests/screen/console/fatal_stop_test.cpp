#include "console/fatal_stop.h"

#include <gtest/gtest.h>

#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::TestRig;

TEST(FatalStopTest, ReportLineStandsOnItsOwnRow) {
    TestRig rig;
    rig.screen().moveCursor(7, 1);
    rig.screen().printRaw("Loading");
    writeFatalReport(rig.console, RunError(ErrorCode::DiskNotReady), "ORBCTLA ");
    EXPECT_EQ(rig.row(7), "Loading");
    EXPECT_EQ(rig.at(8, 1, 45), "Disk not ready in module ORBCTLA  at address ");
    EXPECT_EQ(rig.row(8).size(), 54u);
    EXPECT_EQ(rig.screen().cursorRow(), 9);
    EXPECT_EQ(rig.screen().cursorColumn(), 1);
}

TEST(FatalStopTest, BreakFollowsTheTypedTextThenTheKeyPrompt) {
    TestRig rig;
    rig.screen().moveCursor(5, 1);
    rig.terminal.type("ab\x03zz");  // keys after Ctrl+C are discarded
    std::string reply;
    EXPECT_THROW(rig.console.inputFields("Continue", {&reply}), OperatorBreak);
    writeBreak(rig.console);
    EXPECT_TRUE(rig.terminal.keys.empty());

    // A key typed before the prompt settles is discarded; the one pressed afterwards counts.
    rig.terminal.type("q");
    int reads = 0;
    rig.terminal.beforeRead = [&] {
        ++reads;
        if (rig.terminal.keys.empty() && rig.row(6) == "Hit any key to return to system") {
            rig.terminal.type("k");
        }
    };
    awaitKeyToReturn(rig.console);
    EXPECT_EQ(reads, 1) << "the key that answers is the first one read";
    EXPECT_GT(rig.clock.totalSleptMs, 0);
    EXPECT_EQ(rig.row(5), "Continue? ab*Break*");
    EXPECT_EQ(rig.row(6), "Hit any key to return to system");
    EXPECT_EQ(rig.screen().cursorRow(), 7);
    EXPECT_EQ(rig.screen().cursorColumn(), 1);
}

}  // namespace
}  // namespace orbctl
