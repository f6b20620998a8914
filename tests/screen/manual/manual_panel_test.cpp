/*
 * Tests the manual panel. manualPanel draws a menu, an empty status area and a clock, then handles
 * keys until Q or q. Each mode or duplex letter sends one five-byte frame through the link and
 * writes its status on row 3. X and O reopen port 1 and send CAT off or on, and E runs the
 * frequency entry on the shared slots. On quitting, the panel reopens the port, sends CAT off,
 * clears the screen and leaves black on cyan. Most tests run through PanelRig::run, which takes a
 * snapshot once the keys are used up and then presses Q.
 */
#include "manual/manual_panel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "panel_fixture.h"

namespace orbctl {
namespace {

// The CAT frames as takeHex writes them: five zero bytes for on, five 0x80 bytes for off.
constexpr const char* kCatOn = "00 00 00 00 00";
constexpr const char* kCatOff = "80 80 80 80 80";

using testing::rowWith;
using testing::trimmedRow;

// The low four bits of a cell's attribute are its foreground; for example, attribute 0x71 gives 1.
int fgOf(const Screen& screen, int r, int c) {
    return screen.cell(r, c).attr & 15;
}
// Bits 4 to 6 are the background, and bit 7 is masked off, so 0x71 gives 7.
int bgOf(const Screen& screen, int r, int c) {
    return (screen.cell(r, c).attr >> 4) & 7;
}

// Each test gets its own PanelRig, whose port is already open with CAT on sent and whose serial
// log is emptied.
class ManualPanelTest : public ::testing::Test, protected PanelRig {};

TEST_F(ManualPanelTest, DrawsTheMenuTheEmptyStatusAreaAndTheClock) {
    Snapshot s = run("");
    const std::vector<std::pair<int, std::string>> golden = {
        {2, rowWith({{25, "FT736R CONTROL PROGRAM"}})},
        {3, rowWith({{50, "Mode"}})},
        {4, rowWith({{27, "12-12-2026  12:00:00"}})},
        {7, rowWith({{10, "{E} Enter Frequency: "}})},
        {9, rowWith({{10, "{U} USB"}, {40, "{D} DUPLEX ON"}})},
        {11, rowWith({{10, "{L} LSB"}, {40, "{G} DUPLEX OFF"}})},
        {13, rowWith({{10, "{A} CW - Wide"}, {40, "{X} TURN CAT OFF"}})},
        {15, rowWith({{10, "{F} FM - Narrow"}, {40, "{O} TURN CAT ON"}})},
        {17, rowWith({{10, "{N} CW - Narrow"}})},
        {19, rowWith({{10, "{W} FM - Wide"}})},
        {22, rowWith({{10, "{Q} TOP MENU"}})},
    };
    // next walks the golden rows, which must be in rising order. Any row not listed must be
    // entirely blank.
    std::size_t next = 0;
    for (int r = 1; r <= 25; ++r) {
        SCOPED_TRACE(r);
        bool drawn = next < golden.size() && golden[next].first == r;
        EXPECT_EQ(trimmedRow(s.screen, r), drawn ? golden[next++].second : "");
    }

    // Menu in blue on light grey, "Mode" red, the blank status cells green on black.
    EXPECT_EQ(fgOf(s.screen, 9, 10), 1);
    EXPECT_EQ(bgOf(s.screen, 9, 10), 7);
    EXPECT_EQ(bgOf(s.screen, 1, 1), 7);
    EXPECT_EQ(fgOf(s.screen, 3, 50), 4);
    EXPECT_EQ(bgOf(s.screen, 3, 53), 7);
    // The four status cells after "Mode " are drawn green on black, while columns 53 and 58 keep
    // the light grey background.
    for (int c = 54; c <= 57; ++c) {
        EXPECT_EQ(fgOf(s.screen, 3, c), 2);
        EXPECT_EQ(bgOf(s.screen, 3, c), 0);
    }
    EXPECT_EQ(bgOf(s.screen, 3, 58), 7);
    // The clock is drawn black.
    EXPECT_EQ(fgOf(s.screen, 4, 27), 0);
    EXPECT_EQ(bgOf(s.screen, 4, 46), 7);
    // Entering sends nothing: the main menu has just sent CAT on.
    EXPECT_EQ(s.hex, "");
}

TEST_F(ManualPanelTest, CommandKeysSendTheirFrameAndShowTheirStatus) {
    struct Case {
        const char* keys;
        const char* hex;
        const char* mode;    // row 3, columns 54..60
        const char* duplex;  // row 3, columns 62..71
    };
    // A mode frame carries its mode code first, then 01 01 01 07. Duplex frames are 01 01 01 01
    // followed by 0E for on or 8E for off. Lower case letters act like upper case.
    const Case cases[] = {
        {"U", "01 01 01 01 07", " USB   ", "          "},
        {"u", "01 01 01 01 07", " USB   ", "          "},
        {"l", "00 01 01 01 07", " LSB   ", "          "},
        {"a", "02 01 01 01 07", "CW - W ", "          "},
        {"f", "88 01 01 01 07", "FM - N ", "          "},
        {"n", "82 01 01 01 07", "CW - N ", "          "},
        {"w", "08 01 01 01 07", "FM - W ", "          "},
        {"d", "01 01 01 01 0E", "       ", "DUPLEX    "},
        {"g", "01 01 01 01 8E", "       ", "DUPLEX OFF"},
        {"UL", "01 01 01 01 07 00 01 01 01 07", " LSB   ", "          "},
        // A six-character status leaves the seventh cell of a longer one standing.
        {"LA", "00 01 01 01 07 02 01 01 01 07", "CW - W ", "          "},
        {"DG", "01 01 01 01 0E 01 01 01 01 8E", "       ", "DUPLEX OFF"},
        {"GD", "01 01 01 01 8E 01 01 01 01 0E", "       ", "DUPLEX    "},
        {"FD", "88 01 01 01 07 01 01 01 01 0E", "FM - N ", "DUPLEX    "},
        {"XU", "80 80 80 80 80 01 01 01 01 07", " USB   ", "          "},
        {"xo", "80 80 80 80 80 00 00 00 00 00", "       ", "          "},
        {"O", "00 00 00 00 00", "       ", "          "},
        // Keys without an action, extended keys whose scan code reads as a command letter
        // (Home "G", Page Down "Q", End "O", Up "H"), Enter and Escape: nothing.
        {"zZ1 .\r\x1b~G~Q~O~H", "", "       ", "          "},
        {"W~Q~G", "08 01 01 01 07", "FM - W ", "          "},
    };
    // A fresh PanelRig per case, so hex holds only this case's frames.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        PanelRig p;
        PanelRig::Snapshot s = p.run(c.keys);
        EXPECT_EQ(s.hex, c.hex);
        EXPECT_EQ(s.screen.textAt(3, 54, 7), c.mode);
        EXPECT_EQ(s.screen.textAt(3, 62, 10), c.duplex);
        EXPECT_EQ(s.screen.textAt(3, 50, 4), "Mode");
        // After the snapshot the rig presses Q, whose CAT off is still unread in the serial log.
        EXPECT_EQ(p.rig.serial.takeHex(), kCatOff);  // from Q
    }
}

TEST_F(ManualPanelTest, StatusTextsAreGreenOnBlack) {
    Snapshot s = run("UD");
    for (int c : {54, 60, 62, 71}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(fgOf(s.screen, 3, c), 2);
        EXPECT_EQ(bgOf(s.screen, 3, c), 0);
    }
}

// The ignored run is compared cell by cell with a run that had no keys. The ASSERT stops at the
// first differing cell, reporting its row and column.
TEST_F(ManualPanelTest, KeysWithoutAnActionLeaveTheScreenAsItWas) {
    PanelRig plain;
    PanelRig::Snapshot untouched = plain.run("");
    PanelRig p;
    // ~; is the F1 extended key. Like the others, it must leave no trace on screen or on the port.
    PanelRig::Snapshot ignored = p.run("zK9\x1b~G~Q~H~;");
    EXPECT_EQ(ignored.hex, "");
    EXPECT_TRUE(ignored.events.empty());
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            ASSERT_EQ(ignored.screen.cell(r, c), untouched.screen.cell(r, c))
                << "row " << r << " column " << c;
        }
    }
}

