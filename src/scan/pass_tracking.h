#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cat/transceiver.h"
#include "orbit/doppler.h"
#include "orbit/rotator_route.h"
#include "orbit/satellite_view.h"
#include "orbit/station.h"
#include "orbit/tle.h"
#include "scan/tracking.h"
#include "schedule/satellite_settings.h"
#include "schedule/schedule_table.h"

namespace orbctl {

class SatelliteSettingsStore;

// What the scan follows satellites with: the station, the TLE sets, the elevation at which a
// pass begins and ends, and the most frequency updates per second. Without a station nothing
// is tracked.
struct SkySetup {
    std::optional<orbit::Station> station;
    std::vector<orbit::TleSet> sets;
    double minElevationDeg = 0.0;
    double dopplerRatePerS = 4.0;
    // The reach of the rotator that points the antennas now (what the user gave, the rest as
    // the rotator reports), for the routes the pass view shows; empty: no rotator.
    std::function<orbit::RotatorReach()> rotatorReach;
    // The per-satellite settings whose offsets the pass view's frequencies include; none:
    // the schedule's frequencies as they are.
    const SatelliteSettingsStore* settings = nullptr;
};

// The screen row the tracking status takes: one the satellite functions menu leaves empty,
// just above the scan's own line.
inline constexpr int kTrackingStatusRow = 23;
// The row under the menu's S line that shows a tracked satellite's tone and offsets and the
// keys that keep or clear the offsets.
inline constexpr int kTrackingSettingsRow = 21;

// The settings of each schedule entry's satellite (index 1..24); none for an entry whose
// satellite has none.
using EntrySettings = std::array<std::optional<SatelliteSettings>, ScheduleTable::kSlots>;

// A satellite seen from the station, as the tracking asks about it (orbit::SatelliteView
// answers for a TLE set; tests answer with a script). Times are Unix seconds.
class SkyTrack {
  public:
    virtual ~SkyTrack() = default;
    // True when the satellite is at or above the minimum elevation (false on a model error).
    virtual bool isUp(double unixTimeS) const = 0;
    // The pass in progress at a time, or else the next one within a horizon; nothing when
    // none or on a model error.
    virtual std::optional<orbit::Pass> nextPass(double fromUnixTimeS, double horizonS) const = 0;
    // The ground frequencies for a frequency at the satellite; nothing on a model error.
    virtual std::optional<orbit::DopplerFrequencies> dopplerAt(double frequencyAtSatelliteHz,
                                                               double unixTimeS) const = 0;
    // Look angles at a time.
    virtual orbit::Look lookAt(double unixTimeS) const = 0;
    // How old the satellite's elements are at a time, in days, and what that costs the
    // predictions; fresh (no age) for a track that has no elements.
    virtual ElementAgeNote ageAt(double /*unixTimeS*/) const { return {}; }
};

// One track per schedule entry (index 1..24); none for an entry that is not tracked.
using SkyTracks = std::array<std::unique_ptr<SkyTrack>, ScheduleTable::kSlots>;

// The tracks of a table: an entry is tracked when the station is known and its satellite has
// a TLE set the model takes ("NOSAT" never is). No setup (nullptr): nothing is tracked.
SkyTracks skyTracksFor(const SkySetup* sky, const ScheduleTable& table);

// What the tracking asks the scan to do, in this order: send the frames (CAT on and CAT off
// among them), set an entry up plainly, change the status row, write the notes to the port
// trace.
struct TrackingPlan {
    enum class Row { Keep, Show, Clear };

    std::vector<FrameBytes> frames;
    int plainSetup = 0;  // the entry to set up with sendSatelliteSetup; 0 for none
    Row row = Row::Keep;
    std::string rowText;  // the status row's 79 characters, for Row::Show
    // The settings row's 79 characters (tone, offsets, keys), for Row::Show.
    std::string settingsRowText;
    std::vector<std::string> notes;
    // Offsets the operator kept for a satellite's section, to be saved now.
    struct KeptOffsets {
        std::string section;
        std::int64_t rxOffsetHz = 0;
        std::int64_t txOffsetHz = 0;
    };
    std::optional<KeptOffsets> keep;

    // Adds what a later plan asks for: its frames and notes after these; its row and plain
    // set-up where it asks for one.
    void append(TrackingPlan later);
};

// The scan's side of following satellites, for one run of the scan: a planner that reads no
// clock and sends nothing. An entry is tracked when it has a SkyTrack; its frequencies are
// those at the satellite. While a pass is tracked, CAT stays on and the SAT TX and SAT RX
// frequency frames follow the Doppler shift; at LOS CAT goes off. Times are Unix seconds,
// read by the caller, who carries out every plan returned.
class PassTracker {
  public:
    // settings: those of each entry's satellite. Each update is computed for the middle of
    // the time it will stand (half the shortest time between updates ahead), so the error on
    // the air is centred on zero instead of growing from it.
    PassTracker(const ScheduleTable& table, SkyTracks tracks, double dopplerRatePerS,
                EntrySettings settings = {});

