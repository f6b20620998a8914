// Look angles and passes against an independent reference: reference_passes.py takes TEME
// states from python3-sgp4 and converts and searches on its own, by brute force.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/satellite_view.h"
#include "orbit/tle.h"

namespace orbctl::orbit {
namespace {

// 2026-12-12 00:00 UTC.
constexpr double kWindowStartUnixS = 1797033600.0;
constexpr double kDayS = 86400.0;

// One pass as the reference script prints it: times in Unix seconds and angles in degrees, as they
// are compared with Pass; inProgress tells whether the window opened during the pass.
struct ReferencePass {
    double aos, los, maxTime, maxEl, aosAz, losAz;
    bool inProgress;
};
// One look line: time, azimuth, elevation, range and range rate, compared with Look in degrees,
// kilometres and km/s.
struct ReferenceLook {
    double t, az, el, range, rate;
};
struct ReferenceRun {
    std::map<std::string, std::vector<ReferencePass>> passes;
    std::map<std::string, std::vector<ReferenceLook>> looks;
};

// One window: its id in the script's output, the satellite's name line in the fixture, the
// station, the length in days, the elevation floor and the start time.
struct Case {
    std::string id;
    std::string satellite;
    Station station;
    double days;
    double minElevationDeg;
    double startUnixS = kWindowStartUnixS;
};

// Reads the same fixture that the script is given, through readTleText, and expects no warnings.
std::vector<TleSet> fixtureSets() {
    std::ifstream file(std::string(ORBCTL_ORBIT_TEST_DIR) + "/data/reference.tle");
    std::stringstream text;
    text << file.rdbuf();
    TleReadResult read = readTleText(text.str(), "reference.tle");
    EXPECT_TRUE(read.warnings.empty());
    return read.sets;
}

class ReferenceTest : public ::testing::Test {
  protected:
    // Runs once before the suite and maps each name line to its two element lines joined by '|',
    // the form that inputLine sends.
    static void SetUpTestSuite() {
        std::ifstream file(std::string(ORBCTL_ORBIT_TEST_DIR) + "/data/reference.tle");
        std::string name, line1, line2;
        while (std::getline(file, name) && std::getline(file, line1) && std::getline(file, line2)) {
            lines_[name] = line1 + "|" + line2;
        }
    }

    // Runs the reference script on input lines and reads what it prints.
    static ReferenceRun reference(const std::string& input) {
        // The input goes to a temporary file that is fed to the script on standard input; mkstemp
        // fills in the XXXXXX, so separate runs get separate files.
        char path[] = "/tmp/orbit_reference_XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(fd);
        const std::string command = std::string(ORBCTL_SYSTEM_PYTHON) + " " +
                                    ORBCTL_ORBIT_TEST_DIR + "/reference_passes.py < " + path;
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        ReferenceRun run;
        char buffer[512];
        while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            std::istringstream fields(buffer);
            std::string id, kind;
            fields >> id;
            // Lines holding " look " are look records; every other line is a pass, whose fields
            // follow the id with no kind word.
            if (std::string(buffer).find(" look ") != std::string::npos) {
                ReferenceLook look{};
                fields >> kind >> look.t >> look.az >> look.el >> look.range >> look.rate;
                run.looks[id].push_back(look);
            } else {
                ReferencePass pass{};
                int inProgress = 0;
                fields >> pass.aos >> pass.los >> pass.maxTime >> pass.maxEl >> pass.aosAz >>
                    pass.losAz >> inProgress;
                pass.inProgress = inProgress != 0;
                run.passes[id].push_back(pass);
            }
        }
        // A missing pipe counts as exit status -1, so the check fails with the script's message.
        EXPECT_EQ(pipe == nullptr ? -1 : pclose(pipe), 0) << "reference script failed";
        // The temporary input is removed only after pclose, once the script has finished reading
        // it.
        unlink(path);
        return run;
    }

    static std::string inputLine(const Case& c, double stepS) {
        std::ostringstream line;
        // Twelve significant digits keep Unix times whole: with the default six, 1797033600 would
        // print as 1.79703e+09.
        line.precision(12);
        // The fields, separated by '|', are: id, both TLE lines, latitude, longitude, height,
        // window start and end in Unix seconds, elevation floor and step.
        line << c.id << "|" << lines_.at(c.satellite) << "|" << c.station.latitudeDeg << "|"
             << c.station.longitudeDeg << "|" << c.station.heightM << "|" << c.startUnixS << "|"
             << c.startUnixS + c.days * kDayS << "|" << c.minElevationDeg << "|" << stepS << "\n";
        return line.str();
    }

