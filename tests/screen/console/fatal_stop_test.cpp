/*
 * Checks the fatal stop screens on the test rig's model screen and scripted keys. writeFatalReport
 * prints a report line naming the error, module and address, and puts any cause on row 25.
 * writeBreak ends a reply cut off by a break. awaitKeyToReturn shows the key prompt and waits for
 * a key. The cases trace where each piece lands, scrolling from row 24 and the cursor's final
 * place.
 */
#include "console/fatal_stop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::TestRig;

TEST(FatalStopTest, ReportLineStandsOnItsOwnRow) {
    TestRig rig;
    rig.screen().moveCursor(7, 1);
    rig.screen().printRaw("Loading");
    // The report opens with a line break, so after "Loading" (cursor at column 8) it takes row 8,
    // and a closing break leaves the cursor at 9,1.
    writeFatalReport(rig.console, RunError(ErrorCode::DiskNotReady), "ORBCTLA ");
    EXPECT_EQ(rig.row(7), "Loading");
    EXPECT_EQ(rig.at(8, 1, 45), "Disk not ready in module ORBCTLA  at address ");
    // The 45 characters of fixed text and 9 of address make 54.
    EXPECT_EQ(rig.row(8).size(), 54u);
    EXPECT_EQ(rig.screen().cursorRow(), 9);
    EXPECT_EQ(rig.screen().cursorColumn(), 1);
}

// The cause stands on row 25, which never scrolls and no screen uses, from the report until
// the program ends; the report and the key prompt keep their rows and the cursor its place.
TEST(FatalStopTest, CauseStandsOnRow25WhileTheReportAndThePromptScrollAbove) {
    TestRig rig;
    rig.screen().moveCursor(24, 1);
    rig.screen().printRaw("Loading");
    const std::string cause = "/dev/ttyUSB0: the port is in use by another program";
    // From row 24 each of the two breaks scrolls rows 1 to 24 once, so "Loading" rises to 22 and
    // the report sits on 23.
    writeFatalReport(rig.console, RunError(ErrorCode::DeviceUnavailable, cause), "ORBCTLC ");
    EXPECT_EQ(rig.row(22), "Loading");
    EXPECT_EQ(rig.at(23, 1, 49), "Device unavailable in module ORBCTLC  at address ");
    EXPECT_EQ(rig.row(24), "");
    EXPECT_EQ(rig.row(25), cause);
    EXPECT_EQ(rig.screen().cursorRow(), 24);
    EXPECT_EQ(rig.screen().cursorColumn(), 1);

    // What the operator sees while the program waits for the key.
    std::vector<std::string> rows;
    rig.terminal.beforeRead = [&] {
        if (!rig.terminal.keys.empty()) return;
        for (int r = 22; r <= 25; ++r) rows.push_back(rig.row(r));
        rig.terminal.type("k");
    };
    awaitKeyToReturn(rig.console);
    // The prompt's leading break scrolls once more and the break after the key scrolls again, so
    // the report ends on row 21 and its address is read back from there.
    const std::vector<std::string> expected = {
        "Device unavailable in module ORBCTLC  at address " + rig.at(21, 50, 9), "",
        "Hit any key to return to system", cause};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rig.row(25), cause);
}

TEST(FatalStopTest, CauseIsOneRowOfPlainCharactersAndOnlyWhenThereIsOne) {
    struct Case {
        const char* name;
        std::string detail;
        std::string row25;
    };
    // Each of \r, \n, \t and the two UTF-8 bytes of é becomes one '?'.
    const Case cases[] = {
        {"no cause: row 25 as it was", "", "OLD"},
        {"longer than a row: its first 80 characters", std::string(100, 'x'), std::string(80, 'x')},
        {"control and non-ASCII characters",
         "a\r\nb\tc\xC3\xA9"
         "d",
         "a??b?c??d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        rig.screen().moveCursor(25, 1);
        rig.screen().printRaw("OLD");
        rig.screen().moveCursor(5, 1);
        writeFatalReport(rig.console, RunError(ErrorCode::DiskNotReady, c.detail), "ORBCTLA ");
        EXPECT_EQ(rig.row(25), c.row25);
        // The leading break is made even at column 1, so from 5,1 the report takes row 6 and the
        // cursor ends on 7.
        EXPECT_EQ(rig.screen().cursorRow(), 7);
    }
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
    // One read shows the q typed beforehand was dropped without being read.
    EXPECT_EQ(reads, 1) << "the key that answers is the first one read";
    EXPECT_GT(rig.clock.totalSleptMs, 0);
    // *Break* follows the typed text on its row, and the prompt takes the very next row.
    EXPECT_EQ(rig.row(5), "Continue? ab*Break*");
    EXPECT_EQ(rig.row(6), "Hit any key to return to system");
    EXPECT_EQ(rig.screen().cursorRow(), 7);
    EXPECT_EQ(rig.screen().cursorColumn(), 1);
}

}  // namespace
}  // namespace orbctl
