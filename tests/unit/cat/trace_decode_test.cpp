/*
 * Tests the transceiver's band check and the flag added to decoded lines whose frequency lies
 * outside the bands. It also tests decodeCapture, which takes either a timestamped port trace or
 * raw bytes and turns it into one line per frame or port event; isPortTrace tells the two apart.
 */
#include "cat/trace_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cat/frame_names.h"
#include "cat/transceiver.h"

namespace orbctl {
namespace {

const std::string kOutside = "  (OUTSIDE THE FT736R BANDS)";

TEST(RigBands, TheTransceiversBandsAndTheirEdges) {
    struct Case {
        std::uint64_t hz;
        bool inBand;
    };
    // For the 144 MHz band the lower edge counts as inside and 148'000'000 as outside, the highest
    // inside being 147'999'990 on the 10 Hz step; 0 and 28 MHz are outside.
    const Case cases[] = {
        {145'850'000, true},  {144'000'000, true},  {148'000'000, false}, {143'999'990, false},
        {147'999'990, true},  {435'250'000, true},  {429'999'990, false}, {449'999'990, true},
        {451'000'000, false}, {50'100'000, true},   {223'500'000, true},  {1'296'000'000, true},
        {28'000'000, false},  {155'000'000, false}, {0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(inTransceiverBand(c.hz), c.inBand);
    }
}

TEST(RigBands, OnlyLinesNamingAFrequencyOutsideTheBandsAreFlagged) {
    // Only lines naming a frequency can get the flag; 1269.5 MHz is inside, while 999.99999 MHz
    // and the 1058 MHz from a hex first digit are outside.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"FREQUENCY 145.850.00 MHz", "FREQUENCY 145.850.00 MHz"},
        {"FREQUENCY 155.000.00 MHz", "FREQUENCY 155.000.00 MHz" + kOutside},
        {"SAT RX FREQUENCY 999.999.99 MHz", "SAT RX FREQUENCY 999.999.99 MHz" + kOutside},
        {"SAT TX FREQUENCY 435.250.00 MHz", "SAT TX FREQUENCY 435.250.00 MHz"},
        {"SAT RX FREQUENCY 1269.500.00 MHz", "SAT RX FREQUENCY 1269.500.00 MHz"},
        {"SAT TX FREQUENCY 1058.000.00 MHz", "SAT TX FREQUENCY 1058.000.00 MHz" + kOutside},
        {"CAT ON", "CAT ON"},
        {"UNKNOWN 01 02 03 04 05", "UNKNOWN 01 02 03 04 05"},
    };
    for (const auto& [line, flagged] : cases) EXPECT_EQ(flagOutOfBand(line), flagged);
}

constexpr FrameBytes kCatOn = {0x00, 0x00, 0x00, 0x00, 0x00};
constexpr FrameBytes kCatOff = {0x80, 0x80, 0x80, 0x80, 0x80};
constexpr FrameBytes kTune = {0x14, 0x58, 0x50, 0x00, 0x01};
// Decodes as FREQUENCY 155.000.00 MHz, outside the bands, so its line carries the flag.
constexpr FrameBytes kTuneOutside = {0x15, 0x50, 0x00, 0x00, 0x01};
constexpr FrameBytes kModeFmNarrow = {0x88, 0x01, 0x01, 0x01, 0x07};

TEST(TraceDecode, TraceGivesFramesStampedByTheWriteThatEndedThemAndThePortEvents) {
    // Write bytes gather into frames across lines, and a frame takes the time of the write that
    // completes it: 88 at .300, 01 01 01 at .330 and 07 at .390 give one MODE FM-N line at .390.
    // Note, open and close lines become NOTE, PORT OPEN and PORT CLOSED. Bytes left at the end
    // form INCOMPLETE at the time of their last write.
    const std::string trace =
        "2026-05-01 14:30:00.100 note no lock file for /dev/ttyUSB0: /run/lock: Permission "
        "denied\n"
        "2026-05-01 14:30:00.101 open /dev/serial/by-id/usb-FTDI-if00\n"
        "2026-05-01 14:30:00.102 write 00 00 00 00 00\n"
        "2026-05-01 14:30:00.200 write 14 58 50 00 01\n"
        // With a byte gap every byte is a write of its own.
        "2026-05-01 14:30:00.300 write 88\n"
        "2026-05-01 14:30:00.330 write 01 01 01\n"
        "2026-05-01 14:30:00.390 write 07\n"
        "2026-05-01 14:30:00.400 write 15 50 00 00 01\n"
        "2026-05-01 14:30:00.500 close\n"
        "2026-05-01 14:30:00.501 open /dev/serial/by-id/usb-FTDI-if00\n"
        "2026-05-01 14:30:00.502 write 80 80 80 80 80\n"
        // A frame cut short: the program ended before its last bytes.
        "2026-05-01 14:30:00.600 write 00 00\n";
    const std::vector<std::string> expected = {
        "2026-05-01 14:30:00.100  NOTE no lock file for /dev/ttyUSB0: /run/lock: Permission "
        "denied",
        "2026-05-01 14:30:00.101  PORT OPEN /dev/serial/by-id/usb-FTDI-if00",
        "2026-05-01 14:30:00.102  " + frameName(kCatOn),
        "2026-05-01 14:30:00.200  " + frameName(kTune),
        "2026-05-01 14:30:00.390  " + frameName(kModeFmNarrow),
        "2026-05-01 14:30:00.400  " + frameName(kTuneOutside) + kOutside,
        "2026-05-01 14:30:00.500  PORT CLOSED",
        "2026-05-01 14:30:00.501  PORT OPEN /dev/serial/by-id/usb-FTDI-if00",
        "2026-05-01 14:30:00.502  " + frameName(kCatOff),
        "2026-05-01 14:30:00.600  INCOMPLETE 00 00",
    };
    EXPECT_TRUE(isPortTrace(trace));
    EXPECT_EQ(decodeCapture(trace), expected);
}

TEST(TraceDecode, DamagedTraceLinesAreShownNotSkipped) {
    // The CR of CRLF endings is dropped. A write with a non-hex byte and a line without a time are
    // shown whole after "NOT A TRACE LINE: ", and decoding goes on with the next line.
    const std::string trace =
        "2026-05-01 14:30:00.100 open /dev/ttyUSB0\r\n"
        "2026-05-01 14:30:00.102 write 00 00 0G 00 00\r\n"
        "garbage\r\n"
        "2026-05-01 14:30:00.200 write 80 80 80 80 80\r\n";
    const std::vector<std::string> expected = {
        "2026-05-01 14:30:00.100  PORT OPEN /dev/ttyUSB0",
        "NOT A TRACE LINE: 2026-05-01 14:30:00.102 write 00 00 0G 00 00",
        "NOT A TRACE LINE: garbage",
        "2026-05-01 14:30:00.200  " + frameName(kCatOff),
    };
    EXPECT_EQ(decodeCapture(trace), expected);
}

TEST(TraceDecode, AnythingElseIsTheRawBytesOfTheLine) {
    std::string raw;
    // Input that is not a trace is taken as bytes and decoded without times; the out-of-band flag
    // is still added, and the stray last byte is left INCOMPLETE.
    for (const FrameBytes& frame : {kCatOn, kTuneOutside, kCatOff}) {
        raw.append(frame.begin(), frame.end());
    }
    raw += '\x01';
    EXPECT_FALSE(isPortTrace(raw));
    const std::vector<std::string> expected = {
        frameName(kCatOn), frameName(kTuneOutside) + kOutside, frameName(kCatOff), "INCOMPLETE 01"};
    EXPECT_EQ(decodeCapture(raw), expected);
    EXPECT_TRUE(decodeCapture("").empty());
}

}  // namespace
}  // namespace orbctl