// X and O each close and reopen port 1 before writing their CAT frame.
TEST_F(ManualPanelTest, XAndOCloseAndReopenThePort) {
    Snapshot s = run("XO");
    EXPECT_EQ(s.events,
              (std::vector<std::string>{"close", "open 1", std::string("write ") + kCatOff, "close",
                                        "open 1", std::string("write ") + kCatOn}));
}

// manualPanel is called directly, not through run, so the screen and colours left after it returns
// can be checked.
TEST_F(ManualPanelTest, QSendsCatOffClearsTheScreenAndReturnsInBlackOnCyan) {
    queueKeys(rig.terminal, "UQ");
    manualPanel(rig.console, rig.link, slots);
    EXPECT_EQ(rig.serial.events,
              (std::vector<std::string>{"write 01 01 01 01 07", "close", "open 1",
                                        std::string("write ") + kCatOff}));
    EXPECT_TRUE(rig.terminal.keys.empty());
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), "");
    // The clear comes before the colour change, so it fills in the status colours.
    EXPECT_EQ(rig.fg(1, 1), 2);
    EXPECT_EQ(rig.bg(25, 80), 0);
    // The cursor is left at row 1, column 1.
    EXPECT_EQ(rig.screen().cursorRow(), 1);
    EXPECT_EQ(rig.screen().cursorColumn(), 1);
    EXPECT_EQ(rig.screen().foreground(), 0);
    EXPECT_EQ(rig.screen().background(), 11);
}

