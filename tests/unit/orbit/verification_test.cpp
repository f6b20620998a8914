// The model against the published verification run: every case of SGP4-VER.TLE at every
// time it lists, compared with tcppver.out. Both files come with Debian's python3-sgp4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/sgp4.h"
#include "orbit/tle.h"

#ifndef ORBCTL_SGP4_VERIFICATION_DIR
// With no directory defined, the files are looked up as "/SGP4-VER.TLE" and "/tcppver.out".
#define ORBCTL_SGP4_VERIFICATION_DIR ""
#endif

namespace orbctl::orbit {
namespace {

// Published figures carry 8 decimals in km and 9 in km/s.
constexpr double kPositionToleranceKm = 1e-5;
// 1e-5 km is a thousand units of the eighth published decimal, and 1e-7 km/s is a hundred units of
// the ninth.
constexpr double kVelocityToleranceKmPerS = 1e-7;

// One element pair with the start, stop and step minutes listed for it, plus the states published
// for it.
struct VerificationCase {
    std::string line1;
    std::string line2;
    double startMinutes = 0, stopMinutes = 0, stepMinutes = 0;
    // Published states by time in microminutes (the times are printed with 8 decimals).
    std::map<long long, TemeState> published;
};

// Rounding to whole microminutes gives the map an exact key, so a computed time and the printed
// time meet despite floating-point error. For example, 360.0 min becomes 360000000.
long long timeKey(double minutes) {
    return std::llround(minutes * 1e6);
}

std::string verificationFile(const std::string& name) {
    return std::string(ORBCTL_SGP4_VERIFICATION_DIR) + "/" + name;
}

std::vector<VerificationCase> readCases() {
    std::vector<VerificationCase> cases;
    std::ifstream tle(verificationFile("SGP4-VER.TLE"));
    std::string line;
    while (std::getline(tle, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("1 ", 0) == 0) {
            cases.push_back({});
            cases.back().line1 = line.substr(0, 69);
        } else if (line.rfind("2 ", 0) == 0 && !cases.empty()) {
            cases.back().line2 = line.substr(0, 69);
            std::istringstream times(line.substr(69));
            times >> cases.back().startMinutes >> cases.back().stopMinutes >>
                cases.back().stepMinutes;
        }
    }
    // Cases in the output file are separated by lines containing "xx", and each such line advances
    // index, so the states after the nth separator go to the nth case. Lines before the first
    // separator, lines beyond the case count, and lines without seven numbers are dropped.
    std::ifstream out(verificationFile("tcppver.out"));
    int index = -1;
    while (std::getline(out, line)) {
        if (line.find("xx") != std::string::npos) {
            ++index;
            continue;
        }
        std::istringstream fields(line);
        double t = 0;
        TemeState s;
        if (index < 0 || index >= static_cast<int>(cases.size())) continue;
        if (fields >> t >> s.positionKm.x >> s.positionKm.y >> s.positionKm.z >>
            s.velocityKmPerS.x >> s.velocityKmPerS.y >> s.velocityKmPerS.z) {
            cases[static_cast<std::size_t>(index)].published[timeKey(t)] = s;
        }
    }
    return cases;
}

// The times the verification run propagates to: the epoch, then from the start to the stop
// by the step, the stop itself last.
std::vector<double> runTimes(const VerificationCase& c) {
    std::vector<double> times{0.0};
    double t = c.startMinutes;
    // A nonzero start is stepped back once so that the first addition lands on the start itself.
    // Start 0, stop 1000, step 360 gives 0, 360, 720, 1000. Start -1440, step 20 gives 0, -1440,
    // -1420 and so on.
    if (std::fabs(t) > 1e-8) t -= c.stepMinutes;
    while (t < c.stopMinutes) {
        t += c.stepMinutes;
        if (t > c.stopMinutes) t = c.stopMinutes;
        times.push_back(t);
    }
    return times;
}

TEST(VerificationSetTest, EveryCaseAtEveryTimeMatchesThePublishedRun) {
    const std::vector<VerificationCase> cases = readCases();
    // A missing file makes readCases return no cases rather than fail, so the count check is where
    // its absence shows.
    ASSERT_GE(cases.size(), 30u) << "verification files not found in " ORBCTL_SGP4_VERIFICATION_DIR
                                    " (install python3-sgp4: sh scripts/install-deps.sh)";
    double worstPositionKm = 0, worstVelocityKmPerS = 0;
    std::string worstPositionAt, worstVelocityAt;
    int compared = 0, errorsMatched = 0;
    for (const VerificationCase& c : cases) {
        SCOPED_TRACE(c.line1);
        const TleParse parse = parseTleLines(c.line1, c.line2);
        ASSERT_TRUE(parse.set.has_value()) << parse.problem;
        const Sgp4Model model(parse.set->meanElements());
        // visited collects each key that was compared or matched, so the check after the loop
        // catches published times the stepping never produced.
        std::set<long long> visited;
        for (double t : runTimes(c)) {
            SCOPED_TRACE("t = " + std::to_string(t) + " min");
            const Propagation p = model.propagate(t);
            const auto published = c.published.find(timeKey(t));
            // A time with no published state is taken as the point where the published run
            // stopped. The model must report an error there, and the rest of the case is skipped.
            if (published == c.published.end()) {
                // The published run ends at the first error the model reports.
                EXPECT_NE(p.error, ModelError::None);
                ++errorsMatched;
                break;
            }
            // An error at the epoch is accepted only when the epoch is the one published time; any
            // other error fails the ASSERT below.
            if (p.error != ModelError::None && t == 0.0 && c.published.size() == 1) {
                // The run prints the epoch line even when set-up failed.
                ++errorsMatched;
                visited.insert(timeKey(t));
                continue;
            }
            visited.insert(timeKey(t));
            ASSERT_EQ(p.error, ModelError::None) << modelErrorText(p.error);
            const double dr = norm(p.teme.positionKm - published->second.positionKm);
            const double dv = norm(p.teme.velocityKmPerS - published->second.velocityKmPerS);
            EXPECT_LE(dr, kPositionToleranceKm);
            EXPECT_LE(dv, kVelocityToleranceKmPerS);
            ++compared;
            const std::string at = c.line1.substr(2, 5) + " at " + std::to_string(t) + " min";
            if (dr > worstPositionKm) worstPositionKm = dr, worstPositionAt = at;
            if (dv > worstVelocityKmPerS) worstVelocityKmPerS = dv, worstVelocityAt = at;
        }
        EXPECT_EQ(visited.size(), c.published.size()) << "published times the run did not reach";
    }
    std::cout << "compared " << compared << " states, " << errorsMatched
              << " error results; largest deviation " << worstPositionKm << " km ("
              << worstPositionAt << "), " << worstVelocityKmPerS << " km/s (" << worstVelocityAt
              << ")\n";
    // RecordProperty also puts the largest deviations into the test report, beside the console
    // line.
    RecordProperty("largest_position_deviation_km", std::to_string(worstPositionKm));
    RecordProperty("largest_velocity_deviation_km_per_s", std::to_string(worstVelocityKmPerS));
}

}  // namespace
}  // namespace orbctl::orbit
