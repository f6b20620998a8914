#include "shell/program.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "console/run_error.h"
#include "shell/end_sequence.h"
#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::FakeTerminal;
using testing::TestRig;

constexpr const char* kCatOn = "00 00 00 00 00";
constexpr const char* kCatOff = "80 80 80 80 80";

// Runs the program on a key script; the script must end the program or run dry.
RunOutcome runScript(TestRig& rig, std::string_view keys, bool interactive = false) {
    rig.terminal.type(keys);
    return runToEnd(rig.rt, interactive);
}

TEST(PortChoiceTest, OnlyOneAndTwoChooseAPort) {
    TestRig rig;
    rig.terminal.type("a3\x1b\r");
    rig.terminal.pressExtended(scan::kHome);
    EXPECT_THROW(runProgram(rig.rt), FakeTerminal::ScriptExhausted);
    EXPECT_EQ(rig.row(10), std::string(24, ' ') + " FT736R CONTROL PROGRAM");
    EXPECT_EQ(rig.row(13), " WHICH COM: PORT ? ( 1 or 2 )");
    EXPECT_EQ(rig.screen().cursorRow(), 13);
    EXPECT_EQ(rig.screen().cursorColumn(), 30);
    EXPECT_TRUE(rig.serial.events.empty());
}

TEST(PortChoiceTest, TheChosenPortIsOpenedByTheFirstMainMenuPass) {
    struct Case {
        const char* key;
        int port;
    };
    for (Case c : {Case{"1", 1}, Case{"2", 2}}) {
        SCOPED_TRACE(c.key);
        TestRig rig;
        rig.terminal.type(c.key);
        EXPECT_THROW(runProgram(rig.rt), FakeTerminal::ScriptExhausted);
        EXPECT_EQ(rig.serial.openedPort, c.port);
        EXPECT_EQ(rig.serial.takeHex(), kCatOn);
    }
}

TEST(MainMenuTest, DrawsInBlackOnCyanAndSendsCatOnEveryPass) {
    TestRig rig;
    rig.terminal.type("1z");
    rig.terminal.pressExtended(scan::kF1);
    EXPECT_THROW(runProgram(rig.rt), FakeTerminal::ScriptExhausted);
    // The first pass, the unknown key and the extended key: three passes.
    EXPECT_EQ(rig.serial.takeHex(), std::string(kCatOn) + " " + kCatOn + " " + kCatOn);
    EXPECT_EQ(rig.at(2, 25, 22), "FT736R CONTROL PROGRAM");
    EXPECT_EQ(rig.at(8, 25, 19), "{M}  MANUAL CONTROL");
    EXPECT_EQ(rig.at(12, 25, 24), "{S}  SATELLITE FUNCTIONS");
    EXPECT_EQ(rig.at(18, 25, 9), "{Q}  quit");
    for (int r : {1, 2, 25}) {
        EXPECT_EQ(rig.fg(r, 30), 0);
        EXPECT_EQ(rig.bg(r, 30), 3);  // background 11 shows as cyan
    }
    // Every pass reopens the port before its CAT on.
    std::vector<std::string> expected = {"open 1", "write 00 00 00 00 00", "close",
                                         "open 1", "write 00 00 00 00 00", "close",
                                         "open 1", "write 00 00 00 00 00"};
    EXPECT_EQ(rig.serial.events, expected);
}

// Alt with a digit is one extended key: it chooses no port, and in the main menu it is one
// ignored key, so one pass with one CAT on.
TEST(MainMenuTest, AltDigitIsOneIgnoredExtendedKey) {
    TestRig rig;
    rig.terminal.pressExtended(altKeyScanCode('1'));
    rig.terminal.pressExtended(altKeyScanCode('2'));
    rig.terminal.type("2");
    rig.terminal.pressExtended(altKeyScanCode('2'));
    EXPECT_THROW(runProgram(rig.rt), FakeTerminal::ScriptExhausted);
    EXPECT_EQ(rig.serial.openedPort, 2);
    EXPECT_EQ(rig.serial.takeHex(), std::string(kCatOn) + " " + kCatOn);
}

