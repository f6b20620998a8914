// orbctlc --passes on the real binary: the clock frozen by libfaketime, the station and the
// TLE files from the environment and the data drive; no terminal and no serial port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/harness.h"
#include "e2e/spawned_command.h"

namespace orbctl::e2e {
namespace {

// Three sets, each a name line and two element lines; the tests find them by the name before the
// parentheses or the one inside them, e.g. "fox-1b" reaches "FOX-1B (AO-91)" and "AO-91" reaches
// the same set.
const std::string kTle =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238\n"
    "FOX-1B (AO-91)\n"
    "1 43017U 17073E   26345.25000000  .00001234  00000-0  10917-3 0  9980\n"
    "2 43017  97.6911 310.1234 0219872 123.4567 238.7654 14.79512345480009\n"
    "ES'HAIL 2 (QO-100)\n"
    "1 43700U 18090A   26345.50000000  .00000136  00000-0  00000-0 0  9964\n"
    "2 43700   0.0123  88.0000 0001234 270.0000 288.1164  1.00271234 29008\n";

// One SATDATA.DAT record: quoted, comma-separated fields ending in CRLF, with only the first
// field, the satellite's name, varying between records.
std::string record(const std::string& satellite) {
    return "\"" + satellite + "\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";
}

class PassesTest : public ::testing::Test {
  protected:
    // Every run freezes the clock through libfaketime, so without it each test is skipped before
    // the drive is even written.
    void SetUp() override {
        if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
        std::string schedule;
        // The six leading names test the matching: NOSAT has no set, " RS-44 " is padded and has
        // no set, and "ao-91" is a lowercase repeat of AO-91.
        const char* satellites[] = {"AO-91", "NOSAT", " RS-44 ", "ISS", "ao-91", "QO-100"};
        // Records 7 to 24 are NOSAT, filling the schedule to 24 entries.
        for (int k = 0; k < 24; ++k) schedule += record(k < 6 ? satellites[k] : "NOSAT");
        drive.write("SATDATA.DAT", schedule);
        drive.write("amateur.txt", kTle);
    }

    // Runs orbctlc with arguments at a frozen local time in Berlin, with the environment
    // given on top of the data drive.
    CommandRun run(const std::vector<std::string>& arguments, const std::string& frozenTime,
                   const std::vector<std::pair<std::string, std::string>>& extraEnv = {}) {
        // Both drives point at the same temporary directory, so SATDATA.DAT and the TLE files are
        // found through either of them.
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "TZ=Europe/Berlin",
            "ORBCTL_DRIVE_A=" + drive.path().string(),
            "ORBCTL_DRIVE_C=" + drive.path().string(),
            // The program must never open a serial port for --passes.
            "ORBCTL_COM1=/nonexistent/serial",
            // A sanitized program needs its runtime loaded before the clock library.
            "LD_PRELOAD=" + (sanitizerRuntime().empty()
                                 ? fakeTimeLibrary()
                                 : sanitizerRuntime() + ":" + fakeTimeLibrary()),
            "FAKETIME=" + frozenTime,
        };
        // The caller's variables go after the fixed ones.
        for (const auto& [name, value] : extraEnv) env.push_back(name + "=" + value);
        // The binary's path is the first argument, followed by the caller's arguments.
        std::vector<std::string> args = {ORBCTLC_PATH};
        args.insert(args.end(), arguments.begin(), arguments.end());
        // Standard output and error go to files on the drive and are read back once the process
        // has exited; a file that cannot be read gives an empty string.
        CommandRun result;
        result.status = exitStatusOf(spawn(args, env, (drive.path() / "out.txt").string(),
                                           (drive.path() / "err.txt").string()));
        result.out = drive.read("out.txt").value_or("");
        result.err = drive.read("err.txt").value_or("");
        return result;
    }

