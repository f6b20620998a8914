/*
 * Checks the TLE reader from text through to fields. readTleText splits text into named or bare
 * two-line sets and turns each damaged set into one warning, prefixed by the file name and a line
 * number. parseTleLines turns one line pair into a TleSet or a problem text. tleNameMatches,
 * findTleSet and tleIsStale look sets up by name and by age. Test lines start from one sound pair,
 * are altered by column, and get a fresh checksum through withChecksum, so only the intended
 * damage remains.
 */
#include "orbit/tle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbctl::orbit {
namespace {

// A sound set (checksums 2 and 8).
const std::string kIss1 = "1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992";
const std::string kIss2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238";

// A line with its checksum column replaced by the right digit.
std::string withChecksum(std::string line) {
    // Index 68 is column 69, the checksum column, so the line must hold at least 69 characters.
    // The digit written there is whatever tleChecksum gives for the line, so an edit to any other
    // column still leaves a sound line.
    line[68] = static_cast<char>('0' + tleChecksum(line));
    return line;
}

TEST(TleReaderTest, EveryFieldOfASoundSet) {
    // The "f" argument is only the name put in front of warnings, as the cases below show.
    const TleReadResult read = readTleText("ISS (ZARYA)\n" + kIss1 + "\n" + kIss2 + "\n", "f");
    ASSERT_TRUE(read.warnings.empty()) << read.warnings.front();
    ASSERT_EQ(read.sets.size(), 1u);
    const TleSet& set = read.sets.front();
    EXPECT_EQ(set.name, "ISS (ZARYA)");
    EXPECT_EQ(set.catalogNumber, 25544);
    EXPECT_EQ(set.classification, 'U');
    EXPECT_EQ(set.internationalDesignator, "98067A");
    EXPECT_EQ(set.epochYear, 2026);
    EXPECT_DOUBLE_EQ(set.epochDayOfYear, 345.5);
    EXPECT_DOUBLE_EQ(set.meanMotionDotRevPerDay2, 0.00016717);
    // " 00000-0" holds a zero mantissa, so the second derivative is 0 whatever the exponent.
    EXPECT_DOUBLE_EQ(set.meanMotionDdotRevPerDay3, 0.0);
    // " 30270-3" reads as 0.30270 times ten to the -3: an implied decimal point before five
    // digits, then the exponent's sign and digit.
    EXPECT_DOUBLE_EQ(set.bstarPerEarthRadii, 0.30270e-3);
    EXPECT_EQ(set.ephemerisType, 0);
    // The element set number is the " 999" before the last column; the final "2" of the line is
    // the checksum and not part of it.
    EXPECT_EQ(set.elementSetNumber, 999);
    EXPECT_DOUBLE_EQ(set.inclinationDeg, 51.6416);
    EXPECT_DOUBLE_EQ(set.raanDeg, 247.4627);
    EXPECT_DOUBLE_EQ(set.eccentricity, 0.0006703);
    EXPECT_DOUBLE_EQ(set.argPerigeeDeg, 130.5360);
    EXPECT_DOUBLE_EQ(set.meanAnomalyDeg, 325.0288);
    // Mean motion and revolution number lie side by side: "15.49815377491238" splits into
    // 15.49815377 and 49123, and the last 8 is the checksum.
    EXPECT_DOUBLE_EQ(set.meanMotionRevPerDay, 15.49815377);
    EXPECT_EQ(set.revolutionNumber, 49123);
    // 2026-12-11 12:00 UTC.
    EXPECT_DOUBLE_EQ(set.epochUnixTimeS(), 1796990400.0);
}

TEST(TleReaderTest, FieldFormsAndDamage) {
    struct Case {
        const char* what;
        std::string text;
        // Expected: the number of sets, and a part of the warning (empty: none).
        std::size_t sets;
        std::string warning;
    };
    // Columns count from 1 as in the TLE format, so column 3 is index 2. The checksum is
    // recomputed, so each case tests the altered field rather than the checksum check.
    auto replace = [](std::string line, std::size_t column, const std::string& text) {
        line.replace(column - 1, text.size(), text);
        return withChecksum(line);
    };
    const std::vector<Case> cases = {
        {"three-line set", "ISS\n" + kIss1 + "\n" + kIss2 + "\n", 1, ""},
        {"bare two-line set", kIss1 + "\n" + kIss2 + "\n", 1, ""},
        {"CR LF line ends and blank lines", "ISS\r\n\r\n" + kIss1 + "\r\n" + kIss2 + "\r\n", 1, ""},
        {"no line end at the end", "ISS\n" + kIss1 + "\n" + kIss2, 1, ""},
        {"name marked as line 0", "0 ISS\n" + kIss1 + "\n" + kIss2 + "\n", 1, ""},
        {"bad checksum on line 1", "ISS\n" + kIss1.substr(0, 68) + "3\n" + kIss2 + "\n", 0,
         "f:2: bad checksum on line 1, set skipped"},
        {"bad checksum on line 2", "ISS\n" + kIss1 + "\n" + kIss2.substr(0, 68) + "0\n", 0,
         "f:2: bad checksum on line 2"},
        {"short line", "ISS\n" + kIss1.substr(0, 60) + "\n" + kIss2 + "\n", 0,
         "f:2: line 1 is short"},
        {"line 1 twice", "ISS\n" + kIss1 + "\n" + kIss1 + "\n" + kIss2 + "\n", 1,
         "f:2: line 1 without line 2"},
        {"line 2 alone", kIss2 + "\n", 0, "f:1: line 2 without line 1"},
        {"name without lines", "ISS\nAO-91\n" + kIss1 + "\n" + kIss2 + "\n", 1,
         "f:1: name without element lines"},
        {"catalogue numbers differ", kIss1 + "\n" + replace(kIss2, 3, "25545") + "\n", 0,
         "catalogue numbers of lines 1 and 2 differ"},
        {"letters in a number", kIss1 + "\n" + replace(kIss2, 9, " 51.6x16") + "\n", 0,
         "an element of line 2 is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TleReadResult read = readTleText(c.text, "f");
        EXPECT_EQ(read.sets.size(), c.sets);
        if (c.warning.empty()) {
            // The streamed text is only evaluated when the expectation fails, that is when
            // warnings exist.
            EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
        } else {
            ASSERT_EQ(read.warnings.size(), 1u);
            // The expected text need only appear somewhere in the warning, so cases may leave out
            // the location prefix.
            EXPECT_NE(read.warnings.front().find(c.warning), std::string::npos)
                << read.warnings.front();
        }
    }
}

TEST(TleReaderTest, ADamagedSetDoesNotStopTheOnesAfterIt) {
    const std::string text =
        "BAD\n" + kIss1.substr(0, 68) + "0\n" + kIss2 + "\nISS\n" + kIss1 + "\n" + kIss2 + "\n";
    const TleReadResult read = readTleText(text, "amateur.txt");
    ASSERT_EQ(read.sets.size(), 1u);
    EXPECT_EQ(read.sets.front().name, "ISS");
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings.front().rfind("amateur.txt:2: ", 0), 0u);
}

TEST(TleReaderTest, ExponentFormsAndTwoDigitYears) {
    struct Case {
        const char* nDot;   // columns 34-43
        const char* nDdot;  // columns 45-52
        const char* bstar;  // columns 54-61
        const char* year;   // columns 19-20
        double nDotValue, nDdotValue, bstarValue;
        int yearValue;
    };
    // The year cases show the two-digit split: 57 and 99 fall in the 1900s, while 00, 26 and 56
    // fall in the 2000s. "-11606-4" carries a mantissa sign before the implied point, giving
    // -0.11606e-4.
    const Case cases[] = {
        {" .00016717", " 00000-0", " 30270-3", "26", 0.00016717, 0.0, 0.30270e-3, 2026},
        {"-.00000084", " 12345-5", "-11606-4", "57", -0.00000084, 0.12345e-5, -0.11606e-4, 1957},
        {" .99999999", " 81888-5", " 49949-3", "99", 0.99999999, 0.81888e-5, 0.49949e-3, 1999},
        {"+.00001000", "-30915-6", " 14311-1", "00", 0.00001, -0.30915e-6, 0.14311e-1, 2000},
        {" .00000000", " 00000+0", " 00000+0", "56", 0.0, 0.0, 0.0, 2056},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nDot) + c.nDdot + c.bstar + c.year);
        std::string line1 = kIss1;
        // Each replacement has the width of the field it covers, so no other column moves. The
        // checksum no longer fits and is recomputed below.
        line1.replace(33, 10, c.nDot);
        line1.replace(44, 8, c.nDdot);
        line1.replace(53, 8, c.bstar);
        line1.replace(18, 2, c.year);
        const TleParse parse = parseTleLines(withChecksum(line1), kIss2);
        ASSERT_TRUE(parse.set.has_value()) << parse.problem;
        EXPECT_DOUBLE_EQ(parse.set->meanMotionDotRevPerDay2, c.nDotValue);
        EXPECT_NEAR(parse.set->meanMotionDdotRevPerDay3, c.nDdotValue, 1e-18);
        EXPECT_NEAR(parse.set->bstarPerEarthRadii, c.bstarValue, 1e-15);
        EXPECT_EQ(parse.set->epochYear, c.yearValue);
    }
}

