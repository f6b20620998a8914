#include "scan/pass_tracking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cat/frames.h"
#include "console/keys.h"
#include "orbit/text.h"
#include "scan/settings_frames.h"
#include "scan/setup_frames.h"

namespace orbctl {
namespace {

// How far ahead an AOS entry looks for its satellite's next pass; without one in that time
// it looks again halfway through.
constexpr double kPassHorizonS = 2.0 * 86400.0;
// The longest a tracked pass goes without looking at the frequencies again, and the time
// over which their rate of change is taken.
constexpr double kLongestUpdateWaitS = 1.0;
constexpr double kRateSpanS = 0.5;
// The pass search finds AOS to within a second: an entry fired at its AOS may find the
// satellite a hair below the threshold, and its pass is still the one beginning now.
constexpr double kAosToleranceS = 1.0;
// The scan looks at the tracking many times a second: a reading further back than this, or
// further ahead than the longest a loaded machine may leave the scan, is a clock set to
// another time (by hand, or by a time service correcting it).
constexpr double kClockBackS = 1.0;
constexpr double kClockAheadS = 10.0;
// A pass search takes up to tens of milliseconds (a deep-space set far from its epoch): one
// call of dueAtAos searches at most this many entries, so the scan reads its keys and the
// ending signals between them; the next call follows at once.
constexpr int kSearchesPerCall = 1;
// A timed entry's start read again within this of the one planned is the same start (the
// step in which it comes due reads it as now); the next one is a day on.
constexpr double kSameStartS = 60.0;

std::string fixed1(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Answers for a TLE set through the orbit model.
class ViewTrack : public SkyTrack {
  public:
    explicit ViewTrack(orbit::SatelliteView view) : view_(std::move(view)) {}
    bool isUp(double unixTimeS) const override { return view_.isUp(unixTimeS); }
    std::optional<orbit::Pass> nextPass(double fromUnixTimeS, double horizonS) const override {
        return view_.nextPass(fromUnixTimeS, horizonS);
    }
    std::optional<orbit::DopplerFrequencies> dopplerAt(double frequencyAtSatelliteHz,
                                                       double unixTimeS) const override {
        return view_.dopplerAt(frequencyAtSatelliteHz, unixTimeS);
    }
    orbit::Look lookAt(double unixTimeS) const override { return view_.lookAt(unixTimeS); }
    ElementAgeNote ageAt(double unixTimeS) const override {
        const orbit::TleSet& set = view_.set();
        return {orbit::elementAge(set, unixTimeS),
                std::fabs(unixTimeS - set.epochUnixTimeS()) / 86400.0};
    }

  private:
    orbit::SatelliteView view_;
};

// A frequency frame of a link at the 10 Hz step; nothing for a link that stays or a
// frequency no frame carries.
void addFrequency(std::vector<FrameBytes>& frames, cat::Vfo vfo, std::optional<double> hz) {
    if (!hz) return;
    const std::optional<std::int64_t> stepHz = stepFrequencyHz(*hz);
    if (!stepHz) return;
    if (const auto frame = cat::frequencyFrame(vfo, *stepHz)) frames.push_back(*frame);
}

}  // namespace

SkyTracks skyTracksFor(const SkySetup* sky, const ScheduleTable& table) {
    SkyTracks tracks;
    if (sky == nullptr || !sky->station) return tracks;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        const ScheduleEntry& entry = table[k];
        if (entry.satellite == "NOSAT") continue;
        const orbit::TleSet* set = orbit::findTleSet(sky->sets, entry.satellite);
        if (set == nullptr) continue;
        orbit::SatelliteView view(*set, *sky->station, sky->minElevationDeg);
        if (view.setupError() != orbit::ModelError::None) continue;
        tracks[static_cast<std::size_t>(k)] = std::make_unique<ViewTrack>(std::move(view));
    }
    return tracks;
}

void TrackingPlan::append(TrackingPlan later) {
    frames.insert(frames.end(), later.frames.begin(), later.frames.end());
    if (later.plainSetup != 0) plainSetup = later.plainSetup;
    if (later.row != Row::Keep) {
        row = later.row;
        rowText = std::move(later.rowText);
        settingsRowText = std::move(later.settingsRowText);
    }
    notes.insert(notes.end(), later.notes.begin(), later.notes.end());
    if (later.keep) keep = std::move(later.keep);
}

PassTracker::PassTracker(const ScheduleTable& table, SkyTracks tracks, double dopplerRatePerS,
                         EntrySettings settings)
    : table_(table),
      tracks_(std::move(tracks)),
      dopplerRatePerS_(dopplerRatePerS),
      settings_(std::move(settings)) {}

int PassTracker::dueAtAos(double unixTimeS) {
    int searchesLeft = kSearchesPerCall;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        if (aosDue(k, unixTimeS, searchesLeft)) return k;
    }
    return 0;
}