    // The temporary directory behind both drives; gtest builds a new fixture for each test, so no
    // test sees another's files.
    TempDir drive;
};

// The listing starts at a frozen 10:00 Berlin time and covers 12 hours. It merges AO-91 and ISS
// passes into one list ordered by AOS and shows each AO-91 pass once, although the schedule names
// AO-91 twice. QO-100 has no rise or set, so it gets a line after the table instead of a row.
TEST_F(PassesTest, ScheduleSatellitesSortedByAosInLocalTime) {
    const CommandRun r = run({"--passes", "12"}, "2026-12-12 10:00:00", {{"ORBCTL_QTH", "JO62QM"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Passes over JO62QM (52.521 N, 13.375 E) for 12 hours from 2026-12-12 10:00:00, "
              "elevation 0.0 degrees or more\n"
              "Times in CET (UTC+01:00)\n"
              "\n"
              "SATELLITE  DATE        AOS       LOS       DURATION  MAX EL  AOS AZ  LOS AZ\n"
              "AO-91      2026-12-12  12:26:08  12:33:27      7:19     5.2    86.4    10.6\n"
              "ISS        2026-12-12  13:32:27  13:41:52      9:25    15.0   202.5    81.4\n"
              "AO-91      2026-12-12  13:59:05  14:10:58     11:53    36.1   142.3   352.9\n"
              "ISS        2026-12-12  15:08:00  15:18:43     10:43    48.1   241.1    80.1\n"
              "AO-91      2026-12-12  15:35:37  15:47:23     11:46    26.5   193.5   336.6\n"
              "ISS        2026-12-12  16:44:33  16:55:25     10:52    78.4   267.4    93.5\n"
              "AO-91      2026-12-12  17:18:04  17:20:34      2:30     0.4   271.3   295.2\n"
              "ISS        2026-12-12  18:21:15  18:31:56     10:41    46.1   280.2   120.3\n"
              "ISS        2026-12-12  19:58:09  20:07:24      9:15    14.0   278.1   159.6\n"
              "\n"
              "QO-100: always above 0.0 degrees, never sets\n");
    // Only entry 3 is reported, numbered from 1 with its spaces trimmed; the NOSAT entries and the
    // lowercase AO-91 repeat draw no message.
    EXPECT_EQ(r.err, "orbctlc: no TLE set for schedule entries: 3 RS-44\n");
    // The data file is read, never written.
    EXPECT_EQ(drive.read("SATDATA.DAT").value_or("").substr(0, 10), "\"AO-91\",\"O");
}

// Names on the command line take the place of the schedule. A lowercase "fox-1b" is listed as
// typed, the station is given as latitude,longitude rather than a locator, and passes below 10
// degrees are left out.
TEST_F(PassesTest, TabSeparatedLinesForGivenNames) {
    const CommandRun r =
        run({"--passes", "--tsv", "fox-1b", "QO-100", "XW-2A"}, "2026-12-12 16:00:00",
            {{"ORBCTL_QTH", "52.5208,13.375"}, {"ORBCTL_MIN_ELEVATION", "10"}});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    // A header that scripts skip by its "#", then one line a pass.
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "#NAME\tAOS\tLOS\tMAX_EL_TIME\tMAX_EL\tAOS_AZ\tLOS_AZ\tROUTE");
    std::string firstPass;
    // Each line holds the name, three ISO times with the +01:00 offset (AOS, LOS, time of the
    // highest point), three one-decimal figures, and one of five route words.
    const std::regex form(
        "fox-1b(\t2026-12-1[23]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\+01:00){3}"
        "\t[0-9]+\\.[0-9](\t[0-9]+\\.[0-9]){2}"
        "\t(straight|overlap|far side|flipped|unwind)");
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, form)) << line;
        if (count == 0) firstPass = line;
        ++count;
    }
    EXPECT_GE(count, 3);
    // The first pass after 16:00 is early on the next morning, so the search crosses midnight.
    EXPECT_EQ(firstPass,
              "fox-1b\t2026-12-13T03:20:18+01:00\t2026-12-13T03:26:37+01:00\t"
              "2026-12-13T03:23:27+01:00\t29.2\t33.7\t159.0\tstraight");
    // In --tsv mode the unknown name and the satellite that never sets are reported on standard
    // error, which leaves standard output to the header and the pass lines.
    EXPECT_EQ(r.err,
              "orbctlc: no TLE set for: XW-2A\n"
              "orbctlc: QO-100: always above 10.0 degrees, never sets\n");
}

