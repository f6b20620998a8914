/*
 * Checks the bytes that sendSatelliteSetup writes through a CatLink to a fake serial device when
 * one schedule entry is set up: CAT on, frames for the entry's duplex, TX mode, TX frequency, RX
 * mode and RX frequency, any satellite settings frames, then CAT off. The SetupSequence fixture
 * copies each case into entry 5 of a ScheduleTable, sends it and drains the device's capture as
 * hexadecimal text. Further tests pin down the port's open and close events, what the call leaves
 * in the CommandSlots, the six-character kilohertz text from frequencyDigits, and the tone frames
 * from settingsFrames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "scan/auto_scan.h"
#include "scan/settings_frames.h"
#include "scan/setup_frames.h"
#include "support/fake_serial.h"

namespace orbctl {
namespace {

using testing::FakeSerialDevice;

// Every expected capture opens with the CAT-on frame and closes with the CAT-off frame, so the
// cases only spell out the bytes between them.
constexpr const char* kCatOn = "00 00 00 00 00";
constexpr const char* kCatOff = "80 80 80 80 80";

// Only these five fields are copied into the table entry by send; the entry's name and start time
// keep whatever table[5] already holds.
struct Entry {
    const char* duplex;
    const char* txMode;
    float txFreq;
    const char* rxMode;
    float rxFreq;
};

struct SetupCase {
    const char* name;
    Entry entry;
    // The frames between CAT on and CAT off.
    std::string frames;
};

class SetupSequence : public ::testing::Test {
  protected:
    // Sends the set-up of one entry (as entry 5) and returns every byte in hexadecimal.
    std::string send(const Entry& e) {
        // Entry 5 and the slots are reused across calls in a test, so anything send does not
        // overwrite carries over from the previous case.
        table[5].duplex = e.duplex;
        table[5].satTxMode = e.txMode;
        table[5].satTxFreq = e.txFreq;
        table[5].satRxMode = e.rxMode;
        table[5].satRxFreq = e.rxFreq;
        // Called without settings, the capture holds only the entry's own frames, as the nullptr
        // call in the settings test also shows.
        sendSatelliteSetup(link, table[5], slots);
        // Each case in a loop expects only its own bytes, which holds because takeHex hands over
        // the capture and leaves it empty.
        return serial.takeHex();
    }

    // Members are built in declaration order, so the serial device exists before the link that is
    // constructed from it.
    FakeSerialDevice serial;
    CatLink link{serial};
    ScheduleTable table;
    CommandSlots slots;
};

TEST_F(SetupSequence, SendsTheFramesOfTheEntry) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An unknown token or a frequency that cannot be carried drops its frame instead of sending
    // filler. With 1600 MHz TX and -145.5 MHz RX both frequency frames vanish, leaving duplex, TX
    // mode and RX mode back to back. Tokens are case-sensitive ("on" and "usb" are unknown), and
    // 145.8125 MHz goes out as 14 58 12, the half kilohertz truncated.
    const SetupCase cases[] = {
        {"typical entry",
         {"ON", "USB", 145.5f, "FM", 434.1f},
         "00 00 00 00 0E 01 00 00 00 27 14 55 00 00 2E 08 00 00 00 17 43 41 00 00 1E"},
        {"default entry",
         {"OFF", "FM", 145.5f, "FM", 434.1f},
         "00 00 00 00 8E 08 00 00 00 27 14 55 00 00 2E 08 00 00 00 17 43 41 00 00 1E"},
        {"SIMPLEX is OFF, LSB and CW",
         {"SIMPLEX", "LSB", 145.9f, "CW", 435.0125f},
         "00 00 00 00 8E 00 00 00 00 27 14 59 00 00 2E 02 00 00 00 17 43 50 12 00 1E"},
        {"narrow modes, half kHz dropped",
         {"ON", "FMN", 145.8125f, "CWN", 434.1f},
         "00 00 00 00 0E 88 00 00 00 27 14 58 12 00 2E 82 00 00 00 17 43 41 00 00 1E"},
        {"below 100 MHz with a leading zero, 1.2 GHz with a hexadecimal digit",
         {"ON", "USB", 50.2f, "LSB", 1269.5f},
         "00 00 00 00 0E 01 00 00 00 27 05 02 00 00 2E 00 00 00 00 17 C6 95 00 00 1E"},
        {"1296.123 MHz and a frequency below 1 MHz",
         {"OFF", "USB", 1296.123f, "USB", 0.5f},
         "00 00 00 00 8E 01 00 00 00 27 C9 61 23 00 2E 01 00 00 00 17 00 05 00 00 1E"},
        {"highest frequency carried, zero",
         {"OFF", "FM", 1599.999f, "FM", 0.0f},
         "00 00 00 00 8E 08 00 00 00 27 F9 99 99 00 2E 08 00 00 00 17 00 00 00 00 1E"},
        {"1600 MHz and a negative frequency send no frequency frame",
         {"ON", "USB", 1600.0f, "FM", -145.5f},
         "00 00 00 00 0E 01 00 00 00 27 08 00 00 00 17"},
        {"not a number sends no frequency frame",
         {"ON", "USB", nan, "FM", 434.1f},
         "00 00 00 00 0E 01 00 00 00 27 08 00 00 00 17 43 41 00 00 1E"},
        {"unknown duplex and mode tokens send no such frame",
         {"on", "usb", 145.5f, "", 434.1f},
         "14 55 00 00 2E 43 41 00 00 1E"},
        {"unknown RX mode only",
         {"SIMPLEX", "CW", 145.5f, "AM", 434.1f},
         "00 00 00 00 8E 02 00 00 00 27 14 55 00 00 2E 43 41 00 00 1E"},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Gluing the fixed CAT frames on here keeps every case string limited to the
        // entry-specific frames.
        EXPECT_EQ(send(c.entry), std::string(kCatOn) + " " + c.frames + " " + kCatOff);
    }
}

// The event log records each open, write and close, so the ten entries fix the whole sequence: CAT
// on is written right after the first open, and CAT off right after the port is closed and opened
// again.
TEST_F(SetupSequence, ReopensThePortForCatOnAndCatOff) {
    send({"ON", "USB", 145.5f, "FM", 434.1f});
    ASSERT_EQ(serial.events.size(), 10u);
    EXPECT_EQ(serial.events[0], "open 1");
    EXPECT_EQ(serial.events[1], std::string("write ") + kCatOn);
    EXPECT_EQ(serial.events[7], "close");
    EXPECT_EQ(serial.events[8], "open 1");
    EXPECT_EQ(serial.events[9], std::string("write ") + kCatOff);
}

TEST_F(SetupSequence, LeavesTheRxDigitsInTheSlotsAndSlotsZeroAndEightAlone) {
    struct SlotCase {
        const char* slot8;
        Entry entry;
        const char* expected;  // slots 1..7
        const char* frames;    // the RX frequency frame
    };
    // Slot 8 is empty in one case and "0" in the other, and slot 0 holds a blank, to show the call
    // writes neither. Slots 1 to 7 end up with the digits of the RX frequency frame: 434.1 MHz
    // gives "4341000" alongside the frame 43 41 00 00.
    const SlotCase cases[] = {
        {"", {"ON", "USB", 145.5f, "FM", 434.1f}, "4341000", "43 41 00 00 1E"},
        {"0", {"OFF", "FM", 145.5f, "FM", 1269.5f}, "C695000", "C6 95 00 00 1E"},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.expected);
        // Reset on every pass so a leftover from the previous case cannot make the check pass.
        slots[0] = " ";
        slots[8] = c.slot8;
        std::string hex = send(c.entry);
        std::string joined;
        for (int i = 1; i <= 7; ++i) joined += slots[i];
        EXPECT_EQ(joined, c.expected);
        EXPECT_EQ(slots[0], " ");
        EXPECT_EQ(slots[8], c.slot8);
        EXPECT_NE(hex.find(c.frames), std::string::npos) << hex;
    }
}

// The result is the MHz value times 1000 cut to whole kilohertz in six characters, with leading
// zeros below 100 MHz and the thousands written as one hex digit (1000 becomes A, 1269.5 becomes
// C69500). 1269.5006 gives 1269500.6, truncated to C69500, and 145.9f, stored just below 145.9,
// still gives 145900. 1600 MHz and up, negatives and infinity give nothing.
TEST(FrequencyDigits, TakesTheWholeKilohertzOfTheSingleProduct) {
    struct DigitCase {
        float mhz;
        const char* digits;  // empty: not carried
    };
    const DigitCase cases[] = {
        {145.9f, "145900"},
        {145.8125f, "145812"},
        {434.1f, "434100"},
        {435.0125f, "435012"},
        {999.999f, "999999"},
        {100.0f, "100000"},
        {50.2f, "050200"},
        {9.5f, "009500"},
        {0.001f, "000001"},
        {1000.0f, "A00000"},
        {1269.5f, "C69500"},
        {1269.5006f, "C69500"},
        {1599.9999f, "F99999"},
        {1296.123f, "C96123"},
        {1600.0f, ""},
        {-0.001f, ""},
        {std::numeric_limits<float>::infinity(), ""},
    };
    for (const DigitCase& c : cases) {
        SCOPED_TRACE(c.mhz);
        EXPECT_EQ(frequencyDigits(c.mhz).value_or(""), c.digits);
    }
}

// A satellite with settings gets simplex and its tone (or tone off) after the specified
// frames and before CAT off; one without sends the specified frames byte for byte.
TEST_F(SetupSequence, SatelliteSettingsFollowTheFramesOfTheEntry) {
    // The entry's own frames, identical in every case; only the settings frames after them change.
    const std::string so50Frames =
        "00 00 00 00 0E 08 00 00 00 27 14 58 50 00 2E 08 00 00 00 17 43 67 95 00 1E";
    table[5] = {"SO-50", "ON", "FM", 145.85f, "FM", 436.795f, "1430"};
    struct Case {
        const char* what;
        std::optional<int> tone;
        ToneMode mode;
        const char* added;  // between the entry's frames and CAT off
    };
    // The Off case and the no-tone case expect the same short pair of frames, so a missing tone is
    // sent as tone off whatever mode is set.
    const Case cases[] = {
        {"tone encoded", 670, ToneMode::Encode, " 00 00 00 00 89 3E 00 00 00 FA 00 00 00 00 4A"},
        {"tone squelch", 744, ToneMode::Squelch, " 00 00 00 00 89 1B 00 00 00 FA 00 00 00 00 0A"},
        {"tone mode off", 670, ToneMode::Off, " 00 00 00 00 89 00 00 00 00 8A"},
        {"no tone: tone off", std::nullopt, ToneMode::Encode, " 00 00 00 00 89 00 00 00 00 8A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SatelliteSettings settings;
        settings.name = "SO-50";
        settings.toneTenthsHz = c.tone;
        settings.toneMode = c.mode;
        settings.armingToneTenthsHz = 744;  // only tracking sends the arming tone
        sendSatelliteSetup(link, table[5], slots, &settings);
        EXPECT_EQ(serial.takeHex(),
                  std::string(kCatOn) + " " + so50Frames + c.added + " " + kCatOff);
    }
    // A null settings pointer adds nothing at all, not even tone off.
    sendSatelliteSetup(link, table[5], slots, nullptr);
    EXPECT_EQ(serial.takeHex(), std::string(kCatOn) + " " + so50Frames + " " + kCatOff);
}

// With the arming flag set and an arming tone present, the output matches the encoded 744 case
// above even though the working mode is squelch; without the flag, the working tone 670 goes out
// with the squelch mode.
TEST(SettingsFrames, TheArmingToneGoesOutEncodedInPlaceOfTheWorkingTone) {
    SatelliteSettings settings;
    settings.toneTenthsHz = 670;
    settings.toneMode = ToneMode::Squelch;
    settings.armingToneTenthsHz = 744;
    // All frames are concatenated into one byte run, so the comparison also checks their order and
    // count.
    auto hex = [](const std::vector<FrameBytes>& frames) {
        std::vector<std::uint8_t> bytes;
        for (const FrameBytes& f : frames) bytes.insert(bytes.end(), f.begin(), f.end());
        return testing::hexBytes(bytes);
    };
    EXPECT_EQ(hex(settingsFrames(settings, true)), "00 00 00 00 89 1B 00 00 00 FA 00 00 00 00 4A");
    EXPECT_EQ(hex(settingsFrames(settings, false)), "00 00 00 00 89 3E 00 00 00 FA 00 00 00 00 0A");
    // Once there is no arming tone, the flag makes no difference to the frames.
    settings.armingToneTenthsHz.reset();
    EXPECT_EQ(hex(settingsFrames(settings, true)), hex(settingsFrames(settings, false)));
}

}  // namespace
}  // namespace orbctl