TEST(TleNameTest, NamesMatchIgnoringCaseBlanksAndParentheses) {
    TleSet set;
    set.name = "FOX-1B (AO-91)";
    set.catalogNumber = 43017;
    // Matching ignores letter case and surrounding blanks. The part before the parentheses, the
    // part inside them and the catalogue number as text each match on their own.
    for (const char* name :
         {"FOX-1B (AO-91)", "fox-1b (ao-91)", "  AO-91 ", "ao-91", "FOX-1B", "43017"}) {
        EXPECT_TRUE(tleNameMatches(set, name)) << name;
    }
    // Only whole parts match: prefixes such as "AO-9" or "4301", a stray parenthesis and the empty
    // name all fail.
    for (const char* name : {"AO-9", "FOX", "AO-91)", "", "4301"}) {
        EXPECT_FALSE(tleNameMatches(set, name)) << name;
    }
}

TEST(TleNameTest, TheLatestEpochWinsAndStaleSetsAreFlagged) {
    TleSet older, newer;
    older.name = newer.name = "AO-91";
    older.epochYear = newer.epochYear = 2026;
    older.epochDayOfYear = 300.0;
    newer.epochDayOfYear = 340.0;
    // The older set stands both before and after the newer one, so position in the vector does not
    // decide. The returned pointer points into sets itself, hence the address comparison.
    const std::vector<TleSet> sets{older, newer, older};
    ASSERT_EQ(findTleSet(sets, "ao-91"), &sets[1]);
    EXPECT_EQ(findTleSet(sets, "AO-92"), nullptr);

    const double epoch = newer.epochUnixTimeS();
    EXPECT_FALSE(tleIsStale(newer, epoch + 14 * 86400.0));
    // Exactly 14 days after the epoch is still fresh, and one minute later is stale. An epoch 15
    // days ahead of the given time counts as stale too.
    EXPECT_TRUE(tleIsStale(newer, epoch + 14 * 86400.0 + 60.0));
    EXPECT_TRUE(tleIsStale(newer, epoch - 15 * 86400.0));
}

}  // namespace
}  // namespace orbctl::orbit