TEST_F(PassesTest, TabSeparatedLinesEndWithTheRotatorsRouteForItsReach) {
    // AO-91 at 13:59 turns through north from south-east; the ISS at 16:44 climbs to 78
    // degrees; the ISS at 15:08 crosses south.
    struct Case {
        const char* rotator;
        const char* ao91North;
        const char* issHigh;
        const char* issSouth;
    };
    // An empty rotator setting is the default reach. A rotator with elevation up to 180 degrees
    // flips over instead of unwinding, and one with azimuth from -180 to 180 unwinds on the two
    // ISS passes that the default follows straight.
    const Case cases[] = {
        {"", "unwind", "straight", "straight"},
        {"el=0:180", "flipped", "flipped", "straight"},
        {"az=-180:180", "straight", "unwind", "unwind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotator);
        const CommandRun r = run({"--passes", "12", "--tsv", "ISS", "AO-91"}, "2026-12-12 10:00:00",
                                 {{"ORBCTL_QTH", "JO62QM"}, {"ORBCTL_ROTATOR", c.rotator}});
        ASSERT_EQ(r.status, 0) << r.err;
        // Finds the line that begins with the given text and returns what follows its last tab,
        // which is the route. A pass that is not there gives "(no pass)" so the failure shows
        // plainly.
        const auto routeOf = [&r](const std::string& start) {
            const std::size_t line = r.out.find(start);
            if (line == std::string::npos) return std::string("(no pass)");
            const std::size_t end = r.out.find('\n', line);
            const std::size_t tab = r.out.rfind('\t', end);
            return r.out.substr(tab + 1, end - tab - 1);
        };
        EXPECT_EQ(routeOf("AO-91\t2026-12-12T13:59:05"), c.ao91North);
        EXPECT_EQ(routeOf("ISS\t2026-12-12T16:44:33"), c.issHigh);
        EXPECT_EQ(routeOf("ISS\t2026-12-12T15:08:00"), c.issSouth);
    }
}

TEST_F(PassesTest, TheSatellitesSettingsFollowThePassesAndBadLinesAreWarnedAbout) {
    drive.write("satparam.ini",
                "[AO-91]\r\ntone = 67.0\r\n[ISS]\r\ntone = 67\r\ntone_mode = squelch\r\n"
                "tone = 70\r\n[RS-44]\r\nrx_offset_hz = 1200\r\n");
    const CommandRun r = run({"--passes", "12"}, "2026-12-12 10:00:00", {{"ORBCTL_QTH", "JO62QM"}});
    // This is EXPECT rather than ASSERT, so the settings and warnings are still checked when the
    // status is wrong.
    EXPECT_EQ(r.status, 0) << r.err;
    const std::size_t block = r.out.find("\nSatellite settings (SATPARAM.INI):\n");
    ASSERT_NE(block, std::string::npos) << r.out;
    const std::string settings = r.out.substr(block);
    EXPECT_TRUE(std::regex_search(settings, std::regex("\nAO-91 +TONE 67\\.0\n"))) << settings;
    EXPECT_TRUE(std::regex_search(settings, std::regex("\nISS +TONE 67\\.0 SQL\n"))) << settings;
    // RS-44 has no TLE set here, so it is not listed.
    EXPECT_EQ(settings.find("RS-44"), std::string::npos);
    EXPECT_NE(r.err.find("warning: SATPARAM.INI:6: tone 70.0 Hz is not one of the transceiver's "
                         "tones (nearest: 67.0, 71.9)"),
              std::string::npos)
        << r.err;
}

// The run is frozen weeks after the set's epoch; old elements only add a warning, and the status
// stays 0 with the passes still listed.
TEST_F(PassesTest, StaleElementsAreWarnedAbout) {
    const CommandRun r =
        run({"--passes", "ISS"}, "2027-01-20 12:00:00", {{"ORBCTL_QTH", "JO62QM"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "orbctlc: warning: the elements of ISS (epoch 2026-12-11 12:00 UTC) are up to 41 "
              "days from the times listed: predictions may be off by minutes\n");
    EXPECT_NE(r.out.find("\nISS        2027-01-2"), std::string::npos) << r.out;
}

TEST_F(PassesTest, DamagedSetsAreSkippedWithTheirFileAndLine) {
    std::string damaged = kTle;
    damaged[damaged.find("9992")] = '8';  // the checksum of the ISS set's line 1
    drive.write("amateur.txt", damaged);
    drive.write("extra.TLE", "2 99999 nonsense\n");
    const CommandRun r = run({"--passes", "--tsv", "AO-91", "ISS"}, "2026-12-12 10:00:00",
                             {{"ORBCTL_QTH", "JO62QM"}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string file = (drive.path() / "amateur.txt").string();
    const std::string extra = (drive.path() / "extra.TLE").string();
    EXPECT_EQ(r.err, "orbctlc: warning: " + file + ":2: bad checksum on line 1, set skipped\n" +
                         "orbctlc: warning: " + extra + ":1: line 2 without line 1\n" +
                         "orbctlc: no TLE set for: ISS\n");
    EXPECT_NE(r.out.find("AO-91\t2026-12-12T12:26:08+01:00"), std::string::npos) << r.out;
}

// Sets under other names (the ISS's elements): none of them is in the schedule.
const std::string kOtherTle =
    "XW-2A\n"
    "1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238\n"
    "CAS-3A (XW-2B)\n"
    "1 25545U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9993\n"
    "2 25545  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491239\n";

// Every case ends with empty standard output and an error that begins "orbctlc: ". The status is 2
// for a bad setup or bad arguments and 1 when there is nothing to list.
TEST_F(PassesTest, WhatEndsTheCommandWithStatusTwoOrOne) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> env;
        bool removeTle;
        int status;
        std::string err;
    };
    // xw-sets.txt is reached only through ORBCTL_TLE.
    drive.write("xw-sets.txt", kOtherTle);  // not a name the drive is searched for
    const std::string tleMissing = (drive.path() / "none.tle").string();
    const std::string otherTle = (drive.path() / "xw-sets.txt").string();
    const std::string hours = "orbctlc: --passes: HOURS must be a whole number from 1 to 240, not ";
    // Each err is looked for as a substring, so a case can check just the start of a longer
    // message.
    const Case cases[] = {
        {"no station", {"--passes"}, {}, false, 2, "orbctlc: ORBCTL_QTH is not set"},
        {"no TLE file on the drive",
         {"--passes"},
         {{"ORBCTL_QTH", "JO62"}},
         true,
         2,
         "orbctlc: no TLE sets to predict from"},
        {"a named TLE file that is missing",
         {"--passes"},
         {{"ORBCTL_QTH", "JO62"}, {"ORBCTL_TLE", tleMissing}},
         false,
         2,
         "orbctlc: " + tleMissing + ": cannot read: No such file or directory"},
        {"a station that is no locator",
         {"--passes"},
         {{"ORBCTL_QTH", "JO6"}},
         false,
         2,
         "ORBCTL_QTH=JO6"},
        {"too many hours",
         {"--passes", "241"},
         {{"ORBCTL_QTH", "JO62"}},
         false,
         2,
         hours + "\"241\"\nusage: orbctlc"},
        {"half an hour",
         {"--passes", "0.5", "ISS"},
         {{"ORBCTL_QTH", "JO62"}},
         false,
         2,
         hours + "\"0.5\""},
        {"an exponent",
         {"--passes", "1e9", "ISS"},
         {{"ORBCTL_QTH", "JO62"}},
         false,
         2,
         hours + "\"1e9\""},
        {"a tiny number",
         {"--passes", "1e-300"},
         {{"ORBCTL_QTH", "JO62"}},
         false,
         2,
         hours + "\"1e-300\""},
        {"infinity", {"--passes", "inf"}, {{"ORBCTL_QTH", "JO62"}}, false, 2, hours + "\"inf\""},
        {"an unknown option",
         {"--passes", "--csv"},
         {{"ORBCTL_QTH", "JO62"}},
         false,
         2,
         "orbctlc: --passes: unknown option \"--csv\""},
        {"no name has a set",
         {"--passes", "XW-2A"},
         {{"ORBCTL_QTH", "JO62"}},
         false,
         1,
         "orbctlc: no TLE set for: XW-2A\norbctlc: no satellite to list\n"},
        {"no schedule entry has a set",
         {"--passes"},
         {{"ORBCTL_QTH", "JO62"}, {"ORBCTL_TLE", otherTle}},
         false,
         1,
         "orbctlc: no schedule entry names a satellite with a TLE set\n"},
        {"a name that begins others",
         {"--passes", "xw-2"},
         {{"ORBCTL_QTH", "JO62"}, {"ORBCTL_TLE", otherTle}},
         false,
         1,
         "orbctlc: no TLE set for: xw-2\norbctlc: close to xw-2: XW-2A, XW-2B\n"
         "orbctlc: no satellite to list\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // amateur.txt is removed for this case alone. The checks below are all EXPECT, so the
        // restore at the end of the loop always runs and later cases find the file again.
        if (c.removeTle) std::filesystem::remove(drive.path() / "amateur.txt");
        const CommandRun r = run(c.arguments, "2026-12-12 10:00:00", c.env);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // rfind with position 0 can only match at the very start, so this checks that the first
        // message begins with the prefix.
        EXPECT_EQ(r.err.rfind("orbctlc: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
        if (c.removeTle) drive.write("amateur.txt", kTle);
    }
}

// "00001" is taken as 1, and the header says "hour" in the singular. No ISS pass falls between
// 10:00 and 11:00, so the ISS gets the "never rises" line.
TEST_F(PassesTest, HoursWithLeadingZerosAndOneHourSingular) {
    const CommandRun r = run({"--passes", "00001", "ISS", "AO-91"}, "2026-12-12 10:00:00",
                             {{"ORBCTL_QTH", "JO62QM"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "Passes over JO62QM (52.521 N, 13.375 E) for 1 hour from 2026-12-12 10:00:00, "
              "elevation 0.0 degrees or more");
    EXPECT_NE(r.out.find("\nISS: never rises above 0.0 degrees in the 1 hour\n"), std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace orbctl::e2e
