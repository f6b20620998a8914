/*
 * Builds the pass view's list and its column texts. scheduleSky turns the schedule's entries into
 * one orbit view per distinct TLE set, skipping sets whose model fails to set up. comingPasses
 * searches each view and keeps the passes not yet over. It can also be done piecemeal, with
 * addComingPasses per satellite and then one sortByAos. The text helpers turn the seconds into the
 * countdown and local-time columns.
 */
#include "scan/pass_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orbit/text.h"

namespace orbctl {
namespace {

// How far back the search starts, so a pass in progress shows its real AOS and whole track:
// longer than any pass of a low orbit.
constexpr double kLookBackS = 2.0 * 3600.0;
constexpr long kSecondsPerDay = 86400;

}  // namespace

ScheduleSky scheduleSky(const SkySetup* sky, const ScheduleTable& table) {
    ScheduleSky result;
    if (sky == nullptr || !sky->station) {
        result.problem = PassListProblem::NoStation;
        return result;
    }
    // Holds the sets already given a view, so two entries naming the same set give one satellite,
    // kept under the first entry's number.
    std::vector<const orbit::TleSet*> seen;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        const std::string name(orbit::trimBlanks(table[k].satellite));
        if (name.empty() || name == "NOSAT") continue;
        const orbit::TleSet* set = orbit::findTleSet(sky->sets, name);
        if (set == nullptr || std::find(seen.begin(), seen.end(), set) != seen.end()) continue;
        seen.push_back(set);
        orbit::SatelliteView view(*set, *sky->station, sky->minElevationDeg);
        if (view.setupError() != orbit::ModelError::None) continue;
        result.satellites.push_back({k, name, std::move(view)});
    }
    // Entries that exist but name no usable set still end as NoElements.
    if (result.satellites.empty()) result.problem = PassListProblem::NoElements;
    return result;
}

void addComingPasses(std::vector<ComingPass>& passes,
                     const std::vector<ScheduleSatellite>& satellites, std::size_t satellite,
                     double nowS, double horizonS) {
    const orbit::PassSearch search =
        satellites[satellite].view.passesBetween(nowS - kLookBackS, nowS + horizonS);
    for (const orbit::Pass& pass : search.passes) {
        // The search began a look-back earlier, so passes already over are dropped here; a pass in
        // progress keeps its earlier AOS.
        if (pass.losUnixTimeS > nowS) passes.push_back({satellite, pass, {}});
    }
}

void sortByAos(std::vector<ComingPass>& passes) {
    // Stable, so passes with equal AOS stay in the order added, which is satellite order when
    // built by comingPasses.
    std::stable_sort(passes.begin(), passes.end(), [](const ComingPass& a, const ComingPass& b) {
        return a.pass.aosUnixTimeS < b.pass.aosUnixTimeS;
    });
}

std::vector<ComingPass> comingPasses(const std::vector<ScheduleSatellite>& satellites, double nowS,
                                     double horizonS) {
    std::vector<ComingPass> passes;
    for (std::size_t s = 0; s < satellites.size(); ++s) {
        addComingPasses(passes, satellites, s, nowS, horizonS);
    }
    sortByAos(passes);
    return passes;
}

std::string durationText(double seconds) {
    // Rounds to the nearest second and clamps negatives to zero; e.g. 3725.4 s gives 3725, shown
    // as "1:02:05".
    const long total = std::max(0L, std::lround(seconds));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

std::string countdownText(const orbit::Pass& pass, double nowS) {
    // Whole seconds between the times as the clock and the list show them (each rounded to
    // the second), so the countdown steps with the clock's text.
    const double shownNowS = std::round(nowS);
    if (inPass(pass, nowS)) {
        return "in pass " + durationText(std::round(pass.losUnixTimeS) - shownNowS);
    }
    return durationText(std::round(pass.aosUnixTimeS) - shownNowS);
}

std::string localTimeText(double unixTimeS, long utcOffsetS) {
    const long local = std::lround(unixTimeS) + utcOffsetS;
    // The double modulo keeps the time of day within 0..86399 when local is negative; e.g. -60
    // gives 86340, "23:59:00".
    const long ofDay = (local % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", ofDay / 3600, ofDay / 60 % 60,
                  ofDay % 60);
    return text;
}

}  // namespace orbctl
