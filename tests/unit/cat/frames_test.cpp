/*
 * Checks the frame builders against expected hex, the frequency and repeater offset encodings with
 * their limits, and the mode table's lookups; the hex helpers print an absent frame as "none".
 */
#include "cat/frames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_serial.h"

namespace orbctl::cat {
namespace {

std::string hex(const FrameBytes& frame) {
    return testing::hexBytes(std::vector<std::uint8_t>(frame.begin(), frame.end()));
}

std::string hex(const std::optional<FrameBytes>& frame) {
    return frame ? hex(*frame) : "none";
}

TEST(TypedFrames, EveryKindFromTheTable) {
    // Panel fillers are 01 and Setup fillers 00, and the mode frame's last byte follows the VFO:
    // 07 Main, 17 SatRx, 27 SatTx. Duplex off, PTT off, tone off and simplex carry 0x80 in their
    // last byte.
    const std::pair<FrameBytes, const char*> cases[] = {
        {catOnFrame(), "00 00 00 00 00"},
        {catOffFrame(), "80 80 80 80 80"},
        {modeFrame(Vfo::Main, Mode::Usb, Filler::Panel), "01 01 01 01 07"},
        {modeFrame(Vfo::Main, Mode::FmNarrow, Filler::Panel), "88 01 01 01 07"},
        {modeFrame(Vfo::SatTx, Mode::CwNarrow, Filler::Setup), "82 00 00 00 27"},
        {modeFrame(Vfo::SatRx, Mode::Lsb, Filler::Setup), "00 00 00 00 17"},
        {modeFrame(Vfo::SatRx, Mode::Cw, Filler::Setup), "02 00 00 00 17"},
        {modeFrame(Vfo::SatTx, Mode::Fm, Filler::Setup), "08 00 00 00 27"},
        {splitFrame(true, Filler::Panel), "01 01 01 01 0E"},
        {splitFrame(false, Filler::Panel), "01 01 01 01 8E"},
        {splitFrame(true, Filler::Setup), "00 00 00 00 0E"},
        {splitFrame(false, Filler::Setup), "00 00 00 00 8E"},
        {pttFrame(true), "00 00 00 00 08"},
        {pttFrame(false), "00 00 00 00 88"},
        {ctcssToneFrame(0x3E), "3E 00 00 00 FA"},
        {toneModeFrame(ToneMode::Encoder), "00 00 00 00 4A"},
        {toneModeFrame(ToneMode::EncoderDecoder), "00 00 00 00 0A"},
        {toneModeFrame(ToneMode::Off), "00 00 00 00 8A"},
        {repeaterShiftFrame(RepeaterShift::Minus), "00 00 00 00 09"},
        {repeaterShiftFrame(RepeaterShift::Plus), "00 00 00 00 49"},
        {repeaterShiftFrame(RepeaterShift::Simplex), "00 00 00 00 89"},
    };
    for (const auto& [frame, bytes] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(hex(frame), bytes);
    }
}

TEST(TypedFrames, FrequencyInHertzToTheTenHertzStep) {
    struct Case {
        Vfo vfo;
        std::int64_t hz;
        const char* bytes;
    };
    // Hertz are divided by ten with the remainder dropped, so 435'798'769 gives 43579876, then
    // packed two decimal digits per byte. Hundreds of MHz above 9 go into the first nibble as one
    // hex digit, up to F for 1'599'999'990. 1'600'000'000 would need 16 there and gives none, as a
    // negative value does.
    const Case cases[] = {
        {Vfo::Main, 145'850'000, "14 58 50 00 01"},
        {Vfo::SatRx, 435'798'769, "43 57 98 76 1E"},  // the units of hertz dropped
        {Vfo::SatTx, 50'200'000, "05 02 00 00 2E"},
        {Vfo::SatRx, 1'269'500'000, "C6 95 00 00 1E"},  // hundreds of MHz as one hex digit
        {Vfo::SatTx, 1'599'999'990, "F9 99 99 99 2E"},
        {Vfo::Main, 0, "00 00 00 00 01"},
        {Vfo::Main, 1'600'000'000, "none"},
        {Vfo::SatTx, -10, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(hex(frequencyFrame(c.vfo, c.hz)), c.bytes);
    }
}

TEST(TypedFrames, RepeaterOffsetInTensOfHertz) {
    // The offset uses plain decimal digits in tens of hertz: 600'000 gives 60000, packed as 00 06
    // 00 00. No hex digit extends the range, so 999'999'999 is the largest that fits.
    EXPECT_EQ(hex(repeaterOffsetFrame(600'000)), "00 06 00 00 F9");
    EXPECT_EQ(hex(repeaterOffsetFrame(7'600'000)), "00 76 00 00 F9");
    EXPECT_EQ(hex(repeaterOffsetFrame(0)), "00 00 00 00 F9");
    EXPECT_EQ(hex(repeaterOffsetFrame(999'999'999)), "99 99 99 99 F9");
    EXPECT_EQ(hex(repeaterOffsetFrame(1'000'000'000)), "none");
    EXPECT_EQ(hex(repeaterOffsetFrame(-600'000)), "none");
}

TEST(TransceiverTable, ModesByWordAndCode) {
    // Every table entry must come back from its word and from its code, and modeFacts must give
    // its code back.
    for (const ModeFacts& facts : kModes) {
        SCOPED_TRACE(std::string(facts.scheduleWord));
        EXPECT_EQ(modeOfWord(facts.scheduleWord), facts.mode);
        EXPECT_EQ(modeOfCode(facts.code), facts.mode);
        EXPECT_EQ(modeFacts(facts.mode).code, facts.code);
    }
    EXPECT_EQ(modeOfWord("usb"), std::nullopt);
    EXPECT_EQ(modeOfWord("AM"), std::nullopt);
    EXPECT_EQ(modeOfCode(0x03), std::nullopt);
}

}  // namespace
}  // namespace orbctl::cat