bool PassTracker::aosDue(int k, double unixTimeS, int& searchesLeft) {
    if (!startsAtAos(k)) return false;
    AosPlan& plan = plans_[static_cast<std::size_t>(k)];
    const bool passOver = plan.pass && unixTimeS >= plan.pass->losUnixTimeS;
    const bool searchDue = !plan.pass && unixTimeS >= plan.searchAgainS;
    if (!plan.searched || passOver || searchDue) {
        // The search waits for a later call when this one has had its share; until then
        // the entry is not due (its plan is stale).
        if (searchesLeft == 0) {
            plan.searchPending = true;
            return false;
        }
        --searchesLeft;
        plan.searchPending = false;
        plan.searched = true;
        plan.fired = false;
        plan.pass = track(k).nextPass(unixTimeS, kPassHorizonS);
        plan.searchAgainS = unixTimeS + kPassHorizonS / 2.0;
    }
    return plan.pass && !plan.fired && unixTimeS >= plan.pass->aosUnixTimeS;
}

void PassTracker::planTimedStarts(const TimedStarts& startsS) {
    int searchesLeft = kSearchesPerCall;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        TimedPlan& plan = timed_[static_cast<std::size_t>(k)];
        const std::optional<double> startS =
            tracked(k) && !startsAtAos(k) ? startsS[static_cast<std::size_t>(k)] : std::nullopt;
        const bool same =
            startS ? plan.startS && std::fabs(*startS - *plan.startS) < kSameStartS : !plan.startS;
        if (!same) plan = TimedPlan{startS, false, std::nullopt};
        if (!plan.startS || plan.searched || searchesLeft == 0) continue;
        --searchesLeft;
        plan.searched = true;
        // In progress at the start (AOS is then the start), or rising within the tolerance.
        plan.pass = track(k).nextPass(*plan.startS, kAosToleranceS);
    }
}

std::optional<LinkFrequencies> PassTracker::wanted(int k, const TransponderTuning& tuning,
                                                   double unixTimeS) const {
    const ScheduleEntry& entry = table_[k];
    const SatelliteSettings* settings = settingsOf(k);
    const double rxAtSatelliteHz = scheduleFrequencyHz(entry.satRxFreq) +
                                   static_cast<double>(settings ? settings->rxOffsetHz : 0) +
                                   tuning.downlinkShiftHz();
    const double txAtSatelliteHz = scheduleFrequencyHz(entry.satTxFreq) +
                                   static_cast<double>(settings ? settings->txOffsetHz : 0) +
                                   tuning.uplinkShiftHz();
    const auto down = track(k).dopplerAt(rxAtSatelliteHz, unixTimeS);
    const auto up = track(k).dopplerAt(txAtSatelliteHz, unixTimeS);
    if (!down || !up) return std::nullopt;
    // A link the settings leave uncorrected stays at its frequency at the satellite.
    const DopplerLinks links = settings ? settings->doppler : DopplerLinks::Both;
    const bool correctDown = links == DopplerLinks::Both || links == DopplerLinks::Downlink;
    const bool correctUp = links == DopplerLinks::Both || links == DopplerLinks::Uplink;
    return LinkFrequencies{correctDown ? down->downlinkHz : rxAtSatelliteHz,
                           correctUp ? up->uplinkHz : txAtSatelliteHz};
}

