/*
 * Checks the CP437 byte table in both directions. Each upper-half byte gets a distinct code point
 * that maps back, chosen bytes give set glyphs, and listed code points get no byte.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace orbctl {
namespace {

TEST(Cp437, UpperHalfMapsToDistinctCodePointsThatMapBack) {
    std::set<char32_t> seen;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        char32_t codePoint = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        EXPECT_GE(codePoint, 0xA0u);  // never ASCII nor a C1 control
        // insert fails on a repeat, so the 128 bytes give 128 distinct code points.
        EXPECT_TRUE(seen.insert(codePoint).second);
        EXPECT_EQ(unicodeToCp437(codePoint), std::optional<std::uint8_t>(byte));
    }
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        std::uint8_t byte;
        char32_t codePoint;
    };
    const Case cases[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x1F, U'\u25BC'}, {'A', U'A'},
        {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'},
        {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xF8, U'\u00B0'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(cp437ToUnicode(c.byte), c.codePoint);
    }
}

TEST(Cp437, CodePointsWithoutAGlyphOrNotPrintableHaveNoByte) {
    for (char32_t codePoint : {U'\u0000', U'\u0007', U'\u007F', U'\u0085', U'\u00F8', U'\u20AC',
                               U'\u263A', U'\U0001F600'}) {
        SCOPED_TRACE(static_cast<std::uint32_t>(codePoint));
        // U+263A is the glyph that byte 0x01 shows, yet it has no byte going back, so that low
        // glyph does not round-trip.
        EXPECT_EQ(unicodeToCp437(codePoint), std::nullopt);
    }
    // Printable ASCII maps to itself.
    EXPECT_EQ(unicodeToCp437(U'~'), std::optional<std::uint8_t>('~'));
}

}  // namespace
}  // namespace orbctl
