/*
 * Checks the helpers used while a pass is tracked. These are: spotting "AOS" as a start time;
 * turning a single-precision schedule frequency into the decimal hertz the operator typed;
 * rounding hertz to the 10 Hz steps that a CAT frequency frame carries as eight packed digits; and
 * arrow keys shifting the downlink, with the uplink following or mirrored. DopplerUpdater limits
 * how often and what is sent, and the tracking status is a fixed-width row.
 */
#include "scan/tracking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cat/cat_link.h"
#include "cat/frames.h"
#include "console/keys.h"
#include "support/fake_serial.h"

namespace orbctl {
namespace {

using testing::FakeSerialDevice;

// Matching ignores case and allows blanks, including a tab, on both sides, but any extra
// character, even a digit or a second S, refuses it.
TEST(AosStartTimeTest, TheWordInAnyCaseWithBlanksAround) {
    const std::pair<const char*, bool> cases[] = {
        {"AOS", true},   {"aos", true},   {" Aos  ", true}, {"\tAOS", true}, {"AOS1", false},
        {"A OS", false}, {"1430", false}, {"", false},      {"LOS", false},  {"AOSS", false},
    };
    for (const auto& [text, isAos] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isAosStartTime(text), isAos);
    }
}

TEST(ScheduleFrequencyTest, TheDecimalTheOperatorTyped) {
    // Single precision holds 145.9 as 145.899993896...; the satellite's frequency is 145.9.
    EXPECT_EQ(scheduleFrequencyHz(145.9f), 145'900'000.0);
    // 435.8125 and 1269.5 are exact in binary and 29.4 is not; all of them come back as the typed
    // decimal.
    EXPECT_EQ(scheduleFrequencyHz(435.8125f), 435'812'500.0);
    EXPECT_EQ(scheduleFrequencyHz(1269.5f), 1'269'500'000.0);
    EXPECT_EQ(scheduleFrequencyHz(29.4f), 29'400'000.0);
}

// Rounding is to the nearest 10 Hz with halves going up, so 435798764.9 Hz gives ...76 and
// 435798765.0 gives ...77. 1599999995 Hz is refused because it would round to 1600 MHz, beyond the
// eight digits.
TEST(FineFrequencyTest, EightDigitsToTenHertz) {
    const std::pair<double, const char*> cases[] = {
        {435'798'760.0, "43 57 98 76"},
        {435'798'764.9, "43 57 98 76"},
        {435'798'765.0, "43 57 98 77"},
        {145'900'000.0, "14 59 00 00"},
        {145'899'996.0, "14 59 00 00"},
        {1'269'500'000.0, "C6 95 00 00"},
        {1'599'999'990.0, "F9 99 99 99"},
        {29'400'000.0, "02 94 00 00"},
        {0.0, "00 00 00 00"},
    };
    for (const auto& [hz, bytes] : cases) {
        SCOPED_TRACE(hz);
        const std::optional<std::int64_t> stepHz = stepFrequencyHz(hz);
        ASSERT_TRUE(stepHz.has_value());
        const auto frame = cat::frequencyFrame(cat::Vfo::SatRx, *stepHz);
        ASSERT_TRUE(frame.has_value());
        // Only the four digit bytes are compared; the last byte depends on the VFO, 1E for SatRx
        // and 2E for SatTx as the next test shows.
        EXPECT_EQ(testing::hexBytes({frame->begin(), frame->begin() + 4}), bytes);
    }
    for (double refused :
         {-10.0, 1.6e9, 1'599'999'995.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(stepFrequencyHz(refused).has_value()) << refused;
    }
}

TEST(FineFrequencyTest, FrameCarriesAllEightDigitsInPackedDecimal) {
    FakeSerialDevice serial;
    CatLink link(serial);
    link.catOn();
    // Discards the CAT-on bytes so that the capture holds just the two frequency frames.
    serial.takeHex();
    link.send(*cat::frequencyFrame(cat::Vfo::SatRx, *stepFrequencyHz(435'798'760.0)));
    link.send(*cat::frequencyFrame(cat::Vfo::SatTx, *stepFrequencyHz(1'269'512'340.0)));
    EXPECT_EQ(serial.takeHex(), "43 57 98 76 1E C6 95 12 34 2E");
}

// A transponder is inverting only when one side is LSB and the other USB. The keys step by 10, 100
// and 1000 Hz, so the running shift goes -10, 0, -100, 0, 1000, 0, and the uplink mirrors it when
// inverting.
TEST(TransponderTuningTest, KeysMoveTheDownlinkAndTheUplinkFollows) {
    struct Case {
        const char* up;
        const char* down;
        bool inverting;
    };
    const Case cases[] = {
        {"LSB", "USB", true}, {"USB", "LSB", true}, {"USB", "USB", false},
        {"FM", "FM", false},  {"CW", "USB", false}, {"LSB", "LSB", false},
    };
    const std::pair<std::uint8_t, int> keySteps[] = {
        {scan::kLeft, -10},      {scan::kRight, 10}, {scan::kCtrlLeft, -100},
        {scan::kCtrlRight, 100}, {scan::kUp, 1000},  {scan::kDown, -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.up) + "/" + c.down);
        TransponderTuning tuning(c.up, c.down);
        EXPECT_EQ(tuning.inverting(), c.inverting);
        int expected = 0;
        for (const auto& [scanCode, stepHz] : keySteps) {
            // An extended key arrives as two characters, a NUL and then the scan code.
            const std::string key{'\0', static_cast<char>(scanCode)};
            ASSERT_EQ(TransponderTuning::downlinkStepHz(key), stepHz);
            tuning.step(stepHz);
            expected += stepHz;
            EXPECT_EQ(tuning.downlinkShiftHz(), expected);
            EXPECT_EQ(tuning.uplinkShiftHz(), c.inverting ? -expected : expected);
        }
    }
    for (const std::string& key : {std::string("a"), std::string("S"), std::string(""),
                                   std::string{'\0', static_cast<char>(scan::kHome)}}) {
        EXPECT_FALSE(TransponderTuning::downlinkStepHz(key).has_value());
    }
}

TEST(DopplerUpdaterTest, SendsOnlyChangedLinksAtTheRateAndNeverTheSameFrameTwice) {
    // At 4.0 the sends come at least 0.25 s apart, timed from the last send and not from the last
    // look: after the send at 100.3 the next is held until 100.55. Each link is rounded to 10 Hz
    // and sent only if that differs from what was last sent, so 145899996 Hz rounds to the
    // unchanged 145900000 and is left out.
    DopplerUpdater updater(4.0);
    updater.setupSent({435'800'000.0, 145'900'000.0}, 100.0);

    // Too early for the rate, however much moved.
    EXPECT_TRUE(updater.update({435'800'500.0, 145'899'800.0}, 100.2).empty());
    // Below half a step on both links: nothing moved at 10 Hz.
    EXPECT_TRUE(updater.update({435'800'004.9, 145'899'995.1}, 100.25).empty());
    // The downlink alone reaches the next step.
    LinkUpdate down = updater.update({435'800'005.0, 145'899'996.0}, 100.3);
    EXPECT_EQ(down.downlinkHz, std::optional<double>(435'800'010.0));
    EXPECT_FALSE(down.uplinkHz.has_value());
    // Both move, but the rate holds them until 100.55.
    EXPECT_TRUE(updater.update({435'800'030.0, 145'899'980.0}, 100.54).empty());
    LinkUpdate both = updater.update({435'800'030.0, 145'899'980.0}, 100.55);
    EXPECT_EQ(both.downlinkHz, std::optional<double>(435'800'030.0));
    EXPECT_EQ(both.uplinkHz, std::optional<double>(145'899'980.0));
    // The same values again send nothing, however long after.
    EXPECT_TRUE(updater.update({435'800'031.0, 145'899'979.0}, 200.0).empty());
    EXPECT_EQ(updater.lastSent(), (LinkFrequencies{435'800'030.0, 145'899'980.0}));
}

TEST(DopplerUpdaterTest, NextLookIsWhenALinkReachesTheNextStepWithinTheBounds) {
    DopplerUpdater updater(4.0);
    updater.setupSent({435'800'000.0, 145'900'000.0}, 10.0);
    // Downlink falling 20 Hz/s from the sent value: the edge at -5 Hz in 0.25 s, which the
    // rate allows at 10.25.
    EXPECT_DOUBLE_EQ(updater.nextUpdateS({435'800'000.0, 145'900'000.0}, {-20.0, 0.0}, 10.0, 1.0),
                     10.25);
    // Uplink rising 2 Hz/s, 1 Hz above the sent value: 2 s to the edge, held to the longest
    // wait of 1 s.
    EXPECT_DOUBLE_EQ(updater.nextUpdateS({435'800'000.0, 145'900'001.0}, {0.0, 2.0}, 10.0, 1.0),
                     11.0);
    // Fast change: no earlier than the rate allows.
    EXPECT_DOUBLE_EQ(
        updater.nextUpdateS({435'800'000.0, 145'900'000.0}, {-400.0, 130.0}, 10.0, 1.0), 10.25);
    // Still: the longest wait.
    EXPECT_DOUBLE_EQ(updater.nextUpdateS({435'800'000.0, 145'900'000.0}, {0.0, 0.0}, 12.0, 1.0),
                     13.0);
}

// The name takes 12 columns, cut to 11 characters plus a blank, and the row is padded to 79
// characters. 359.96 degrees rounds round to 0.0, -0.04 shows as -0.0, and the frequencies appear
// in MHz to five decimals, which is 10 Hz.
TEST(TrackingStatusTest, SatelliteAnglesAndFrequenciesToTenHertzInOneRow) {
    const std::string text =
        trackingStatusText("AO-91", 123.44, 45.66, {435'798'760.0, 145'901'240.0});
    EXPECT_EQ(text,
              "AO-91       AZ 123.4  EL  45.7  DOWN 435.79876 MHz  UP 145.90124 MHz"
              "           ");
    EXPECT_EQ(text.size(), 79u);
    const std::string longName =
        trackingStatusText("A VERY LONG SATELLITE NAME", 359.96, -0.04, {1.2695e9, 1.2695e9});
    EXPECT_EQ(longName.substr(0, 40), "A VERY LONG AZ   0.0  EL  -0.0  DOWN 126");
    EXPECT_EQ(longName.size(), 79u);
}

}  // namespace
}  // namespace orbctl
