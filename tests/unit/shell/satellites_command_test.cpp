/*
 * Checks satelliteMatches on name and catalogue-number patterns, and the rows that listSatellites
 * writes.
 */
#include "shell/satellites_command.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orbctl {
namespace {

TEST(SatellitesCommandTest, PatternsMatchNamesAndNumbers) {
    orbit::TleSet set;
    set.name = "FOX-1B (AO-91)";
    set.catalogNumber = 100001;
    // Matching ignores case, * and ? act as wildcards, and "fox" matches without a star.
    const std::pair<const char*, bool> cases[] = {
        {"", true},       {"ao-91", true}, {"fox*", true},    {"*(AO-9?)", true},
        {"100001", true}, {"a0001", true}, {"A000?", true},   {"fox", true},
        {"ao-92", false}, {"1b*", false},  {"[xyz]*", false}, {"99999", false},
    };
    for (const auto& [pattern, matches] : cases) {
        EXPECT_EQ(satelliteMatches(set, pattern), matches) << pattern;
    }
}

TEST(SatellitesCommandTest, TheListShowsAgeKindAndFile) {
    orbit::TleSet iss;
    iss.name = "ISS";
    iss.catalogNumber = 25544;
    iss.epochYear = 2026;
    iss.epochDayOfYear = 345.5;
    iss.meanMotionRevPerDay = 15.5;
    iss.inclinationDeg = 51.6;
    iss.source = "/data/amateur.txt";
    orbit::TleSet geo = iss;
    geo.name = "es'hail 2";
    geo.catalogNumber = 43700;
    geo.meanMotionRevPerDay = 1.0027;
    geo.source = "/cache/gp.csv";
    std::ostringstream out;
    // The time given is 1.5 days past the epoch, which is the age column. Rows are tab-separated
    // and sorted by name without regard to case. A mean motion of 1.0027 rev/day shows as
    // deep-space where 15.5 shows as near-earth, and the return counts the rows.
    EXPECT_EQ(listSatellites({iss, geo}, "", true, iss.epochUnixTimeS() + 1.5 * 86400.0, out), 2u);
    EXPECT_EQ(out.str(),
              "es'hail 2\t43700\t2026-12-11 12:00:00\t1.5\tdeep-space\t/cache/gp.csv\n"
              "ISS\t25544\t2026-12-11 12:00:00\t1.5\tnear-earth\t/data/amateur.txt\n");
}

}  // namespace
}  // namespace orbctl