    static std::map<std::string, std::string> lines_;
};
std::map<std::string, std::string> ReferenceTest::lines_;

const Station kBerlin{52.5208, 13.375, 40.0};
const Station kSydney{-33.87, 151.21, 50.0};
const Station kQuito{-0.18, -78.47, 2850.0};
const Station kTromso{69.65, 18.96, 10.0};

// The stations lie in both hemispheres, on the equator at height and in the Arctic, with elevation
// floors of 0, 5 and 10 degrees over one or two days.
const std::vector<Case> kCases = {
    {"iss-berlin", "ISS (ZARYA)", kBerlin, 1.0, 0.0},
    {"iss-sydney-10", "ISS (ZARYA)", kSydney, 1.0, 10.0},
    {"iss-quito", "ISS (ZARYA)", kQuito, 1.0, 0.0},
    {"ao91-tromso", "FOX-1B (AO-91)", kTromso, 1.0, 0.0},
    {"ao91-berlin-5", "FOX-1B (AO-91)", kBerlin, 1.0, 5.0},
    {"molniya-berlin", "MOLNIYA 1-91", kBerlin, 2.0, 0.0},
    {"molniya-sydney", "MOLNIYA 1-91", kSydney, 2.0, 0.0},
    // Windows that open during a pass.
    {"iss-berlin-in-pass", "ISS (ZARYA)", kBerlin, 0.5, 0.0, 1797084800.0},
    {"molniya-berlin-in-pass", "MOLNIYA 1-91", kSydney, 1.0, 0.0, 1797050000.0},
};

TEST_F(ReferenceTest, PassesMatchTheReference) {
    std::string input;
    // All cases go to the script in a single run, with a step of 5.
    for (const Case& c : kCases) input += inputLine(c, 5.0);
    const ReferenceRun run = reference(input);
    const std::vector<TleSet> sets = fixtureSets();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        const TleSet* set = findTleSet(sets, c.satellite);
        ASSERT_NE(set, nullptr);
        const SatelliteView view(*set, c.station, c.minElevationDeg);
        const PassSearch search = view.passesBetween(c.startUnixS, c.startUnixS + c.days * kDayS);
        ASSERT_EQ(search.outcome, PassOutcome::Passes);
        const auto found = run.passes.find(c.id);
        ASSERT_NE(found, run.passes.end()) << "the reference found no pass";
        const std::vector<ReferencePass>& expected = found->second;
        // Pass counts must match exactly; times must agree within 1 s, maximum elevation within
        // 0.05 degree and azimuths within 0.1 degree.
        ASSERT_EQ(search.passes.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            SCOPED_TRACE("pass " + std::to_string(k));
            const Pass& got = search.passes[k];
            const ReferencePass& want = expected[k];
            EXPECT_NEAR(got.aosUnixTimeS, want.aos, 1.0);
            EXPECT_NEAR(got.losUnixTimeS, want.los, 1.0);
            EXPECT_NEAR(got.maxElevationDeg, want.maxEl, 0.05);
            EXPECT_NEAR(got.aosAzimuthDeg, want.aosAz, 0.1);
            EXPECT_NEAR(got.losAzimuthDeg, want.losAz, 0.1);
            EXPECT_EQ(got.inProgressAtStart, want.inProgress);
        }
    }
}

TEST_F(ReferenceTest, LookAnglesAndRangeRateMatchTheReference) {
    std::string input;
    const std::vector<Case> cases = {
        {"iss", "ISS (ZARYA)", kQuito, 0.1, 0.0},
        {"molniya", "MOLNIYA 1-91", kTromso, 0.5, 0.0},
        {"qo100", "ES'HAIL 2 (QO-100)", kBerlin, 0.5, 0.0},
    };
    // These cases give -997.0 as the step, and their results are read from run.looks only.
    for (const Case& c : cases) input += inputLine(c, -997.0);
    const ReferenceRun run = reference(input);
    const std::vector<TleSet> sets = fixtureSets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // findTleSet's result is dereferenced unchecked, so every satellite named in these cases
        // must be in the fixture.
        const SatelliteView view(*findTleSet(sets, c.satellite), c.station, 0.0);
        const auto found = run.looks.find(c.id);
        ASSERT_NE(found, run.looks.end());
        for (const ReferenceLook& want : found->second) {
            const Look got = view.lookAt(want.t);
            ASSERT_EQ(got.error, ModelError::None);
            // std::remainder maps the azimuth difference into -180..180, so 359.99999 against
            // 0.00001 counts as 0.00002 apart.
            EXPECT_NEAR(std::remainder(got.angles.azimuthDeg - want.az, 360.0), 0.0, 1e-4);
            EXPECT_NEAR(got.angles.elevationDeg, want.el, 1e-4);
            EXPECT_NEAR(got.angles.rangeKm, want.range, 1e-3);
            EXPECT_NEAR(got.angles.rangeRateKmPerS, want.rate, 1e-6);
        }
    }
}

}  // namespace
}  // namespace orbctl::orbit
