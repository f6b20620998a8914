#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cat/command_slots.h"
#include "orbit/satellite_view.h"
#include "orbit/station.h"
#include "orbit/tle.h"
#include "scan/tracking.h"
#include "schedule/schedule_table.h"
#include "shell/runtime.h"

namespace orbctl {

// What the scan follows satellites with: the station, the TLE sets, the elevation at which a
// pass begins and ends, and the most frequency updates per second. Without a station nothing
// is tracked.
struct SkySetup {
    std::optional<orbit::Station> station;
    std::vector<orbit::TleSet> sets;
    double minElevationDeg = 0.0;
    double dopplerRatePerS = 4.0;
};

// The screen row the tracking status takes: one the satellite functions menu leaves empty,
// just above the scan's own line.
inline constexpr int kTrackingStatusRow = 23;

// The scan's side of following satellites, for one run of the scan. An entry is tracked when
// its satellite has a TLE set and the station is known; its frequencies are those at the
// satellite. While a pass is tracked, CAT stays on and the SAT TX and SAT RX frequency frames
// follow the Doppler shift; at LOS CAT goes off. Times are Unix seconds, read by the caller.
class PassTracker {
  public:
    PassTracker(Runtime& rt, const ScheduleTable& table, CommandSlots& slots);

    // True when entry k is tracked.
    bool tracked(int k) const { return views_[static_cast<std::size_t>(k)].has_value(); }
    // True when entry k is tracked and its START TIME is "AOS": it fires at AOS only, never by
    // the clock minute its text would read as. (An untracked entry's "AOS" reads as 0, as any
    // text that does not begin with a number.)
    bool startsAtAos(int k) const { return tracked(k) && isAosStartTime(table_[k].startTime); }
    // The first entry that starts at AOS whose satellite's pass has begun without the entry
    // having fired for it (a pass in progress counts as begun); 0 for none. Only tracked
    // entries start at AOS. Every AOS entry is looked at, so one fires in the step in which
    // the clock passes its AOS.
    int dueAtAos(double unixTimeS);
    // Sets tracked entry k up, both frequencies corrected for this moment, and follows it
    // while its satellite is above the threshold; below it the set-up ends with CAT off. The
    // tracking of an earlier entry ends first.
    void fire(int k, double unixTimeS);
    // Ends the tracking (CAT off, status row cleared) if there is one, before another entry's
    // set-up.
    void endTracking();
    // Sends what is due at a time: the links whose frequency moved a 10 Hz step, at most at
    // the update rate, or CAT off at LOS.
    void service(double unixTimeS);
    // A tuning key while tracking (Left/Right, Ctrl+Left/Right, Up/Down): the shift moves
    // and the update follows as the rate allows. False for any other key, or when nothing is
    // tracked.
    bool takeKey(std::string_view key, double unixTimeS);
    // The scan stops and sends CAT off itself: the tracking is forgotten and its row cleared.
    void stop();

    bool active() const { return active_.has_value(); }
    // The next moment the scan must act for the tracking or an AOS entry; none when nothing
    // waits.
    std::optional<double> nextMomentS() const;

  private:
    bool aosDue(int k, double unixTimeS);

    struct AosPlan {
        bool searched = false;
        std::optional<orbit::Pass> pass;
        bool fired = false;
        double searchAgainS = 0.0;
    };
    struct Active {
        int k = 0;
        double losS = 0.0;
        double nextUpdateS = 0.0;
        TransponderTuning tuning;
        DopplerUpdater updater;
    };

    // The ground frequencies wanted at a time for entry k with a shift; none on a model error.
    std::optional<LinkFrequencies> wanted(int k, const TransponderTuning& tuning,
                                          double unixTimeS) const;
    void planNext(double unixTimeS);
    void showStatus(double unixTimeS);
    void clearStatus();
    void note(const std::string& text) const;

    Runtime& rt_;
    const ScheduleTable& table_;
    CommandSlots& slots_;
    double dopplerRatePerS_ = 4.0;
    std::array<std::optional<orbit::SatelliteView>, ScheduleTable::kSlots> views_;
    std::array<AosPlan, ScheduleTable::kSlots> plans_;
    std::optional<Active> active_;
};

}  // namespace orbctl