TrackingPlan PassTracker::fire(int k, double unixTimeS) {
    TrackingPlan plan = endTracking();
    AosPlan& aos = plans_[static_cast<std::size_t>(k)];
    if (aos.pass && unixTimeS >= aos.pass->aosUnixTimeS && unixTimeS < aos.pass->losUnixTimeS) {
        aos.fired = true;
    }

    const ScheduleEntry& entry = table_[k];
    TransponderTuning tuning(entry.satTxMode, entry.satRxMode);
    const std::optional<LinkFrequencies> corrected = wanted(k, tuning, unixTimeS + aimS());
    if (!corrected) {
        // The model has failed for this time (a decayed satellite): the plain set-up.
        plan.plainSetup = k;
        plan.notes.push_back("track " + entry.satellite + ": no orbit at this time, plain set-up");
        return plan;
    }

    plan.frames.push_back(cat::catOnFrame());
    const std::vector<FrameBytes> setup = setupFrames(
        entry, {stepFrequencyHz(corrected->uplinkHz), stepFrequencyHz(corrected->downlinkHz)});
    plan.frames.insert(plan.frames.end(), setup.begin(), setup.end());

    const SkyTrack& sky = track(k);
    const std::optional<orbit::Pass> pass = sky.nextPass(unixTimeS, kPassHorizonS);
    const bool inPass =
        pass && (sky.isUp(unixTimeS) || pass->aosUnixTimeS <= unixTimeS + kAosToleranceS);
    const SatelliteSettings* settings = settingsOf(k);
    if (!inPass) {
        if (settings != nullptr) {
            const std::vector<FrameBytes> added = settingsFrames(*settings, false);
            plan.frames.insert(plan.frames.end(), added.begin(), added.end());
        }
        plan.frames.push_back(cat::catOffFrame());
        plan.notes.push_back("track " + entry.satellite + " set-up below the horizon: down " +
                             megahertzText(corrected->downlinkHz) + " up " +
                             megahertzText(corrected->uplinkHz) + ", CAT off");
        return plan;
    }
    active_.emplace(
        Active{k, pass->losUnixTimeS, unixTimeS, tuning, DopplerUpdater(dopplerRatePerS_), *pass});
    active_->updater.setupSent(*corrected, unixTimeS);
    if (settings != nullptr) {
        // At AOS the arming tone (if any) goes first; the working tone follows in service.
        const std::vector<FrameBytes> added = settingsFrames(*settings, true);
        plan.frames.insert(plan.frames.end(), added.begin(), added.end());
        if (settings->armingToneTenthsHz) {
            active_->armingEndsS = unixTimeS + settings->armingSeconds;
        }
    }
    show(plan, unixTimeS);
    plan.notes.push_back("track " + entry.satellite + " set-up: down " +
                         megahertzText(corrected->downlinkHz) + " up " +
                         megahertzText(corrected->uplinkHz) + ", LOS in " +
                         fixed1(pass->losUnixTimeS - unixTimeS) + " s");
    if (const ElementAgeNote age = sky.ageAt(unixTimeS); age.age != orbit::ElementAge::Fresh) {
        plan.notes.push_back("track " + entry.satellite + " elements " +
                             std::to_string(std::lround(age.days)) +
                             " days old: " + std::string(orbit::elementAgeText(age.age)));
    }
    planNext(unixTimeS);
    return plan;
}

TrackingPlan PassTracker::endTracking() {
    if (!active_) return {};
    return lost(" ended");
}

TrackingPlan PassTracker::lost(const std::string& why) {
    TrackingPlan plan;
    plan.frames.push_back(cat::catOffFrame());
    plan.notes.push_back("track " + satellite() + why + ", CAT off");
    plan.append(stop());
    return plan;
}

TrackingPlan PassTracker::stop() {
    if (!active_) return {};
    active_.reset();
    TrackingPlan plan;
    plan.row = TrackingPlan::Row::Clear;
    return plan;
}

TrackingPlan PassTracker::clockMoved(double unixTimeS) {
    // Every AOS entry plans its pass from the new time, every timed entry from its start.
    for (AosPlan& aos : plans_) aos = AosPlan{};
    for (TimedPlan& timed : timed_) timed = TimedPlan{};
    if (!active_) return {};
    Active& active = *active_;
    const SkyTrack& sky = track(active.k);
    const std::optional<orbit::Pass> pass =
        sky.isUp(unixTimeS) ? sky.nextPass(unixTimeS, kPassHorizonS) : std::nullopt;
    if (!pass) return lost(" not up at the clock's new time");
    // Still up: the pass in progress is the one being tracked, and the updates go on from
    // the new time.
    AosPlan& aos = plans_[static_cast<std::size_t>(active.k)];
    aos.searched = true;
    aos.pass = pass;
    aos.fired = true;
    active.losS = pass->losUnixTimeS;
    active.pass = *pass;
    active.updater.restartAt(unixTimeS);
    active.nextUpdateS = unixTimeS;
    return {};
}

