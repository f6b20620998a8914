/*
 * Checks parsePassesArguments, which reads the passes command's arguments into either a
 * PassesRequest of hours, a tab flag and names, or the text of the refusal. Each test walks a
 * table of argument lists under SCOPED_TRACE, so a failing case shows its arguments. It then reads
 * the result through std::holds_alternative and std::get.
 */
#include "shell/passes_request.h"

#include <gtest/gtest.h>

namespace orbctl {
namespace {

// The first argument that is not an option is HOURS whenever it reads as a number, and then
// only a whole number of hours in range is taken; it never falls through to a name.
TEST(PassesArguments, ANumberInHoursPlaceIsHoursOrAnError) {
    struct Case {
        std::vector<std::string> arguments;
        int hours;            // 0: refused
        std::string problem;  // the refusal, when refused
    };
    // Each refusal of HOURS is this text followed by the argument in quotes. For 25544 and the
    // twenty-digit number, a hint to put the number after HOURS follows as well, while 241 gets
    // none.
    const std::string range = "HOURS must be a whole number from 1 to 240, not ";
    // An empty list gives the 24 hours taken when none are given. Leading zeros are read away, so
    // "00001" is 1, but "000" is 0 and refused. Signs, fractions, exponents, inf and NaN are all
    // refused.
    const Case cases[] = {
        {{}, 24, ""},
        {{"1"}, 1, ""},
        {{"240"}, 240, ""},
        {{"00001"}, 1, ""},
        {{"--tsv", "0012"}, 12, ""},
        {{"0"}, 0, range + "\"0\""},
        {{"000"}, 0, range + "\"000\""},
        {{"241"}, 0, range + "\"241\""},
        {{"0.5"}, 0, range + "\"0.5\""},
        {{".5"}, 0, range + "\".5\""},
        {{"1e9"}, 0, range + "\"1e9\""},
        {{"1e-300"}, 0, range + "\"1e-300\""},
        {{"inf"}, 0, range + "\"inf\""},
        {{"-INF"}, 0, range + "\"-INF\""},
        {{"NaN"}, 0, range + "\"NaN\""},
        {{"+5"}, 0, range + "\"+5\""},
        {{"-3"}, 0, range + "\"-3\""},
        {{"99999999999999999999"},
         0,
         range + "\"99999999999999999999\" (a catalogue number goes after HOURS: --passes 24 "
                 "99999999999999999999)"},
        {{"25544"},
         0,
         range + "\"25544\" (a catalogue number goes after HOURS: --passes 24 25544)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto parsed = parsePassesArguments(c.arguments);
        // No list here holds a name, so each accepted case must come back with its hours and an
        // empty name list.
        if (c.hours == 0) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
            EXPECT_EQ(std::get<std::string>(parsed), c.problem);
        } else {
            ASSERT_TRUE(std::holds_alternative<PassesRequest>(parsed));
            EXPECT_EQ(std::get<PassesRequest>(parsed).hours, c.hours);
            EXPECT_TRUE(std::get<PassesRequest>(parsed).names.empty());
        }
    }
}

// The braced requests give hours, then the tab flag, then the names. --tsv sets the flag before or
// after the rest, "12" after a name is a name, and "inferno" and "nanosat" are names though they
// begin like inf and NaN.
TEST(PassesArguments, AfterHoursOrANameEveryArgumentIsANameOrTheTabOption) {
    struct Case {
        std::vector<std::string> arguments;
        PassesRequest request;
    };
    const Case cases[] = {
        {{"24", "25544"}, {24, false, {"25544"}}},
        {{"ISS", "12", "--tsv"}, {24, true, {"ISS", "12"}}},
        {{"inferno", "nanosat"}, {24, false, {"inferno", "nanosat"}}},
        {{"--tsv", "6", "AO-91", "SO-50"}, {6, true, {"AO-91", "SO-50"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto parsed = parsePassesArguments(c.arguments);
        ASSERT_TRUE(std::holds_alternative<PassesRequest>(parsed));
        EXPECT_EQ(std::get<PassesRequest>(parsed), c.request);
    }
}

TEST(PassesArguments, AnEmptyNameIsRefused) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{""}, {"12", " "}, {"ISS", ""}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto parsed = parsePassesArguments(arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), "a NAME is empty");
    }
}

// "-3" after a name counts as an option, where in HOURS place the first test refuses it as an
// hours value.
TEST(PassesArguments, AnUnknownOptionIsRefusedWherever) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--csv"}, {"12", "--csv"}, {"ISS", "-x"}, {"ISS", "-3"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto parsed = parsePassesArguments(arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), "unknown option \"" + arguments.back() + "\"");
    }
}

}  // namespace
}  // namespace orbctl
