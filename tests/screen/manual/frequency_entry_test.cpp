/*
 * Tests the frequency entry. frequencyEntry reads keys into digit slots 1 to 8, redraws the typed
 * text at row 4 from column 60 and writes the label at column 50. It then sends one frame through
 * the link: the digits packed in pairs, then 01. Six digits end the entry without Enter, Enter
 * ends it early with the rest zero, and backspace steps back one digit. frequencyTypingText and
 * sendFrequency, the display and packing steps, are also checked on their own.
 */
#include "manual/frequency_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manual/frequency_display.h"
#include "panel_fixture.h"

namespace orbctl {
namespace {

using testing::rightTrimmed;

// Slot 0 is left out; the test checks it separately, since backspace at the first position sets
// it.
std::string digitSlots(const CommandSlots& slots) {
    std::string digits;
    for (int i = 1; i <= 8; ++i) digits += slots[i];
    return digits;
}

TEST(FrequencyEntryTest, KeysFillTheDigitsShowThemAndSendTheFrame) {
    struct Case {
        const char* name;
        const char* keys;
        // The frequency area each time the entry waits for a key (repeats left out).
        std::vector<std::string> shown;
        // final is the nine-character text left after the entry, such as 145.850.0 for 14585000.
        const char* final;
        const char* hex;
        const char* digits;
        // slot0 becomes a single blank only when backspace is pressed with no digit to remove, as
        // in "\b7\r" or the third backspace of "12\b\b\b3\r".
        const char* slot0;
    };
    const Case cases[] = {
        {"six digits end at once",
         "145850",
         {"", "1  .", "14 .", "145.", "145.8", "145.85"},
         "145.850.0",
         "14 58 50 00 01",
         "14585000",
         ""},
        {"enter after three",
         "435\r",
         {"", "4  .", "43 .", "435."},
         "435.000.0",
         "43 50 00 00 01",
         "43500000",
         ""},
        {"enter alone", "\r", {""}, "000.000.0", "00 00 00 00 01", "00000000", ""},
        {"first digit is hundreds of MHz",
         "29\r",
         {"", "2  .", "29 ."},
         "290.000.0",
         "29 00 00 00 01",
         "29000000",
         ""},
        {"enter after five",
         "14585\r",
         {"", "1  .", "14 .", "145.", "145.8", "145.85"},
         "145.850.0",
         "14 58 50 00 01",
         "14585000",
         ""},
        {"backspace replaces the last digit",
         "145\b9\r",
         {"", "1  .", "14 .", "145.", "14 .", "149."},
         "149.000.0",
         "14 90 00 00 01",
         "14900000",
         ""},
        {"backspace after one digit",
         "1\b\r",
         {"", "1  .", "   ."},
         "000.000.0",
         "00 00 00 00 01",
         "00000000",
         ""},
        {"backspace at the first position",
         "\b7\r",
         {"", "7  ."},
         "700.000.0",
         "70 00 00 00 01",
         "70000000",
         " "},
        {"backspace back to the start",
         "12\b\b\b3\r",
         {"", "1  .", "12 .", "1  .", "   .", "", "3  ."},
         "300.000.0",
         "30 00 00 00 01",
         "30000000",
         " "},
        {"backspace after five digits",
         "43580\b9\r",
         {"", "4  .", "43 .", "435.", "435.8", "435.80", "435.8", "435.89"},
         "435.890.0",
         "43 58 90 00 01",
         "43589000",
         ""},
        // Letters, the point, the blank, Escape and extended keys (character 0) are refused.
        {"refused keys",
         "1a.~G 4\x1b~H\r",
         {"", "1  .", "14 ."},
         "140.000.0",
         "14 00 00 00 01",
         "14000000",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelRig p;
        queueKeys(p.rig.terminal, c.keys);
        std::vector<std::string> shown;
        // Runs before every key read and records the trimmed frequency area. Consecutive repeats
        // are skipped, so each row of shown is one change on screen.
        p.rig.terminal.beforeRead = [&] {
            std::string area = rightTrimmed(p.rig.at(4, 60, 12));
            if (shown.empty() || shown.back() != area) shown.push_back(area);
        };
        frequencyEntry(p.rig.console, p.rig.link, p.slots);
        // Every queued key must be consumed, refused ones included, before the entry returns.
        EXPECT_TRUE(p.rig.terminal.keys.empty());
        EXPECT_EQ(shown, c.shown);
        // The nine-character result is followed by three blanks in the twelve-cell area.
        EXPECT_EQ(p.rig.at(4, 60, 12), std::string(c.final) + "   ");
        EXPECT_EQ(p.rig.at(4, 50, 10), "Frequency ");
        EXPECT_EQ(p.rig.serial.takeHex(), c.hex);
        EXPECT_EQ(digitSlots(p.slots), c.digits);
        EXPECT_EQ(p.slots[0], c.slot0);
    }
}

// Label red on light grey, digits and points green on black.
TEST(FrequencyEntryTest, DrawsInItsColoursAndSendsNoCatFrames) {
    PanelRig p;
    queueKeys(p.rig.terminal, "1\r");
    frequencyEntry(p.rig.console, p.rig.link, p.slots);
    EXPECT_EQ(p.rig.fg(4, 50), 4);
    EXPECT_EQ(p.rig.bg(4, 50), 7);
    for (int c : {60, 68, 71}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(p.rig.fg(4, c), 2);
        EXPECT_EQ(p.rig.bg(4, c), 0);
    }
    // The only serial event is the frequency frame: "1\r" gives 10 00 00 00 01, with no CAT on or
    // off around it.
    EXPECT_EQ(p.rig.serial.events, (std::vector<std::string>{"write 10 00 00 00 01"}));
}

// After p digits the text shows them with a point after the third, padded with blanks until then.
// Slot 0 and the "x" slots never appear, and six digits add the second point.
TEST(FrequencyEntryTest, TypingTextFollowsThePosition) {
    CommandSlots slots{" ", "1", "4", "5", "8", "5", "0", "x", "x"};
    const char* expected[] = {"", "1  .", "14 .", "145.", "145.8", "145.85", "145.850."};
    for (int p = 0; p <= 6; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(frequencyTypingText(slots, p), expected[p]);
    }
}

// The eight digit slots become four bytes of two decimal digits each, then the 01 byte; the empty
// slot 0 plays no part.
TEST(FrequencyEntryTest, SendFrequencyPacksTheDigitPairs) {
    testing::TestRig rig;
    CommandSlots slots{"", "4", "3", "5", "8", "0", "0", "0", "0"};
    sendFrequency(rig.link, slots);
    EXPECT_EQ(rig.serial.takeHex(), "43 58 00 00 01");
}

}  // namespace
}  // namespace orbctl