TEST(MainMenuTest, QuitShowsTheClosingScreenAndSendsCatOffAfterEnter) {
    for (const char* quit : {"q", "Q"}) {
        SCOPED_TRACE(quit);
        TestRig rig;
        RunOutcome outcome = runScript(rig, std::string("1") + quit + "\r");
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(rig.serial.takeHex(), std::string(kCatOn) + " " + kCatOff);
        // Enter on row 24 breaks the line, so the closing screen has moved up one row.
        EXPECT_EQ(rig.at(11, 25, 20), "             rel 1.0");
        EXPECT_EQ(rig.at(23, 15, 26), "    Press enter to exit ? ");
        EXPECT_EQ(rig.fg(23, 15), 0);
        EXPECT_EQ(rig.bg(23, 15), 3);
        EXPECT_FALSE(rig.serial.isOpen());
    }
}

// The port prompt, the main menu and the closing screen's line input show no clock: they
// sleep until a key, with no time limit.
TEST(MainMenuTest, ScreensWithoutAClockSleepUntilAKey) {
    TestRig rig;
    rig.terminal.type("1q\r");
    runProgram(rig.rt);
    ASSERT_EQ(rig.terminal.waits.size(), 3u);
    for (const FakeTerminal::Wait& wait : rig.terminal.waits) EXPECT_LT(wait.timeoutMs, 0);
}

TEST(MainMenuTest, ClosingScreenWaitsForEnterBeforeCatOff) {
    TestRig rig;
    rig.terminal.type("1qabc");
    EXPECT_THROW(runProgram(rig.rt), FakeTerminal::ScriptExhausted);
    EXPECT_EQ(rig.serial.takeHex(), kCatOn);
}

TEST(EndSequenceTest, FatalErrorReportsBelowTheCursorAndClosesThePort) {
    TestRig rig;
    rig.terminal.type("1x");
    rig.terminal.beforeRead = [&rig] {
        // The port stops taking bytes after the first CAT on: the next pass's CAT on fails.
        if (rig.serial.bytes.size() == 5) rig.serial.failWriteWith = 57;
    };
    RunOutcome outcome = runToEnd(rig.rt, false);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.report.substr(0, 47), "Device I/O error in module ORBCTLC  at address ");
    // The pass cleared the screen (cursor at row 1) before its CAT on failed: the report
    // follows a line break, and without a terminal on both ends no key is asked for.
    EXPECT_EQ(rig.row(1), "");
    EXPECT_EQ(rig.row(2), outcome.report);
    EXPECT_EQ(rig.row(4), "");
    EXPECT_FALSE(rig.serial.isOpen());
}

TEST(EndSequenceTest, CatOffGoesOutWhenAnErrorEndsTheProgramWithThePortOpen) {
    TestRig rig;
    rig.terminal.type("1");
    // Any failure while the main menu waits, with the port open after its CAT on.
    rig.terminal.beforeRead = [&rig] {
        if (rig.terminal.keys.empty() && rig.serial.bytes.size() == 5) {
            rig.serial.bytes.clear();
            throw RunError(ErrorCode::DiskNotReady);
        }
    };
    RunOutcome outcome = runToEnd(rig.rt, false);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(rig.serial.takeHex(), kCatOff);
    EXPECT_FALSE(rig.serial.isOpen());
}

TEST(EndSequenceTest, InteractiveEndAsksForAKey) {
    TestRig rig;
    rig.terminal.type("1");
    bool failed = false;
    rig.terminal.beforeRead = [&rig, &failed] {
        if (!rig.terminal.keys.empty()) return;
        if (failed) {
            rig.terminal.type("k");  // the key that answers the prompt
            return;
        }
        failed = true;
        throw RunError(ErrorCode::DeviceUnavailable);
    };
    RunOutcome outcome = runToEnd(rig.rt, true);
    EXPECT_EQ(outcome.exitStatus, 1);
    int reportRow = 0;
    for (int r = 1; r <= 25; ++r) {
        if (rig.row(r).rfind("Device unavailable in module ORBCTLC ", 0) == 0) reportRow = r;
    }
    ASSERT_GT(reportRow, 0);
    EXPECT_EQ(rig.row(reportRow + 1), "");
    EXPECT_EQ(rig.row(reportRow + 2), "Hit any key to return to system");
}

