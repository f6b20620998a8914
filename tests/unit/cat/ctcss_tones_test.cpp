/*
 * Checks the CTCSS tone table in two ways: against Hamlib's rigctl, whose tests are skipped when
 * it is not installed, and against fixed cases for lookups in both directions, the nearest tones
 * to one not in the table, and reading and writing tone texts in tenths of a hertz.
 */
#include "cat/ctcss_tones.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/hamlib_serial.h"

namespace orbctl::cat {
namespace {

using testing::hamlibRigctlInstalled;
using testing::runHamlibSerial;

// Every tone, set as Hamlib's own backend for this transceiver sets it, must go out with the
// code byte our table gives it.
TEST(CtcssTones, EveryToneHasTheCodeHamlibSends) {
    if (!hamlibRigctlInstalled()) GTEST_SKIP() << "Hamlib's rigctl is not installed";
    const std::vector<int> tones = ctcssTonesTenthsHz();
    std::string commands;
    // One command per tone in table order, so the captured tone frames line up index by index with
    // the tones.
    for (int tone : tones) commands += "C " + std::to_string(tone) + "\n";
    const auto session = runHamlibSerial(commands);
    ASSERT_TRUE(session.ran) << session.output;
    std::vector<FrameBytes> toneFrames;
    for (const FrameBytes& frame : session.frames) {
        // Only frames with 0xFA in the last byte, as tone frames have, are compared; the session's
        // other frames are ignored.
        if (frame[4] == 0xFA) toneFrames.push_back(frame);
    }
    ASSERT_EQ(toneFrames.size(), tones.size()) << session.output;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE(ctcssText(tones[i]));
        EXPECT_EQ(toneFrames[i], (FrameBytes{*ctcssCodeOf(tones[i]), 0, 0, 0, 0xFA}));
    }
}

// Hamlib lists the tone unit's 42 codes in code order (0x3E first); its list must be ours.
TEST(CtcssTones, TheTableListsTheToneOfEveryCodeAsHamlibDoes) {
    if (!hamlibRigctlInstalled()) GTEST_SKIP() << "Hamlib's rigctl is not installed";
    const auto session = runHamlibSerial("\\dump_caps\n");
    ASSERT_TRUE(session.ran) << session.output;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(session.output, match, std::regex("CTCSS: ([0-9. ]+) Hz")));
    std::string ours;
    for (const CtcssTone& tone : ctcssToneTable()) {
        ours += (ours.empty() ? "" : " ") + ctcssText(tone.tenthsHz);
    }
    EXPECT_EQ(match[1].str(), ours);
    for (std::size_t i = 0; i < ctcssToneTable().size(); ++i) {
        // Codes fall by exactly one per entry from 0x3E, so the table runs in code order with no
        // gaps.
        EXPECT_EQ(ctcssToneTable()[i].code, 0x3E - i);
    }
}

TEST(CtcssTones, CodesAndTonesReadBothWays) {
    EXPECT_EQ(ctcssCodeOf(670), 0x3E);
    EXPECT_EQ(ctcssCodeOf(744), 0x1B);
    EXPECT_EQ(ctcssCodeOf(2503), 0x1E);
    EXPECT_EQ(ctcssCodeOf(700), std::nullopt);
    // 67.0 Hz has the codes 0x3E and 0x1D, and ctcssCodeOf gives 0x3E for it.
    EXPECT_EQ(ctcssTenthsOf(0x1D), 670);  // the second code of 67.0 Hz
    EXPECT_EQ(ctcssTenthsOf(0x15), 915);
    EXPECT_EQ(ctcssTenthsOf(0x14), std::nullopt);
    EXPECT_EQ(ctcssTenthsOf(0x3F), std::nullopt);
    // There are fewer distinct tones than table codes, since some tones have more than one code.
    EXPECT_EQ(ctcssTonesTenthsHz().size(), 37u);
}

TEST(CtcssTones, NearestTonesAreTheNeighboursOnEachSide) {
    struct Case {
        int tenthsHz;
        std::vector<int> nearest;
    };
    // 745 lies between 744 and 770; a tone below the lowest or above the highest gets only the
    // tone at that end.
    const Case cases[] = {
        {700, {670, 719}}, {745, {744, 770}}, {100, {670}}, {3000, {2503}}, {2036, {2035, 2107}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tenthsHz);
        EXPECT_EQ(nearestCtcssTones(c.tenthsHz), c.nearest);
    }
}

TEST(CtcssTones, ToneTextsReadInTenths) {
    struct Case {
        const char* text;
        std::optional<int> tenths;
    };
    // "67.00" passes but "67.05" does not, so digits past the tenths must be zeros; blanks, signs,
    // units, hex, a bare or leading point, and "1000" all give none.
    const Case cases[] = {
        {"67", 670},   {"67.0", 670}, {"74.4", 744}, {"250.3", 2503}, {"67.00", 670},
        {"67.05", {}}, {"67.", {}},   {"-67", {}},   {" 67", {}},     {"67 Hz", {}},
        {"", {}},      {".5", {}},    {"1000", {}},  {"6 7", {}},     {"0x43", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseCtcssTenths(c.text), c.tenths);
    }
    EXPECT_EQ(ctcssText(670), "67.0");
    EXPECT_EQ(ctcssText(2503), "250.3");
}

}  // namespace
}  // namespace orbctl::cat
