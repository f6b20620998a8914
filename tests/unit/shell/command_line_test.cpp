/*
 * Tests the command-line front end. parseCommandLine turns the argument list into a CommandLine
 * holding an action, an error text when it is Invalid, and for --passes the hours, the tab flag
 * and the names. versionText, usageText and helpText render a ProgramInfo. helpText also takes an
 * environment lookup and a home directory, so its output here depends only on the fixture's map.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

namespace orbctl {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineParse, EachArgumentListGivesItsAction) {
    struct Case {
        std::vector<std::string_view> arguments;
        Action action;
        std::string error;  // Invalid only
    };
    // As the cases show, only one option is allowed per run. --update accepts --force, and
    // --satellites accepts one pattern and --tsv. Errors from inside an option are prefixed with
    // that option's name.
    const Case cases[] = {
        {{}, Action::RunScreens, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"--passes"}, Action::Passes, ""},
        {{"--bogus"}, Action::Invalid, "unknown option \"--bogus\""},
        {{"-x"}, Action::Invalid, "unknown option \"-x\""},
        {{"COM1"}, Action::Invalid, "unexpected argument \"COM1\""},
        {{"--help", "--version"},
         Action::Invalid,
         "one option at a time: \"--version\" after another option"},
        {{"--version", "extra"}, Action::Invalid, "unexpected argument \"extra\""},
        {{"--passes", "0"},
         Action::Invalid,
         "--passes: HOURS must be a whole number from 1 to 240, not \"0\""},
        {{"--passes", "-3"},
         Action::Invalid,
         "--passes: HOURS must be a whole number from 1 to 240, not \"-3\""},
        {{"--passes", "12h"},
         Action::Invalid,
         "--passes: HOURS must be a whole number from 1 to 240, not \"12h\""},
        {{"--passes", "1.5", "--tsv"},
         Action::Invalid,
         "--passes: HOURS must be a whole number from 1 to 240, not \"1.5\""},
        {{"--passes", "6", "--csv"}, Action::Invalid, "--passes: unknown option \"--csv\""},
        {{"--update"}, Action::Update, ""},
        {{"--update", "--force"}, Action::Update, ""},
        {{"--update", "now"}, Action::Invalid, "--update: unexpected argument \"now\""},
        {{"--satellites"}, Action::Satellites, ""},
        {{"--satellites", "AO-*", "--tsv"}, Action::Satellites, ""},
        {{"--satellites", "a", "b"}, Action::Invalid, "--satellites: unexpected argument \"b\""},
        {{"--satellites", "--csv"}, Action::Invalid, "--satellites: unexpected argument \"--csv\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine result = parseCommandLine(c.arguments);
        EXPECT_EQ(result.action, c.action);
        EXPECT_EQ(result.error, c.error);
    }
}

// Hours default to 24 when not given, and --tsv and names may come in any order after --passes.
// Values such as 0, -3, 12h and 1.5 are rejected as hours, while AO-91 is taken as a name.
TEST(CommandLineParse, PassesTakesHoursTabsAndNamesInAnyMix) {
    struct Case {
        std::vector<std::string_view> arguments;
        int hours;
        bool tabs;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{"--passes", "6"}, 6, false, {}},
        {{"--passes", "--tsv", "AO-91", "ISS"}, 24, true, {"AO-91", "ISS"}},
        {{"--passes", "AO-91", "--tsv", "SO-50"}, 24, true, {"AO-91", "SO-50"}},
        {{"--passes", "48", "ISS"}, 48, false, {"ISS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine result = parseCommandLine(c.arguments);
        ASSERT_EQ(result.action, Action::Passes) << result.error;
        EXPECT_EQ(result.passes.hours, c.hours);
        EXPECT_EQ(result.passes.tsv, c.tabs);
        EXPECT_EQ(result.passes.names, c.names);
    }
}

// The letter is the program's data drive; the help test below shows C naming drive C: and
// ORBCTL_DRIVE_C.
const ProgramInfo kOrbctlc{"orbctlc", "1.0", 'C'};

// getline splits on LF and gives no empty entry after a final newline.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(CommandLineTexts, VersionIsNameAndVersion) {
    EXPECT_EQ(versionText(kOrbctlc), "orbctlc 1.0\n");
    EXPECT_EQ(versionText(ProgramInfo{"orbctla", "2.3", 'A'}), "orbctla 2.3\n");
}

TEST(CommandLineTexts, UsageNamesEveryOptionAndFitsEightyColumns) {
    const std::string usage = usageText(kOrbctlc);
    for (const char* option : {"--help", "--version", "--passes [HOURS] [--tsv] [NAME...]"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    // Each usage line must be at most 79 characters so it fits an 80-column screen.
    for (const std::string& line : linesOf(usage)) EXPECT_LE(line.size(), 79u) << line;
}

class HelpTextTest : public ::testing::Test {
  protected:
    // The lookup is served from the fixture's map, and /home/op stands in for the current
    // directory that the ORBCTL_DRIVE_A line reports.
    std::string help(const ProgramInfo& program = kOrbctlc) const {
        return helpText(
            program,
            [this](const char* name) {
                auto found = environment.find(name);
                return found == environment.end() ? nullptr : found->second.c_str();
            },
            "/home/op");
    }
    std::map<std::string, std::string> environment;
};

TEST_F(HelpTextTest, EverySettingShowsItsCurrentValueOrWhatUnsetMeans) {
    environment = {{"ORBCTL_COM1", "/dev/serial/by-id/usb-FTDI-if00-port0"},
                   {"ORBCTL_DRIVE_C", "/srv/radio"},
                   {"ORBCTL_QTH", "JO62qm"},
                   {"ORBCTL_RIGCTLD", "0.0.0.0:4532"},
                   {"ORBCTL_ROTCTLD", "4533"}};
    const std::string text = help();
    // A set variable shows as NAME=value, and an unset one as "not set:" followed by what is used
    // instead.
    const char* expectedLines[] = {
        "  ORBCTL_COM1=/dev/serial/by-id/usb-FTDI-if00-port0",
        "  ORBCTL_COM2 not set: /dev/ttyS1",
        "  ORBCTL_DRIVE_A not set: the current directory, /home/op",
        "  ORBCTL_DRIVE_C=/srv/radio",
        "  ORBCTL_BYTE_GAP_MS not set: 0",
        "  ORBCTL_TRACE not set: no trace",
        "  ORBCTL_QTH=JO62qm",
        "  ORBCTL_TLE not set: *.tle, nasabare.txt, amateur.txt on the drive; the cache",
        "  ORBCTL_ELEMENT_SOURCES not set: CelesTrak amateur (OMM CSV), AMSAT nasabare",
        "  ORBCTL_MIN_ELEVATION not set: 0",
        "  ORBCTL_DOPPLER_RATE not set: 4",
        "  ORBCTL_RIGCTLD=0.0.0.0:4532",
        "  ORBCTL_ROTCTLD=4533",
    };
    const std::vector<std::string> lines = linesOf(text);
    for (const char* expected : expectedLines) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

TEST_F(HelpTextTest, SaysTheListenerHasNoAuthenticationAndWhichDriveHoldsTheData) {
    std::string text = help();
    EXPECT_NE(text.find("no authentication"), std::string::npos);
    EXPECT_NE(text.find("SATDATA.DAT on drive C: (ORBCTL_DRIVE_C)"), std::string::npos);
    // A program with drive letter A names ORBCTL_DRIVE_A as the data drive and its own name in the
    // usage line.
    text = help(ProgramInfo{"orbctla", "1.0", 'A'});
    EXPECT_NE(text.find("SATDATA.DAT on drive A: (ORBCTL_DRIVE_A)"), std::string::npos);
    EXPECT_NE(text.find("usage: orbctla"), std::string::npos);
}

TEST_F(HelpTextTest, ListsTheKeysOfEveryScreen) {
    const std::string text = help();
    for (const char* screen : {"port prompt", "main menu", "manual control", "frequency entry",
                               "satellite functions", "automatic scan", "passes and sky view",
                               "schedule listing", "line input", "Ctrl+C ends the program"}) {
        EXPECT_NE(text.find(screen), std::string::npos) << screen;
    }
}

}  // namespace
}  // namespace orbctl