TEST_F(ManualPanelTest, LowerCaseQReturnsToo) {
    queueKeys(rig.terminal, "q");
    manualPanel(rig.console, rig.link, slots);
    EXPECT_EQ(rig.serial.takeHex(), kCatOff);
}

// The date is shown month first: setDate(2027, 1, 2) reads 01-02-2027. The 10:59:59 reading with
// 60 in the last field is shown as 11:00:00.
TEST_F(ManualPanelTest, TheClockIsRedrawnOnEveryPass) {
    // Each time the clock line shows a new reading, the clock is moved on: twice without a
    // key, then U is pressed, and the clock must be shown again on the pass that handles it.
    std::vector<std::string> clocks;
    rig.terminal.beforeRead = [&] {
        const std::string shown = rig.at(4, 27, 20);
        // A clock area starting with a blank is not yet drawn, and an unchanged text is the same
        // pass reading again. Both are skipped.
        if (shown.front() == ' ' || (!clocks.empty() && clocks.back() == shown)) return;
        clocks.push_back(shown);
        if (clocks.size() == 1) {
            rig.clock.setDate(2027, 1, 2);
            rig.clock.set(9, 5, 30);
        } else if (clocks.size() == 2) {
            rig.clock.set(10, 59, 59, 60);
            rig.terminal.type("U");
        } else {
            rig.terminal.type("Q");
        }
    };
    manualPanel(rig.console, rig.link, slots);
    EXPECT_EQ(clocks, (std::vector<std::string>{"12-12-2026  12:00:00", "01-02-2027  09:05:30",
                                                "01-02-2027  11:00:00"}));
    // The U frame, then Q's CAT off.
    EXPECT_EQ(rig.serial.takeHex(), std::string("01 01 01 01 07 ") + kCatOff);
}

