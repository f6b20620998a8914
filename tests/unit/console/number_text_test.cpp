/*
 * Fixes how singles are shown and read. numberText gives the display form: a blank or minus sign,
 * then at most seven significant digits with no zero before the point, turning to E notation where
 * the fixed form would need more digits. writtenNumber is that form without the blank.
 * parseNumberPrefix reports the value, the bytes it consumed and whether digits were seen, and
 * parseNumber gives the same value; overflow and out-of-range type suffixes throw RunError.
 */
#include "console/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "console/run_error.h"

namespace orbctl {
namespace {

struct ShownCase {
    float value;
    const char* display;
};

TEST(NumberTextTest, DisplayForms) {
    // Eight digits are the switch to E notation: 9999999 stays fixed but 10000000 becomes 1E+07,
    // and .0000001 stays while .00000015 turns to 1.5E-07. Seven digits are kept, rounding half
    // up, so 1234567.5 shows as 1234568.
    const ShownCase cases[] = {
        {145500.0f, " 145500"},
        {434100.0f, " 434100"},
        {145.5f, " 145.5"},
        {434.1f, " 434.1"},
        {1.0f, " 1"},
        {24.0f, " 24"},
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {-1.0f, "-1"},
        {1000000.0f, " 1000000"},
        {9999999.0f, " 9999999"},
        {10000000.0f, " 1E+07"},
        {123456789.0f, " 1.234568E+08"},
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {0.0001f, " .0001"},
        {0.0000001f, " .0000001"},
        {0.00000015f, " 1.5E-07"},
        {0.01234567f, " 1.234567E-02"},
        {0.1234567f, " .1234567"},
        {2.0f / 3.0f, " .6666667"},
        {1234567.5f, " 1234568"},
        // An exact tie in the 8th digit still rounds up (round-half-even would give ...562).
        {1234562.5f, " 1234563"},
        // Exactly 6.53667449951171875: the 8th digit is 4, so later digits must not round it up.
        {6.536674499511719f, " 6.536674"},
        // Seven 9s and a carry become a single 1 one place higher.
        {99999997952.0f, " 1E+11"},
        {9.999999747378752e-06f, " .00001"},
        {0.3f, " .3"},
        {1e20f, " 1E+20"},
        {-1.5e-20f, "-1.5E-20"},
        {FLT_MAX, " 3.402823E+38"},
        {1e-45f, " 1.401298E-45"},
        {12345670.0f, " 1.234567E+07"},
        {1500.0f, " 1500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(numberText(c.value), c.display);
    }
}

TEST(NumberTextTest, WrittenFormDropsOnlyTheBlank) {
    EXPECT_EQ(writtenNumber(145.5f), "145.5");
    EXPECT_EQ(writtenNumber(-1.0f), "-1");
    EXPECT_EQ(writtenNumber(1e7f), "1E+07");
    EXPECT_EQ(writtenNumber(0.5f), ".5");
}

struct ParseCase {
    const char* text;
    float value;
    std::size_t length;
    bool hasDigits;
};

TEST(ParseNumberTest, ValuesAndStoppingPoint) {
    // Worked: a four-digit hex value reads as signed 16-bit, so &HFFFF is -1 and &H8000 is -32768,
    // while &H10000 keeps 65536. &17 reads as octal like &O17. Blanks inside a number are skipped
    // ("1 2" is 12, length 3), but trailing ones are not consumed ("12 " has length 2). A type
    // suffix such as # or % is consumed, and so is a bare E.
    const ParseCase cases[] = {
        {"09", 9, 2, true},
        {" 12", 12, 3, true},
        {"12:30", 12, 2, true},
        {"145.5", 145.5f, 5, true},
        {"1E3", 1000, 3, true},
        {"1d3", 1000, 3, true},
        {"2.5e-1", 0.25f, 6, true},
        {"", 0, 0, false},
        {"   ", 0, 3, false},
        {"ON", 0, 0, false},
        {"-", 0, 1, false},
        {"&H45", 69, 4, true},
        {"&h09", 9, 4, true},
        {"&H0", 0, 3, true},
        {"&H", 0, 2, false},
        {"&HFFFF", -1, 6, true},
        {"&H8000", -32768, 6, true},
        {"&H7FFF", 32767, 6, true},
        {"&H10000", 65536, 7, true},
        {"&O17", 15, 4, true},
        {"&17", 15, 3, true},
        {"&H1G", 1, 3, true},
        {"-1", -1, 2, true},
        {"+7", 7, 2, true},
        {"1 2", 12, 3, true},
        {"\t\n 1\t2\r3 ,", 123, 8, true},
        {"- 1 . 5", -1.5f, 7, true},
        {"12 ", 12, 2, true},
        {"12abc", 12, 2, true},
        {"12#", 12, 3, true},
        {"12!x", 12, 3, true},
        {"12%", 12, 3, true},
        {"70000&", 70000, 6, true},
        {"1E", 1, 2, true},
        {"E5", 0, 0, false},
        {".", 0, 1, false},
        {"434.1", 434.1f, 5, true},
        // Only 18 significant digits count; later ones give magnitude.
        {"1234567890123456789999", static_cast<float>(1.23456789012345678e21), 22, true},
        {"0.000000000000000000000000000000000000000000000000001", 0, 53, true},
        {"1E-50", 0, 5, true},
        {"3.4E38", 3.4e38f, 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text: \"") + c.text + "\"");
        NumberPrefix prefix = parseNumberPrefix(c.text);
        // These are exact float compares: the value must be the very single expected, and
        // parseNumber must agree with the prefix reading.
        EXPECT_EQ(prefix.value, c.value);
        EXPECT_EQ(prefix.length, c.length);
        EXPECT_EQ(prefix.hasDigits, c.hasDigits);
        EXPECT_EQ(parseNumber(c.text), c.value);
    }
}

TEST(ParseNumberTest, ValueIsRoundedToSingleThroughDouble) {
    // Every stored value is a single; 0.1 becomes the nearest single.
    EXPECT_EQ(parseNumber("0.1"), 0.1f);
    // 16777217 is 2^24 + 1, which a single cannot hold, so it lands on 16777216.
    EXPECT_EQ(parseNumber("16777217"), 16777216.0f);
}

struct FailCase {
    const char* text;
    ErrorCode code;
};

TEST(ParseNumberTest, OverflowAndTypeMismatch) {
    const FailCase cases[] = {
        {"1E39", ErrorCode::Overflow},
        {"-1E39", ErrorCode::Overflow},
        {"1D400", ErrorCode::Overflow},
        {"1E99999999999999999999", ErrorCode::Overflow},
        {"&HFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", ErrorCode::Overflow},
        {"32768%", ErrorCode::TypeMismatch},
        {"-32769%", ErrorCode::TypeMismatch},
        {"2147483648&", ErrorCode::TypeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseNumber(c.text);
            ADD_FAILURE() << "no error";
        } catch (const RunError& error) {
            // ErrorCode values are the run-time error numbers RunError carries.
            EXPECT_EQ(error.number(), static_cast<int>(c.code));
        }
    }
    // -32768% is the lowest value the % suffix accepts. 2147483647& fits its range, yet as a
    // single it rounds to 2147483648.
    EXPECT_EQ(parseNumber("-32768%"), -32768.0f);
    EXPECT_EQ(parseNumber("2147483647&"), 2147483648.0f);
    EXPECT_EQ(parseNumber("3.4028235E38"), FLT_MAX);
}

TEST(ParseNumberTest, WrittenFormReadsBack) {
    // Values of at most 7 significant digits survive; others come back to 7 digits.
    const float exact[] = {145.5f,  434.1f, 0.1234567f, 9999999.0f, 1e7f,      -0.25f,
                           1.5e-7f, 1e-7f,  123.4567f,  1e38f,      -3.141593f};
    for (float v : exact) {
        SCOPED_TRACE(writtenNumber(v));
        EXPECT_EQ(parseNumber(writtenNumber(v)), v);
    }
    // 2/3 is written as .6666667 and reads back as that nearest single. 123456789 keeps seven
    // digits, 1.234568E+08, so it returns as 123456800.
    EXPECT_EQ(parseNumber(writtenNumber(2.0f / 3.0f)), 0.6666667f);
    EXPECT_EQ(parseNumber(writtenNumber(123456789.0f)), 123456800.0f);
}

}  // namespace
}  // namespace orbctl