TEST(EndSequenceTest, OperatorBreakAtTheClosingScreen) {
    TestRig rig;
    RunOutcome outcome = runScript(rig, "1qab\x03");
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_TRUE(outcome.report.empty());
    EXPECT_EQ(rig.at(24, 15, 35), "    Press enter to exit ? ab*Break*");
    EXPECT_EQ(rig.row(25), "");
    // The break leaves the transceiver unlocked all the same.
    EXPECT_EQ(rig.serial.takeHex(), std::string(kCatOn) + " " + kCatOff);
}

// Ctrl+C (or Ctrl+Break) at any key wait ends the program as the break at a line input
// does: "*Break*", CAT off where the port is open, exit status 0.
TEST(EndSequenceTest, OperatorBreakAtEveryKeyWait) {
    struct Case {
        const char* where;
        const char* keys;
        bool portOpen;
    };
    const Case cases[] = {
        {"port prompt", "", false},          {"main menu", "1", true},
        {"manual panel", "1m", true},        {"frequency entry", "1me14", true},
        {"satellite functions", "1s", true}, {"automatic scan", "1sa", true},
    };
    for (const Case& c : cases) {
        for (bool ctrlBreak : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << c.where << (ctrlBreak ? ", Ctrl+Break" : ", Ctrl+C"));
            TestRig rig;
            rig.terminal.type(c.keys);
            rig.terminal.press(ctrlBreak ? KeyEvent{0, 0, true} : charKey(3));
            RunOutcome outcome = runToEnd(rig.rt, false);
            EXPECT_EQ(outcome.exitStatus, 0);
            EXPECT_EQ(outcome.signal, 0);
            EXPECT_TRUE(outcome.report.empty());
            EXPECT_FALSE(rig.serial.isOpen());
            const std::string hex = rig.serial.takeHex();
            if (c.portOpen) {
                ASSERT_GE(hex.size(), std::string(kCatOff).size());
                EXPECT_EQ(hex.substr(hex.size() - std::string(kCatOff).size()), kCatOff);
            } else {
                EXPECT_EQ(hex, "");
            }
            const std::string row = rig.row(rig.screen().cursorRow());
            EXPECT_NE(row.find("*Break*"), std::string::npos) << row;
        }
    }
}

TEST(EndSequenceTest, CtrlCAnswersTheKeyPromptAfterABreak) {
    TestRig rig;
    bool answered = false;
    // The prompt discards what was typed before it: the second Ctrl+C comes after.
    rig.terminal.beforeRead = [&] {
        if (rig.row(14) == "Hit any key to return to system" && !answered) {
            answered = true;
            rig.terminal.press(charKey(3));
        }
    };
    RunOutcome outcome = runScript(rig, "\x03", true);
    EXPECT_TRUE(answered);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(rig.row(13), " WHICH COM: PORT ? ( 1 or 2 )*Break*");
}

TEST(EndSequenceTest, AnyOtherExceptionTakesTheFatalStopWithCatOff) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* report;
    };
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "Out of string space in module ORBCTLC "},
        {"system error", [] { throw std::runtime_error("poll failed"); },
         "Device I/O error in module ORBCTLC "},
        {"anything else", [] { throw 42; }, "Device I/O error in module ORBCTLC "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        rig.terminal.type("1");
        rig.terminal.beforeRead = [&] {
            if (rig.terminal.keys.empty()) c.fail();
        };
        RunOutcome outcome = runToEnd(rig.rt, false);
        EXPECT_EQ(outcome.exitStatus, 1);
        EXPECT_EQ(outcome.report.rfind(c.report, 0), 0u) << outcome.report;
        EXPECT_EQ(rig.serial.takeHex(), std::string(kCatOn) + " " + kCatOff);
        EXPECT_FALSE(rig.serial.isOpen());
    }
}

TEST(EndSequenceTest, TerminationSendsCatOff) {
    TestRig rig;
    rig.terminal.type("1");
    rig.terminal.beforeRead = [&rig] {
        if (rig.terminal.keys.empty()) throw TerminationRequest{15};
    };
    RunOutcome outcome = runToEnd(rig.rt, true);
    EXPECT_EQ(outcome.signal, 15);
    EXPECT_EQ(rig.serial.takeHex(), std::string(kCatOn) + " " + kCatOff);
}

}  // namespace
}  // namespace orbctl
