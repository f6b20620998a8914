#include "schedule/satellite_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/run_error.h"
#include "schedule_fixture.h"

namespace orbctl {
namespace {

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

class SatelliteMenuTest : public ScheduleScreenTest {
  protected:
    SatelliteMenuTest() {
        // As the main menu leaves things when S is pressed: port open, black on cyan.
        rig.link.catOn();
        rig.serial.events.clear();
        rig.console.setColor(0, 11);
    }

    CommandSlots slots;
};

TEST_F(SatelliteMenuTest, TitleStandsWhileTheTableLoadsAndAShortFileEndsThere) {
    rig.drive.write("SATDATA.DAT", repeated(kDefaultLine, 23));
    EXPECT_THROW(satelliteMenu(rig.console, rig.link, rig.data, table, rig.runScan(slots)),
                 RunError);
    for (int r = 1; r <= 25; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rig.row(r), r == 2 ? rowWith({{27, "SATELLITE EDIT MENU"}}) : "");
    }
    EXPECT_TRUE(rig.serial.events.empty());
}

// A slow drive must not leave the previous screen in view: the title has reached the
// terminal by the time the file is read.
TEST_F(SatelliteMenuTest, TheTitleIsShownBeforeTheFileIsRead) {
    rig.drive.write("SATDATA.DAT", repeated(kDefaultLine, 24));
    std::vector<std::string> shownAtRead;
    rig.drive.beforeAccess = [&](std::string_view) {
        shownAtRead.push_back(trimmedRow(rig.terminal.presented, 2));
    };
    rig.terminal.type("q");
    satelliteMenu(rig.console, rig.link, rig.data, table, rig.runScan(slots));
    // The data file and then the satellite settings beside it.
    EXPECT_EQ(shownAtRead, std::vector<std::string>(2, rowWith({{27, "SATELLITE EDIT MENU"}})));
}

// The menu's clock wakes it once a second, when the clock text changes; nothing else does.
TEST_F(SatelliteMenuTest, SleepsUntilTheClockTextChanges) {
    rig.drive.write("SATDATA.DAT", repeated(kDefaultLine, 24));
    rig.clock.set(12, 0, 0, 37);
    rig.terminal.timePasses = true;
    const std::int64_t startMs = rig.clock.monotonicMs();
    rig.terminal.pressAt(startMs + 3000, charKey('q'));
    satelliteMenu(rig.console, rig.link, rig.data, table, rig.runScan(slots));
    EXPECT_EQ(
        rig.terminal.sleepingWakeMoments(),
        (std::vector<std::int64_t>{startMs + 130, startMs + 1130, startMs + 2130, startMs + 3130}));
    EXPECT_EQ(rig.at(4, 27, 20), "12-12-2026  12:00:03");
}

TEST_F(SatelliteMenuTest, DrawsTheMenuRunsTheClockIgnoresOtherKeysAndQuitsWithCatOff) {
    rig.drive.write("SATDATA.DAT", repeated(kDefaultLine, 24));
    // Once the menu shows its clock, the clock moves on a second and Z is pressed; once the
    // clock shows the new second, Q.
    Screen beforeZ, afterZ;
    rig.terminal.beforeRead = [&] {
        const std::string clock = rig.at(4, 27, 20);
        if (clock == "12-12-2026  12:00:00" && rig.terminal.keys.empty()) {
            beforeZ = rig.screen();
            rig.clock.advanceMs(1000);
            rig.terminal.type("Z");
        } else if (clock == "12-12-2026  12:00:01" && rig.terminal.keys.empty()) {
            afterZ = rig.screen();
            rig.terminal.type("q");
        }
    };
    satelliteMenu(rig.console, rig.link, rig.data, table, rig.runScan(slots));

    const std::vector<std::pair<int, std::string>> golden = {
        {4, rowWith({{27, "12-12-2026  12:00:00"}})},
        {9, rowWith({{10, "{A} RUN PROGRAM AGAINST SATELLITE FILE DATA"}})},
        {10, rowWith({{10, "    VFO A BUTTON IN, SAT RX SHOWING 433 MHZ"}})},
        {12, rowWith({{10, "{B} EDIT DATA FILE ITEMS"}})},
        // The one row the menu adds: the pass view on the key the menu otherwise ignores.
        {14, rowWith({{10, "{P} PASSES AND SKY VIEW"}})},
        {17, rowWith({{10, "{X} CREATE OR CLEAR SATELLITE DATA FILE TO DEFAULTS"}})},
        {19, rowWith({{10, "{S} STOP AUTO SCAN"}})},
        {22, rowWith({{10, "{Q} Top Menu"}})},
    };
    std::size_t next = 0;
    for (int r = 1; r <= 25; ++r) {
        SCOPED_TRACE(r);
        bool drawn = next < golden.size() && golden[next].first == r;
        EXPECT_EQ(trimmedRow(beforeZ, r), drawn ? golden[next++].second : "");
        if (r != 4) {
            EXPECT_EQ(afterZ.rowText(r), beforeZ.rowText(r));
        }
    }
    EXPECT_EQ(afterZ.textAt(4, 27, 20), "12-12-2026  12:00:01");
    // The row-10 line ends in a blank that is written, not just left over.
    EXPECT_EQ((beforeZ.cell(10, 53).attr >> 4) & 7, 7);
    // Written cells blue on light grey; the rest keeps the cyan the screen was cleared in.
    for (auto [r, c] : {std::pair{9, 10}, {4, 27}, {22, 21}}) {
        SCOPED_TRACE(r * 100 + c);
        EXPECT_EQ(beforeZ.cell(r, c).attr & 15, 1);
        EXPECT_EQ((beforeZ.cell(r, c).attr >> 4) & 7, 7);
    }
    EXPECT_EQ((beforeZ.cell(1, 1).attr >> 4) & 7, 3);
    EXPECT_EQ((beforeZ.cell(9, 9).attr >> 4) & 7, 3);

    EXPECT_EQ(rig.serial.events,
              (std::vector<std::string>{"close", "open 1", "write 80 80 80 80 80"}));
}

// P shows the pass view (here without a station, so its message) and Q there comes back to
// the menu, drawn afresh; the transceiver hears nothing from the view. Without a pass view to
// show, P is a key like any other the menu ignores.
TEST_F(SatelliteMenuTest, PShowsThePassViewAndItsQReturnsToTheMenu) {
    rig.drive.write("SATDATA.DAT", repeated(kDefaultLine, 24));
    rig.terminal.type("pqq");
    std::vector<Screen> atKeys;
    rig.terminal.beforeRead = [&] { atKeys.push_back(rig.screen()); };
    satelliteMenu(rig.console, rig.link, rig.data, table, rig.runScan(slots), rig.showPasses());

    ASSERT_EQ(atKeys.size(), 3u);
    EXPECT_EQ(trimmedRow(atKeys[0], 14), rowWith({{10, "{P} PASSES AND SKY VIEW"}}));
    EXPECT_EQ(atKeys[1].textAt(1, 2, 19), "PASSES AND SKY VIEW");
    EXPECT_EQ(atKeys[1].textAt(4, 2, 11), "NO STATION:");
    for (int r = 1; r <= 25; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(atKeys[2].rowText(r), atKeys[0].rowText(r));
    }
    EXPECT_EQ(rig.serial.events,
              (std::vector<std::string>{"close", "open 1", "write 80 80 80 80 80"}));

    rig.terminal.type("pq");
    atKeys.clear();
    satelliteMenu(rig.console, rig.link, rig.data, table, rig.runScan(slots));
    ASSERT_EQ(atKeys.size(), 2u);
    EXPECT_EQ(atKeys[1].rowText(1), atKeys[0].rowText(1));
    EXPECT_EQ(atKeys[1].rowText(14), atKeys[0].rowText(14));
}

// A and S both run the scan; S sends one more CAT off once the scan has stopped.
TEST_F(SatelliteMenuTest, ScanKeysRunTheScanAndSAddsOneCatOff) {
    const struct {
        const char* key;
        int catOffs;  // the scan's two, the extra one of S, and the one of Q
    } cases[] = {{"a", 3}, {"A", 3}, {"s", 4}, {"S", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        rig.drive.write("SATDATA.DAT", repeated(kDefaultLine, 24));
        rig.serial.events.clear();
        rig.terminal.type(std::string(c.key) + "Sq");
        satelliteMenu(rig.console, rig.link, rig.data, table, rig.runScan(slots));
        int catOffs = 0;
        for (const std::string& event : rig.serial.events) {
            catOffs += event == "write 80 80 80 80 80";
        }
        EXPECT_EQ(catOffs, c.catOffs);
        EXPECT_TRUE(rig.terminal.keys.empty());
    }
}

// X resets the file only; B then lists what is still in memory, and Enter at the listing
// prompt goes back to the menu without the editor.
TEST_F(SatelliteMenuTest, ResetLeavesTheTableInMemoryForTheListing) {
    std::string numbered;
    for (int k = 1; k <= 24; ++k) {
        numbered += fileLine("SAT" + std::to_string(k), "ON", "USB", "145.9", "LSB", "435.8",
                             std::to_string(1000 + k));
    }
    rig.drive.write("SATDATA.DAT", numbered);
    rig.terminal.type("xd\rb");
    Screen resetPrompt, listing, menuAgain;
    bool quit = false;
    rig.terminal.beforeRead = [&] {
        auto& keys = rig.terminal.keys;
        if (keys.size() == 2) resetPrompt = rig.screen();
        if (keys.empty() && !quit) {
            if (trimmedRow(rig.screen(), 22).starts_with("ENTER E")) {
                listing = rig.screen();
                rig.terminal.type("\r");
            } else if (listing.rowText(22).starts_with("ENTER E")) {
                menuAgain = rig.screen();
                rig.terminal.type("Q");
                quit = true;
            }
        }
    };
    satelliteMenu(rig.console, rig.link, rig.data, table, rig.runScan(slots));

    // The reset prompt is written in the menu's action colours, green on black.
    EXPECT_EQ(trimmedRow(resetPrompt, 1), "ENTER 'D' TO DELETE FILE OR ANY OTHER KEY TO EXIT? d");
    EXPECT_EQ(resetPrompt.cell(1, 1).attr, 0x02);
    EXPECT_EQ(rig.drive.read("SATDATA.DAT"), repeated(kDefaultLine, 24));
    EXPECT_EQ(trimmedRow(listing, 6),
              rowWith({{1, " 1 TIME 1001"}, {17, "SAT1"}, {30, " 2 TIME 1002"}, {46, "SAT2"}}));
    EXPECT_EQ(trimmedRow(menuAgain, 9),
              rowWith({{10, "{A} RUN PROGRAM AGAINST SATELLITE FILE DATA"}}));
}

// X asks before the reset; only D or d confirms, and the prompt reads a whole line.
TEST_F(SatelliteMenuTest, ResetPromptTakesDOrLowerCaseDOnly) {
    const struct {
        const char* answer;
        bool resets;
    } cases[] = {{"D", true}, {"d", true}, {"", false}, {"x", false}, {"DD", false}};
    std::string numbered;
    for (int k = 1; k <= 24; ++k) {
        numbered += fileLine("SAT" + std::to_string(k), "ON", "USB", "145.9", "LSB", "435.8",
                             std::to_string(1000 + k));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        rig.drive.write("SATDATA.DAT", numbered);
        rig.terminal.type(std::string("x") + c.answer + "\rq");
        Screen prompt;
        rig.terminal.beforeRead = [&] {
            if (trimmedRow(rig.screen(), 1).starts_with("ENTER 'D'")) prompt = rig.screen();
        };
        satelliteMenu(rig.console, rig.link, rig.data, table, rig.runScan(slots));
        rig.terminal.beforeRead = nullptr;
        EXPECT_EQ(trimmedRow(prompt, 1),
                  rowWith({{1, std::string("ENTER 'D' TO DELETE FILE OR ANY OTHER KEY TO EXIT? ") +
                                   c.answer}}));
        EXPECT_EQ(rig.drive.read("SATDATA.DAT"), c.resets ? repeated(kDefaultLine, 24) : numbered);
    }
}

// The reset replaces the whole file. When another program saved the file after this one
// loaded it, a line under the prompt says that those entries go too; otherwise the screen
// holds the prompt alone.
TEST_F(SatelliteMenuTest, ResetWarnsWhenAnotherProgramSavedTheFile) {
    const std::string theirs =
        repeated(fileLine("THEIRS", "ON", "USB", "145.9", "LSB", "435.8", "1200"), 24);
    for (bool otherSaved : {false, true}) {
        SCOPED_TRACE(otherSaved ? "saved by another program" : "unchanged");
        rig.drive.write("SATDATA.DAT", repeated(kDefaultLine, 24));
        rig.terminal.type("x\rq");
        Screen prompt;
        rig.terminal.beforeRead = [&] {
            // The other program saves while this one waits for its first menu key.
            if (otherSaved && rig.terminal.keys.size() == 3) rig.drive.write("SATDATA.DAT", theirs);
            if (trimmedRow(rig.screen(), 1).starts_with("ENTER 'D'")) prompt = rig.screen();
        };
        satelliteMenu(rig.console, rig.link, rig.data, table, rig.runScan(slots));
        rig.terminal.beforeRead = nullptr;
        EXPECT_EQ(trimmedRow(prompt, 1), "ENTER 'D' TO DELETE FILE OR ANY OTHER KEY TO EXIT?");
        for (int r = 2; r <= 25; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(trimmedRow(prompt, r),
                      otherSaved && r == 6
                          ? "THE FILE WAS CHANGED BY ANOTHER PROGRAM: 'D' REPLACES ITS ENTRIES TOO"
                          : "");
        }
        if (otherSaved) {
            EXPECT_EQ(prompt.cell(6, 1).attr, 0x02);
        }
        EXPECT_EQ(rig.drive.read("SATDATA.DAT"), otherSaved ? theirs : repeated(kDefaultLine, 24));
    }
}

class ScheduleListingTest : public ScheduleScreenTest {};

TEST_F(ScheduleListingTest, ListsTwoEntriesPerRowOnRowsSixToSeventeen) {
    for (int k = 1; k <= 24; ++k) {
        table[k].satellite = "NOSAT";
        table[k].startTime = "9999";
    }
    rig.console.setColor(2, 0);
    rig.terminal.type("\r");
    snapshotBefore(1);
    showScheduleListing(rig.console, rig.data, table);

    for (int r = 1; r <= 25; ++r) {
        SCOPED_TRACE(r);
        std::string expected;
        if (r >= 6 && r <= 17) {
            int i = 2 * (r - 6) + 1;
            expected = rowWith({{1, " " + std::to_string(i) + " TIME 9999"},
                                {17, "NOSAT"},
                                {30, " " + std::to_string(i + 1) + " TIME 9999"},
                                {46, "NOSAT"}});
        }
        if (r == 22) expected = "ENTER E - Edit  D-Delete Q - QUIT?";
        EXPECT_EQ(trimmedRow(snapshot, r), expected);
    }
    EXPECT_EQ(snapshot.textAt(6, 1, 12), " 1 TIME 9999");
    EXPECT_EQ(snapshot.textAt(17, 30, 13), " 24 TIME 9999");
    EXPECT_EQ(snapshot.cell(1, 1).attr, 0x71);
    EXPECT_EQ(snapshot.cell(6, 2).attr, 0x71);
}

TEST_F(ScheduleListingTest, OnlyEOrDLeadToTheEditorWhichAlwaysSaves) {
    const struct {
        const char* keys;
        bool editor;
    } cases[] = {
        {"\r", false},   {"q\r", false},  {"x\r", false},  {"ee\r", false},
        {"E\r\r", true}, {"e\r\r", true}, {"D\r\r", true}, {"d\r\r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        rig.drive.remove("SATDATA.DAT");
        rig.terminal.type(c.keys);
        showScheduleListing(rig.console, rig.data, table);
        EXPECT_TRUE(rig.terminal.keys.empty());
        EXPECT_EQ(rig.drive.read("SATDATA.DAT"), c.editor ? fileOf(table) : "");
    }
}

}  // namespace
}  // namespace orbctl
