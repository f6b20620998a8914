/*
 * Checks the frame building behind the control port. It converts frequencies to four digit bytes
 * and back, looks up modes by name, and tests band edges. It also requires that the scan's
 * satellite set-up, sent through a CatLink on a fake serial device, writes exactly the bytes the
 * control port's frame builders give for the same settings.
 */
#include "rigctl/rig_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cat/cat_link.h"
#include "scan/setup_frames.h"
#include "support/fake_serial.h"

namespace orbctl::rigctl {
namespace {

// Copies the frame's bytes into a vector so testing::hexBytes renders them as spaced hexadecimal,
// the form compared against takeHex below.
std::string hex(const Frame& frame) {
    return testing::hexBytes(std::vector<std::uint8_t>(frame.begin(), frame.end()));
}

TEST(RigFramesTest, FrequencyDigitsAndBack) {
    struct Case {
        std::int64_t hz;
        const char* bytes;  // "" for none
        std::int64_t readBack;
    };
    const Case cases[] = {
        {145'850'000, "14 58 50 00", 145'850'000},
        {145'912'345, "14 59 12 34", 145'912'340},  // units of hertz dropped
        {435'012'500, "43 50 12 50", 435'012'500},
        {50'200'000, "05 02 00 00", 50'200'000},
        {1'269'500'000, "C6 95 00 00", 1'269'500'000},
        {1'296'123'450, "C9 61 23 45", 1'296'123'450},
        {1'599'999'990, "F9 99 99 99", 1'599'999'990},
        {0, "00 00 00 00", 0},
        {1'600'000'000, "", 0},
        {-10, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        auto digits = frequencyDigits(c.hz);
        // An empty byte text means the conversion must refuse: 1'600'000'000 is 10 Hz above the
        // last accepted case, and -10 is negative.
        if (*c.bytes == '\0') {
            EXPECT_FALSE(digits.has_value());
            continue;
        }
        ASSERT_TRUE(digits.has_value());
        EXPECT_EQ(testing::hexBytes({digits->begin(), digits->end()}), c.bytes);
        // The bytes carry tens of hertz, so the read-back can differ from hz: 145'912'345 is sent
        // as "14 59 12 34" and reads back as 145'912'340.
        EXPECT_EQ(frequencyOfDigits(*digits), c.readBack);
    }
    // 0x5A holds the nibble A, which is no decimal digit, so decoding must give no value rather
    // than a frequency.
    const std::uint8_t notDecimal[] = {0x14, 0x5A, 0x00, 0x00};
    EXPECT_FALSE(frequencyOfDigits(notDecimal).has_value());
}

TEST(RigFramesTest, ModesByName) {
    EXPECT_EQ(modeNamed("FMN"), Mode::FmNarrow);
    EXPECT_EQ(modeNamed("CWN"), Mode::CwNarrow);
    // Names are matched as written, so lower-case "usb" is refused, and AM is not among the modes.
    EXPECT_FALSE(modeNamed("usb").has_value());
    EXPECT_FALSE(modeNamed("AM").has_value());
    EXPECT_EQ(allModesMask(), 0x100020002eULL);  // Hamlib's CW USB LSB FM FMN CWN
}

TEST(RigFramesTest, BandEdges) {
    // Band edges are inclusive below and exclusive above: 144'000'000 and 147'999'999 are in,
    // 148'000'000 is out.
    EXPECT_TRUE(inBand(144'000'000));
    EXPECT_TRUE(inBand(147'999'999));
    EXPECT_FALSE(inBand(148'000'000));
    EXPECT_FALSE(inBand(143'999'999));
    EXPECT_TRUE(inBand(435'800'000));
    EXPECT_TRUE(inBand(1'296'000'000));
    EXPECT_FALSE(inBand(300'000'000));
    EXPECT_FALSE(inBand(0));
}

// The control port's satellite frames are byte for byte the scan's for the same setting.
TEST(RigFramesTest, SatelliteFramesEqualTheScans) {
    testing::FakeSerialDevice serial;
    CatLink link{serial};
    CommandSlots slots;
    // The link needs a port and CAT on before the set-up; takeHex then drains those bytes so each
    // expectation below sees only one set-up's frames.
    link.usePort(kCom1Spec);
    link.catOn();
    serial.takeHex();

    ScheduleEntry entry;
    entry.duplex = "ON";
    for (float mhz : {145.9f, 145.8125f, 435.8f, 434.1f, 50.2f, 1269.5f, 1296.123f}) {
        SCOPED_TRACE(mhz);
        // The scan sends whole kilohertz of the single-precision value.
        const auto khz = static_cast<std::int64_t>(static_cast<float>(mhz * 1000.0f));
        entry.satTxFreq = mhz;
        entry.satRxFreq = mhz;
        sendSatelliteSetup(link, entry, slots);
        // Duplex ON gives the satellite-mode-on frame, then the transmit and then the receive
        // frequency, between the fixed leading and trailing bytes.
        EXPECT_EQ(serial.takeHex(), std::string("00 00 00 00 00 ") + hex(satelliteModeFrame(true)) +
                                        " " + hex(satTxFrequencyFrame(khz * 1000)) + " " +
                                        hex(satRxFrequencyFrame(khz * 1000)) + " 80 80 80 80 80");
    }
    entry.duplex = "OFF";
    // Every listed mode's Hamlib name must produce the same mode frames on both links. The
    // negative frequencies keep frequency frames out, and duplex OFF gives the satellite-mode-off
    // frame.
    for (const ModeInfo& mode : modes()) {
        SCOPED_TRACE(std::string(mode.hamlibName));
        entry.satTxMode = std::string(mode.hamlibName);
        entry.satRxMode = std::string(mode.hamlibName);
        entry.satTxFreq = -1.0f;  // no frequency frames
        entry.satRxFreq = -1.0f;
        sendSatelliteSetup(link, entry, slots);
        EXPECT_EQ(serial.takeHex(), std::string("00 00 00 00 00 ") +
                                        hex(satelliteModeFrame(false)) + " " +
                                        hex(satTxModeFrame(mode.mode)) + " " +
                                        hex(satRxModeFrame(mode.mode)) + " 80 80 80 80 80");
    }
}

}  // namespace
}  // namespace orbctl::rigctl
