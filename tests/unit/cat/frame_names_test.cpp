/*
 * Checks frameName and isKnownFrame against a table of five-byte frames. It also checks
 * FrameSplitter, which cuts a byte stream into named lines as it is fed byte by byte and hands out
 * what it still holds on flush.
 */
#include "cat/frame_names.h"

#include <gtest/gtest.h>

namespace orbctl {
namespace {

TEST(FrameNames, EveryFrameOfTheVocabularyHasItsWords) {
    struct Case {
        FrameBytes frame;
        const char* name;
    };
    // Narrow modes set 0x80 in the first byte (0x02 CW-W, 0x82 CW-N), and duplex frames are named
    // the same with 01 or 00 fillers. Frequency bytes print as digits, 14 58 50 00 as 145.850.00.
    // Only the first nibble may exceed 9: C6 95 reads 12,6,9,5 as 1269.500.00 and A5 80 as
    // 1058.000.00, while 1A in the second place makes the frame unknown.
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00, 0x00}, "CAT ON"},
        {{0x80, 0x80, 0x80, 0x80, 0x80}, "CAT OFF"},
        {{0x00, 0x01, 0x01, 0x01, 0x07}, "MODE LSB"},
        {{0x01, 0x01, 0x01, 0x01, 0x07}, "MODE USB"},
        {{0x02, 0x01, 0x01, 0x01, 0x07}, "MODE CW-W"},
        {{0x82, 0x01, 0x01, 0x01, 0x07}, "MODE CW-N"},
        {{0x08, 0x01, 0x01, 0x01, 0x07}, "MODE FM-W"},
        {{0x88, 0x01, 0x01, 0x01, 0x07}, "MODE FM-N"},
        {{0x01, 0x01, 0x01, 0x01, 0x0E}, "DUPLEX ON"},
        {{0x01, 0x01, 0x01, 0x01, 0x8E}, "DUPLEX OFF"},
        {{0x00, 0x00, 0x00, 0x00, 0x0E}, "DUPLEX ON"},
        {{0x00, 0x00, 0x00, 0x00, 0x8E}, "DUPLEX OFF"},
        {{0x14, 0x58, 0x50, 0x00, 0x01}, "FREQUENCY 145.850.00 MHz"},
        {{0x08, 0x00, 0x00, 0x00, 0x27}, "SAT TX MODE FM"},
        {{0x88, 0x00, 0x00, 0x00, 0x27}, "SAT TX MODE FMN"},
        {{0x01, 0x00, 0x00, 0x00, 0x17}, "SAT RX MODE USB"},
        {{0x82, 0x00, 0x00, 0x00, 0x17}, "SAT RX MODE CWN"},
        {{0x14, 0x55, 0x00, 0x00, 0x2E}, "SAT TX FREQUENCY 145.500.00 MHz"},
        {{0x43, 0x58, 0x00, 0x05, 0x1E}, "SAT RX FREQUENCY 435.800.05 MHz"},
        {{0x00, 0x00, 0x00, 0x00, 0x08}, "PTT ON"},
        {{0x00, 0x00, 0x00, 0x00, 0x88}, "PTT OFF"},
        {{0x05, 0x00, 0x00, 0x00, 0x07}, "UNKNOWN 05 00 00 00 07"},
        {{0xC6, 0x95, 0x00, 0x00, 0x1E}, "SAT RX FREQUENCY 1269.500.00 MHz"},
        {{0x1A, 0x58, 0x50, 0x00, 0x01}, "UNKNOWN 1A 58 50 00 01"},
        {{0xA5, 0x80, 0x00, 0x00, 0x2E}, "SAT TX FREQUENCY 1058.000.00 MHz"},
        {{0x00, 0x00, 0x00, 0x00, 0x80}, "UNKNOWN 00 00 00 00 80"},
        {{0x01, 0x02, 0x03, 0x04, 0x05}, "UNKNOWN 01 02 03 04 05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frameName(c.frame), c.name);
        // A frame is known exactly when its name does not start with UNKNOWN; rfind at position 0
        // tests that prefix.
        EXPECT_EQ(isKnownFrame(c.frame), std::string(c.name).rfind("UNKNOWN", 0) != 0);
    }
}

// Feeds one byte at a time, since a single byte may complete no line, one or several.
std::vector<std::string> split(FrameSplitter& splitter, std::vector<std::uint8_t> bytes) {
    std::vector<std::string> lines;
    for (std::uint8_t byte : bytes) {
        for (auto& line : splitter.feed(byte)) lines.push_back(line);
    }
    return lines;
}

TEST(FrameSplitter, CutsTheStreamIntoFramesAndRealignsOnCatSwitches) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Lines lines;
        Lines flushed;
    };
    // An unknown frame is named only when more bytes arrive (second case) or on flush (last case).
    // A CAT OFF after four stray bytes realigns the stream and reports them as UNALIGNED. Flush
    // ends with any unfinished tail as INCOMPLETE.
    const Case cases[] = {
        {"whole frames",
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x07},
         {"CAT ON", "MODE USB"},
         {}},
        {"a known frame after an unknown one",
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x01, 0x01, 0x01, 0x01, 0x0E},
         {"UNKNOWN 01 02 03 04 05", "DUPLEX ON"},
         {}},
        {"a lost byte, then CAT OFF",
         {0x14, 0x58, 0x00, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80},
         {"UNALIGNED 14 58 00 01", "CAT OFF"},
         {}},
        {"a partial frame at the end",
         {0x01, 0x01, 0x01, 0x01, 0x07, 0x80, 0x80},
         {"MODE USB"},
         {"INCOMPLETE 80 80"}},
        {"an unknown frame held until flushed",
         {9, 9, 9, 9, 9, 1},
         {},
         {"UNKNOWN 09 09 09 09 09", "INCOMPLETE 01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSplitter splitter;
        EXPECT_EQ(split(splitter, c.bytes), c.lines);
        EXPECT_EQ(splitter.flush(), c.flushed);
        // After flush, every case leaves nothing held.
        EXPECT_FALSE(splitter.holding());
    }
}

}  // namespace
}  // namespace orbctl
