// The longest single turn of the scan's pass work with a hostile schedule: 24 entries that
// start at AOS, half of them near-earth sets and half deep-space sets (Molniya and
// geostationary orbits), every epoch nine years before the clock. The scan must look at its
// keys and at the ending signals between turns, so no turn should take much over 100 ms.
//
//   usage: scan_turn_bench [TLE FILE]   (default bench/data/bench24.tle for the near-earth sets)
// Prints the longest single pass search and the longest stretch of the scan's first steps
// between two readings of the keys, with their total.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/satellite_view.h"
#include "orbit/tle.h"
#include "scan/pass_tracking.h"
#include "schedule/schedule_table.h"

namespace {

using namespace orbctl;
using Ms = std::chrono::duration<double, std::milli>;

// 2026-12-12 00:00 UTC.
constexpr double kNowS = 1797033600.0;
constexpr int kOldEpochYear = 2017;

// Deep-space element lines (checksums are not checked by parseTleLines).
const char* const kDeepSpace[][2] = {
    {"1 70001U 17001A   17345.50000000  .00000100  00000-0  10000-3 0  9990",
     "2 70001  63.4000 247.4627 7000000 270.0000 325.0288  2.00600000 10000"},
    {"1 70002U 17001B   17345.50000000  .00000000  00000-0  00000-0 0  9990",
     "2 70002   0.0500  80.0000 0002000 130.5360 100.0288  1.00270000 10000"},
    {"1 70003U 17001C   17345.50000000  .00000100  00000-0  10000-3 0  9990",
     "2 70003  27.0000 140.0000 7300000 180.0000  10.0000  2.25000000 10000"},
};

std::vector<orbit::TleSet> hostileSets(const std::string& nearEarthFile) {
    std::vector<orbit::TleSet> sets;
    std::ifstream in(nearEarthFile);
    std::stringstream text;
    text << in.rdbuf();
    for (orbit::TleSet set : orbit::readTleText(text.str(), nearEarthFile).sets) {
        if (sets.size() == 12) break;
        set.epochYear = kOldEpochYear;
        sets.push_back(set);
    }
    for (int i = 0; sets.size() < 24; ++i) {
        const auto& lines = kDeepSpace[i % 3];
        orbit::TleParse parse = orbit::parseTleLines(lines[0], lines[1]);
        if (!parse.set) {
            std::fprintf(stderr, "deep-space set %d: %s\n", i, parse.problem.c_str());
            std::exit(1);
        }
        parse.set->name = "DEEP-" + std::to_string(i + 1);
        parse.set->catalogNumber += i;
        sets.push_back(*parse.set);
    }
    return sets;
}

template <class F>
double timedMs(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return Ms(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The scan's steps as its loop makes them, 66 ms apart: the tracking's service, the AOS
// search, and a fired entry's set-up, after which the next step follows without reading the
// keys. A stretch is the work between two key readings.
void scanStart(const char* what, const SkySetup& sky) {
    ScheduleTable table;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        table[k] = ScheduleEntry{sky.sets[static_cast<std::size_t>(k - 1)].name,
                                 "ON",
                                 "USB",
                                 145.9f,
                                 "LSB",
                                 435.8f,
                                 "AOS"};
    }
    PassTracker tracker(table, skyTracksFor(&sky, table), 4.0);
    double longestStretchMs = 0.0;
    double totalMs = 0.0;
    int stretches = 0, fired = 0;
    for (double t = kNowS; t < kNowS + 5.0; t += 0.066) {
        const double ms = timedMs([&] {
            for (;;) {
                (void)tracker.service(t);
                const int due = tracker.dueAtAos(t);
                if (due == 0) return;
                (void)tracker.fire(due, t);
                ++fired;
            }
        });
        longestStretchMs = std::max(longestStretchMs, ms);
        totalMs += ms;
        ++stretches;
    }
    std::printf(
        "%s: longest stretch between key readings %.1f ms, %.1f ms over %d "
        "stretches, %d entries fired\n",
        what, longestStretchMs, totalMs, stretches, fired);
}

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : ORBCTL_BENCH_TLE;
    SkySetup sky;
    sky.station = orbit::Station{52.5208, 13.375, 40.0};
    sky.sets = hostileSets(file);
    if (sky.sets.size() != 24) {
        std::fprintf(stderr, "need 12 near-earth sets in %s\n", file.c_str());
        return 1;
    }

    double longestSearchMs = 0.0;
    std::string longestName;
    for (const orbit::TleSet& set : sky.sets) {
        const orbit::SatelliteView view(set, *sky.station, 0.0);
        const double ms = timedMs([&] { (void)view.nextPass(kNowS, 2.0 * 86400.0); });
        if (ms > longestSearchMs) {
            longestSearchMs = ms;
            longestName = set.name;
        }
    }
    std::printf("longest single pass search (2 days): %.1f ms (%s)\n", longestSearchMs,
                longestName.c_str());
    scanStart("24 AOS entries, near-earth and deep-space", sky);

    // Passes in progress at the start: fresh Molniya sets spread over the day (hours-long
    // passes), each fired in turn while the scan reads no key.
    SkySetup inView = sky;
    inView.sets.clear();
    for (int i = 0; i < 24; ++i) {
        orbit::TleParse parse = orbit::parseTleLines(kDeepSpace[0][0], kDeepSpace[0][1]);
        parse.set->name = "MOLNIYA-" + std::to_string(i + 1);
        parse.set->epochYear = 2026;
        parse.set->raanDeg = 15.0 * i;
        inView.sets.push_back(*parse.set);
    }
    scanStart("24 AOS entries, Molniya orbits", inView);

    // Fresh near-earth sets: every search goes through two days of passes.
    SkySetup fresh = sky;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    fresh.sets = orbit::readTleText(text.str(), file).sets;
    fresh.sets.resize(24);
    scanStart("24 AOS entries, near-earth sets at their epoch", fresh);
    return 0;
}