TrackingPlan PassTracker::service(double unixTimeS) {
    TrackingPlan plan;
    const bool moved = lastServiceS_ && (unixTimeS < *lastServiceS_ - kClockBackS ||
                                         unixTimeS > *lastServiceS_ + kClockAheadS);
    lastServiceS_ = unixTimeS;
    if (moved) plan = clockMoved(unixTimeS);
    if (!active_) return plan;
    Active& active = *active_;
    const SkyTrack& sky = track(active.k);
    if (unixTimeS >= active.losS) {
        const std::optional<orbit::Pass> pass =
            sky.isUp(unixTimeS) ? sky.nextPass(unixTimeS, kPassHorizonS) : std::nullopt;
        if (!pass) {
            plan.append(lost(" LOS"));
            return plan;
        }
        // The search put LOS a moment early: follow on to the LOS found now, which is also
        // the end of the pass its AOS entry fired for (it must not fire again for it).
        active.losS = pass->losUnixTimeS;
        active.pass.losUnixTimeS = active.losS;
        AosPlan& aos = plans_[static_cast<std::size_t>(active.k)];
        if (aos.pass && aos.fired) aos.pass->losUnixTimeS = active.losS;
    }
    if (active.armingEndsS && unixTimeS >= *active.armingEndsS) {
        const SatelliteSettings& settings = *settingsOf(active.k);
        const std::vector<FrameBytes> tone = toneFrames(settings.toneTenthsHz, settings.toneMode);
        plan.frames.insert(plan.frames.end(), tone.begin(), tone.end());
        active.armingEndsS.reset();
        plan.notes.push_back("track " + satellite() + " arming tone ended, working tone");
    }
    if (unixTimeS < active.nextUpdateS) return plan;

    const std::optional<LinkFrequencies> target =
        wanted(active.k, active.tuning, unixTimeS + aimS());
    if (!target) {
        plan.append(lost(": no orbit at this time"));
        return plan;
    }
    const LinkUpdate update = active.updater.update(*target, unixTimeS);
    addFrequency(plan.frames, cat::Vfo::SatTx, update.uplinkHz);
    addFrequency(plan.frames, cat::Vfo::SatRx, update.downlinkHz);
    if (!update.empty()) {
        show(plan, unixTimeS);
        const LinkFrequencies& sent = active.updater.lastSent();
        std::string links = update.downlinkHz && update.uplinkHz ? "both"
                            : update.downlinkHz                  ? "down"
                                                                 : "up";
        plan.notes.push_back("track " + satellite() + " update " + links + ": down " +
                             megahertzText(sent.downlinkHz) + " up " +
                             megahertzText(sent.uplinkHz));
    }
    planNext(unixTimeS);
    return plan;
}

void PassTracker::planNext(double unixTimeS) {
    Active& active = *active_;
    const auto now = wanted(active.k, active.tuning, unixTimeS + aimS());
    const auto later = wanted(active.k, active.tuning, unixTimeS + aimS() + kRateSpanS);
    if (!now || !later) {
        active.nextUpdateS = active.updater.earliestS();
        return;
    }
    const LinkFrequencies rate{(later->downlinkHz - now->downlinkHz) / kRateSpanS,
                               (later->uplinkHz - now->uplinkHz) / kRateSpanS};
    active.nextUpdateS = active.updater.nextUpdateS(*now, rate, unixTimeS, kLongestUpdateWaitS);
}

bool PassTracker::takeKey(std::string_view key, double unixTimeS) {
    if (!active_) return false;
    const std::optional<int> step = TransponderTuning::downlinkStepHz(key);
    if (!step) return false;
    active_->tuning.step(*step);
    active_->nextUpdateS = std::max(unixTimeS, active_->updater.earliestS());
    return true;
}

