#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/clock.h"
#include "orbit/satellite_view.h"
#include "scan/pass_tracking.h"
#include "schedule/schedule_table.h"

// The coming passes of the schedule's satellites, as the pass view lists them, and the texts
// of its columns. Pure: the time comes in as a number.
namespace orbctl {

// The satellites of the schedule that can be predicted: one view for each TLE set that an
// entry names, with the first entry naming it.
struct ScheduleSatellite {
    int entry = 0;
    std::string name;  // as the entry writes it, blanks trimmed
    orbit::SatelliteView view;
};

// Why there is no list to show.
enum class PassListProblem {
    None,
    NoStation,   // ORBCTL_QTH is not set
    NoElements,  // no schedule entry names a satellite with a TLE set
};

// The satellites of the schedule's entries (NOSAT left out) that have a usable TLE set, or
// the reason there are none.
struct ScheduleSky {
    PassListProblem problem = PassListProblem::None;
    std::vector<ScheduleSatellite> satellites;
};
ScheduleSky scheduleSky(const SkySetup* sky, const ScheduleTable& table);

// One coming pass: which satellite (an index into ScheduleSky::satellites) and when.
struct ComingPass {
    std::size_t satellite = 0;
    orbit::Pass pass;
    // The way the rotator will turn for this pass; empty while no rotator route is planned.
    std::string route;
};

// The passes that have not ended at nowS and begin within the horizon, sorted by AOS. A pass
// in progress keeps its real AOS when it began less than a look-back ago.
std::vector<ComingPass> comingPasses(const std::vector<ScheduleSatellite>& satellites, double nowS,
                                     double horizonS);
// The same for one satellite (an index into satellites), appended unsorted: a search cut
// into steps, one satellite each.
void addComingPasses(std::vector<ComingPass>& passes,
                     const std::vector<ScheduleSatellite>& satellites, std::size_t satellite,
                     double nowS, double horizonS);
void sortByAos(std::vector<ComingPass>& passes);

// The countdown column: the time to AOS ("12:34", "1:02:03"), or during the pass "in pass"
// and the time to LOS ("in pass 5:12"); whole seconds between the times rounded as shown.
std::string countdownText(const orbit::Pass& pass, double nowS);
// Minutes and seconds, with hours in front from an hour on ("5:07", "1:02:03"); a negative
// time counts as 0.
std::string durationText(double seconds);
// The local time of day (HH:MM:SS) at a moment, with the time zone's offset from UTC at that
// moment (Clock::utcOffsetSAt), rounded to the nearest second.
std::string localTimeText(double unixTimeS, long utcOffsetS);

// True when nowS lies within the pass.
inline bool inPass(const orbit::Pass& pass, double nowS) {
    return nowS >= pass.aosUnixTimeS && nowS < pass.losUnixTimeS;
}

}  // namespace orbctl