    // True when entry k is tracked.
    bool tracked(int k) const { return tracks_[static_cast<std::size_t>(k)] != nullptr; }
    // True when entry k is tracked and its START TIME is "AOS": it fires at AOS only, never by
    // the clock minute its text would read as. (An untracked entry's "AOS" reads as 0, as any
    // text that does not begin with a number.)
    bool startsAtAos(int k) const { return tracked(k) && isAosStartTime(table_[k].startTime); }
    // The first entry that starts at AOS whose satellite's pass has begun without the entry
    // having fired for it (a pass in progress counts as begun); 0 for none. Every AOS entry
    // whose pass is known is looked at, so one fires in the step in which the clock passes
    // its AOS. A call searches at most one entry's next pass (at the start, after a pass or
    // when the clock was set): the others wait for the calls that follow, which
    // nextMomentS asks for at once.
    int dueAtAos(double unixTimeS);
    // Sets tracked entry k up, both frequencies corrected for this moment, and follows it
    // while its satellite is above the threshold; below it the set-up ends with CAT off. The
    // tracking of an earlier entry ends first. Where the model fails, the plain set-up.
    TrackingPlan fire(int k, double unixTimeS);
    // Ends the tracking (CAT off, status row cleared) if there is one, before another entry's
    // set-up.
    TrackingPlan endTracking();
    // What is due at a time: the links whose frequency moved a 10 Hz step, at most at the
    // update rate; CAT off at LOS or when the model fails. A clock set back or far forward is
    // looked at afresh: tracking goes on while the satellite is up at the new time and ends
    // with CAT off when it is not, and every AOS entry plans its pass from the new time.
    TrackingPlan service(double unixTimeS);
    // A tuning key while tracking (Left/Right, Ctrl+Left/Right, Up/Down): the shift moves
    // and the update follows as the rate allows. False for any other key, or when nothing is
    // tracked.
    bool takeKey(std::string_view key, double unixTimeS);
    // A settings key while tracking: K keeps the keyboard tuning as the satellite's offsets
    // (the plan's `keep` asks for the save; the frequencies stay), Z sets its offsets to zero,
    // A sends its arming tone again for its arming time. An empty plan for any other key, or
    // when nothing is tracked (or, for A, the satellite has no arming tone).
    TrackingPlan settingsKey(std::string_view key, double unixTimeS);
    // The scan stops and sends CAT off itself: the tracking is forgotten and its row cleared.
    TrackingPlan stop();

    // When each entry that fires by the clock next comes due, in Unix seconds (index
    // 1..24; none: it never does), so that the antennas can turn before it starts to where
    // its tracking will begin. A tracked entry whose satellite is up at that moment (or
    // rises within a second of it, as fire takes it) will track the rest of that pass. A
    // start that moved (the next day's, the clock set) is searched again; a call searches
    // at most one entry's pass, and nextMomentS asks for the next call at once while one
    // waits.
    using TimedStarts = std::array<std::optional<double>, ScheduleTable::kSlots>;
    void planTimedStarts(const TimedStarts& startsS);

    bool active() const { return active_.has_value(); }
    // The pass the antennas point for, with its entry: the one tracked, else the earliest
    // that an AOS entry waits for or a timed entry will track from its start (that part of
    // the pass only); nothing when none waits.
    struct PointedPass {
        int k = 0;
        orbit::Pass pass;
    };
    std::optional<PointedPass> passToPointFor() const;
    // The satellite of tracked entry k, as the tracking sees it.
    const SkyTrack& skyTrack(int k) const { return track(k); }
    // The next moment the scan must act for the tracking or an AOS entry; none when nothing
    // waits.
    std::optional<double> nextMomentS() const;

  private:
    struct AosPlan {
        bool searched = false;
        std::optional<orbit::Pass> pass;
        bool fired = false;
        double searchAgainS = 0.0;
        // The plan needs a search that an earlier call left for later.
        bool searchPending = false;
    };
    // A timed entry's next start and the part of its satellite's pass it will track.
    struct TimedPlan {
        std::optional<double> startS;
        bool searched = false;
        std::optional<orbit::Pass> pass;  // from the start to LOS; none: not up then
    };
    struct Active {
        int k = 0;
        double losS = 0.0;
        double nextUpdateS = 0.0;
        TransponderTuning tuning;
        DopplerUpdater updater;
        orbit::Pass pass;  // the pass tracked, LOS as far as it has been followed
        // While the arming tone goes out: when the working tone follows.
        std::optional<double> armingEndsS = std::nullopt;
    };

    // searchesLeft: how many pass searches the call may still make; one is taken when
    // this entry's plan needs one.
    bool aosDue(int k, double unixTimeS, int& searchesLeft);
    const SkyTrack& track(int k) const { return *tracks_[static_cast<std::size_t>(k)]; }
    // The ground frequencies wanted at a time for entry k with a shift; none on a model error.
    std::optional<LinkFrequencies> wanted(int k, const TransponderTuning& tuning,
                                          double unixTimeS) const;
    TrackingPlan clockMoved(double unixTimeS);
    TrackingPlan lost(const std::string& why);
    void planNext(double unixTimeS);
    std::string statusText(double unixTimeS) const;
    // Shows both rows of the tracking in a plan.
    void show(TrackingPlan& plan, double unixTimeS) const;
    const SatelliteSettings* settingsOf(int k) const {
        const auto& settings = settings_[static_cast<std::size_t>(k)];
        return settings ? &*settings : nullptr;
    }
    // How far ahead of its sending an update is computed.
    double aimS() const { return 0.5 / dopplerRatePerS_; }
    const std::string& satellite() const { return table_[active_->k].satellite; }

    const ScheduleTable& table_;
    SkyTracks tracks_;
    double dopplerRatePerS_;
    EntrySettings settings_;
    std::array<AosPlan, ScheduleTable::kSlots> plans_;
    std::array<TimedPlan, ScheduleTable::kSlots> timed_;
    std::optional<Active> active_;
    // The time of the last service, to tell a clock set to another time from its steps.
    std::optional<double> lastServiceS_;
};

}  // namespace orbctl
