// Orbit engine speed: propagations per second (near-earth and deep-space) and the pass
// search for every set of a TLE file over a number of days, in one process.
//   orbit_bench FILE.tle [DAYS]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "orbit/satellite_view.h"
#include "orbit/tle.h"

namespace {

using namespace orbctl::orbit;
using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// Propagations per second over the first `days` after the epoch, one a minute.
double propagationsPerSecond(const TleSet& set, double days) {
    const Sgp4Model model(set.meanElements());
    // One propagation per minute of the span: 10 days gives 14400 per round; 0 days gives none, so
    // the rate comes out 0.
    const int count = static_cast<int>(days * 1440.0);
    // Reading sink at the end keeps every propagation's result in use; its print runs only if the
    // sum is exactly 0.123.
    double sink = 0.0;
    // The timer starts after the model is built, so only propagation is counted.
    const auto start = Steady::now();
    int done = 0;
    // Whole rounds repeat until half a second has passed; the clock is checked only between
    // rounds, so the rate divides by the real elapsed time. Each round shifts the times by round *
    // 1e-3, so no two rounds use the same inputs.
    for (int round = 0; secondsSince(start) < 0.5; ++round) {
        for (int k = 0; k < count; ++k) sink += model.propagate(k + round * 1e-3).teme.positionKm.x;
        done += count;
    }
    const double rate = done / secondsSince(start);
    if (sink == 0.123) std::printf(" ");
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orbit_bench FILE.tle [DAYS]\n");
        return 2;
    }
    const double days = argc > 2 ? std::stod(argv[2]) : 10.0;
    std::ifstream file(argv[1]);
    std::stringstream text;
    text << file.rdbuf();
    const TleReadResult read = readTleText(text.str(), argv[1]);
    if (read.sets.empty()) {
        std::fprintf(stderr, "no sets in %s\n", argv[1]);
        return 1;
    }

    const TleSet* nearEarth = nullptr;
    const TleSet* deepSpace = nullptr;
    // Keeps the first near-earth and the first deep-space set in file order; a kind the file lacks
    // stays null and its line is skipped.
    for (const TleSet& set : read.sets) {
        const bool deep = Sgp4Model(set.meanElements()).deepSpace();
        if (deep && deepSpace == nullptr) deepSpace = &set;
        if (!deep && nearEarth == nullptr) nearEarth = &set;
    }
    if (nearEarth != nullptr) {
        std::printf("near-earth propagations per second (%s): %.0f\n", nearEarth->name.c_str(),
                    propagationsPerSecond(*nearEarth, days));
    }
    if (deepSpace != nullptr) {
        std::printf("deep-space propagations per second (%s, 0-%g days from epoch): %.0f\n",
                    deepSpace->name.c_str(), days, propagationsPerSecond(*deepSpace, days));
    }

    const Station station{52.5208, 13.375, 40.0};
    // Every set's search starts at the first set's epoch, over days * 86400 s.
    const double startUnixS = read.sets.front().epochUnixTimeS();
    std::size_t passes = 0;
    // The timing covers building each view as well as its search.
    const auto start = Steady::now();
    for (const TleSet& set : read.sets) {
        const SatelliteView view(set, station, 0.0);
        passes += view.passesBetween(startUnixS, startUnixS + days * 86400.0).passes.size();
    }
    std::printf("pass search, %zu satellites over %g days: %zu passes in %.1f ms\n",
                read.sets.size(), days, passes, secondsSince(start) * 1000.0);
    return 0;
}