std::optional<double> PassTracker::nextMomentS() const {
    std::optional<double> next;
    const auto consider = [&next](double moment) {
        if (!next || moment < *next) next = moment;
    };
    if (active_) {
        consider(active_->nextUpdateS);
        consider(active_->losS);
        if (active_->armingEndsS) consider(*active_->armingEndsS);
    }
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        if (!startsAtAos(k)) continue;
        const AosPlan& plan = plans_[static_cast<std::size_t>(k)];
        if (!plan.searched || plan.searchPending) {
            // A search left for a later call: at once (any moment past is now).
            consider(0.0);
            continue;
        }
        if (!plan.pass) {
            consider(plan.searchAgainS);
        } else {
            consider(plan.fired ? plan.pass->losUnixTimeS : plan.pass->aosUnixTimeS);
        }
    }
    for (const TimedPlan& timed : timed_) {
        if (timed.startS && !timed.searched) consider(0.0);
    }
    return next;
}

TrackingPlan PassTracker::settingsKey(std::string_view key, double unixTimeS) {
    TrackingPlan plan;
    if (!active_) return plan;
    Active& active = *active_;
    auto& settings = settings_[static_cast<std::size_t>(active.k)];
    if (isKeyLetter(key, 'A')) {
        if (!settings || !settings->armingToneTenthsHz) return plan;
        plan.frames = toneFrames(settings->armingToneTenthsHz, ToneMode::Encode);
        active.armingEndsS = unixTimeS + settings->armingSeconds;
        plan.notes.push_back("track " + satellite() + " arming tone again");
        return plan;
    }
    const bool keepTuning = isKeyLetter(key, 'K');
    if (!keepTuning && !isKeyLetter(key, 'Z')) return plan;
    if (!settings) {
        settings.emplace();
        settings->name = std::string(orbit::trimBlanks(satellite()));
    }
    if (keepTuning) {
        auto kept = [](std::int64_t offsetHz, int shiftHz) {
            return std::clamp<std::int64_t>(offsetHz + shiftHz, -kLargestOffsetHz,
                                            kLargestOffsetHz);
        };
        settings->rxOffsetHz = kept(settings->rxOffsetHz, active.tuning.downlinkShiftHz());
        settings->txOffsetHz = kept(settings->txOffsetHz, active.tuning.uplinkShiftHz());
        const ScheduleEntry& entry = table_[active.k];
        active.tuning = TransponderTuning(entry.satTxMode, entry.satRxMode);
    } else {
        settings->rxOffsetHz = 0;
        settings->txOffsetHz = 0;
    }
    active.nextUpdateS = std::max(unixTimeS, active.updater.earliestS());
    plan.keep =
        TrackingPlan::KeptOffsets{settings->name, settings->rxOffsetHz, settings->txOffsetHz};
    show(plan, unixTimeS);
    plan.notes.push_back("track " + satellite() + (keepTuning ? " tuning kept" : " offsets zero") +
                         ": RX " + signedHz(settings->rxOffsetHz) + " TX " +
                         signedHz(settings->txOffsetHz) + " Hz");
    return plan;
}

void PassTracker::show(TrackingPlan& plan, double unixTimeS) const {
    plan.row = TrackingPlan::Row::Show;
    plan.rowText = statusText(unixTimeS);
    const SatelliteSettings* settings = settingsOf(active_->k);
    plan.settingsRowText =
        trackingSettingsText(settings != nullptr ? *settings : SatelliteSettings{});
}

std::string PassTracker::statusText(double unixTimeS) const {
    const orbit::Look look = track(active_->k).lookAt(unixTimeS);
    return trackingStatusText(satellite(), look.angles.azimuthDeg, look.angles.elevationDeg,
                              active_->updater.lastSent(), track(active_->k).ageAt(unixTimeS));
}

std::optional<PassTracker::PointedPass> PassTracker::passToPointFor() const {
    if (active_) return PointedPass{active_->k, active_->pass};
    std::optional<PointedPass> next;
    const auto consider = [&next](int k, const orbit::Pass& pass) {
        if (!next || pass.aosUnixTimeS < next->pass.aosUnixTimeS) next = PointedPass{k, pass};
    };
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        const AosPlan& aos = plans_[static_cast<std::size_t>(k)];
        if (startsAtAos(k) && aos.pass && !aos.fired) consider(k, *aos.pass);
        const TimedPlan& timed = timed_[static_cast<std::size_t>(k)];
        if (timed.pass) consider(k, *timed.pass);
    }
    return next;
}

}  // namespace orbctl