// With time passing only while the panel sleeps: it wakes when the clock text changes, at
// each half second, and not otherwise; a key that comes during a sleep is taken at once.
TEST_F(ManualPanelTest, SleepsUntilTheClockTextChangesOrAKeyComes) {
    // The clock starts 37 hundredths into the second. The text rounds up at 50 hundredths, so the
    // first change comes 130 ms in, then every 1000 ms.
    rig.clock.set(12, 0, 0, 37);
    rig.terminal.timePasses = true;
    const std::int64_t startMs = rig.clock.monotonicMs();
    std::vector<std::string> clocks;
    rig.terminal.onPresent = [&](const Screen& shown) {
        const std::string clock = shown.textAt(4, 27, 20);
        if (clock.front() != ' ' && (clocks.empty() || clocks.back() != clock)) {
            clocks.push_back(clock);
        }
    };
    // Stays -1 if CAT off is never written.
    std::int64_t catOffMs = -1;
    rig.serial.onEvent = [&](const std::string& event) {
        if (event == std::string("write ") + kCatOff) catOffMs = rig.clock.monotonicMs() - startMs;
    };
    rig.terminal.pressAt(startMs + 10000, charKey('q'));
    manualPanel(rig.console, rig.link, slots);

    std::vector<std::int64_t> halfSeconds;
    std::vector<std::string> texts;
    for (int i = 0; i <= 10; ++i) {
        // Eleven asked moments, at 130, 1130 and so on up to 10130 ms. The key at 10000 ends the
        // last sleep early, which is why CAT off goes at 10000.
        halfSeconds.push_back(startMs + 130 + 1000 * i);
        texts.push_back("12-12-2026  12:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    }
    EXPECT_EQ(rig.terminal.sleepingWakeMoments(), halfSeconds);
    EXPECT_EQ(clocks, texts);
    EXPECT_EQ(catOffMs, 10000);
}

// A hundred keys are queued at once, cycling through the six mode letters. Each must give exactly
// one frame, in the order typed.
TEST_F(ManualPanelTest, KeysTypedAtOnceAreHandledOnePerPassInOrder) {
    const std::pair<char, const char*> modes[] = {{'U', "01"}, {'L', "00"}, {'A', "02"},
                                                  {'F', "88"}, {'N', "82"}, {'W', "08"}};
    std::string keys;
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        // i % 6 cycles U, L, A, F, N, W.
        const auto& [key, code] = modes[i % 6];
        keys += key;
        expected.push_back(std::string("write ") + code + " 01 01 01 07");
    }
    Snapshot s = run(keys);
    EXPECT_EQ(s.events, expected);
}

// E starts the entry, and six digits end it without Enter. U is then handled by the panel's own
// loop, and the slots keep the entered digits.
TEST_F(ManualPanelTest, FrequencyKeyRunsTheEntryAndTheLoopGoesOn) {
    Snapshot s = run("E145850U");
    EXPECT_EQ(s.hex, "14 58 50 00 01 01 01 01 01 07");
    EXPECT_EQ(s.screen.textAt(4, 50, 22), "Frequency 145.850.0   ");
    EXPECT_EQ(s.screen.textAt(3, 54, 7), " USB   ");
    EXPECT_EQ(slots[1] + slots[2] + slots[3] + slots[4] + slots[5] + slots[6] + slots[7] + slots[8],
              "14585000");
}

TEST_F(ManualPanelTest, FrequencyLabelAppearsOnlyOnceAnEntryHasEnded) {
    // The label as it stands whenever the frequency area is blank: before the first entry,
    // while it waits for its first digit, and while the second entry waits for its first.
    std::vector<std::string> labels;
    // Two entries, 435 and 2, each ended by Enter, then Q.
    queueKeys(rig.terminal, "e435\re2\rQ");
    rig.terminal.beforeRead = [&] {
        // Labels are recorded only while the ten cells from column 60 are blank.
        if (rig.at(4, 60, 10) != std::string(10, ' ')) return;
        const std::string label = rig.at(4, 50, 9);
        if (labels.empty() || labels.back() != label) labels.push_back(label);
    };
    manualPanel(rig.console, rig.link, slots);
    // The label is blank before the first entry and while it waits for its first digit. It shows
    // Frequency while the second entry waits.
    EXPECT_EQ(labels, (std::vector<std::string>{"         ", "Frequency"}));
    // 435 is sent as 43 50 00 00 01 and 2 as 20 00 00 00 01, then Q's CAT off.
    EXPECT_EQ(rig.serial.takeHex(), std::string("43 50 00 00 01 20 00 00 00 01 ") + kCatOff);
}

}  // namespace
}  // namespace orbctl
