#include "scan/pass_tracking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cat/frames.h"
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

// The frequency frame of a link that moved; nothing for one that stays.
void sendFrequencyOf(CatLink& link, cat::Vfo vfo, std::optional<double> hz) {
    if (!hz) return;
    const std::optional<std::int64_t> stepHz = stepFrequencyHz(*hz);
    if (!stepHz) return;
    if (const auto frame = cat::frequencyFrame(vfo, *stepHz)) link.send(*frame);
}

std::string fixed1(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

PassTracker::PassTracker(Runtime& rt, const ScheduleTable& table, CommandSlots& slots)
    : rt_(rt), table_(table), slots_(slots) {
    const SkySetup* sky = rt.sky;
    if (sky == nullptr || !sky->station) return;
    dopplerRatePerS_ = sky->dopplerRatePerS;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        const ScheduleEntry& entry = table[k];
        if (entry.satellite == "NOSAT") continue;
        const orbit::TleSet* set = orbit::findTleSet(sky->sets, entry.satellite);
        if (set == nullptr) continue;
        orbit::SatelliteView view(*set, *sky->station, sky->minElevationDeg);
        if (view.setupError() != orbit::ModelError::None) continue;
        views_[static_cast<std::size_t>(k)].emplace(std::move(view));
    }
}

int PassTracker::dueAtAos(double unixTimeS) {
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        if (aosDue(k, unixTimeS)) return k;
    }
    return 0;
}

bool PassTracker::aosDue(int k, double unixTimeS) {
    const auto index = static_cast<std::size_t>(k);
    if (!startsAtAos(k)) return false;
    AosPlan& plan = plans_[index];
    const bool passOver = plan.pass && unixTimeS >= plan.pass->losUnixTimeS;
    const bool searchDue = !plan.pass && unixTimeS >= plan.searchAgainS;
    if (!plan.searched || passOver || searchDue) {
        plan.searched = true;
        plan.fired = false;
        plan.pass = views_[index]->nextPass(unixTimeS, kPassHorizonS);
        plan.searchAgainS = unixTimeS + kPassHorizonS / 2.0;
    }
    return plan.pass && !plan.fired && unixTimeS >= plan.pass->aosUnixTimeS;
}

std::optional<LinkFrequencies> PassTracker::wanted(int k, const TransponderTuning& tuning,
                                                   double unixTimeS) const {
    const orbit::SatelliteView& view = *views_[static_cast<std::size_t>(k)];
    const ScheduleEntry& entry = table_[k];
    const auto down =
        view.dopplerAt(scheduleFrequencyHz(entry.satRxFreq) + tuning.downlinkShiftHz(), unixTimeS);
    const auto up =
        view.dopplerAt(scheduleFrequencyHz(entry.satTxFreq) + tuning.uplinkShiftHz(), unixTimeS);
    if (!down || !up) return std::nullopt;
    return LinkFrequencies{down->downlinkHz, up->uplinkHz};
}

void PassTracker::fire(int k, double unixTimeS) {
    endTracking();
    const auto index = static_cast<std::size_t>(k);
    AosPlan& plan = plans_[index];
    if (plan.pass && unixTimeS >= plan.pass->aosUnixTimeS && unixTimeS < plan.pass->losUnixTimeS) {
        plan.fired = true;
    }

    const ScheduleEntry& entry = table_[k];
    TransponderTuning tuning(entry.satTxMode, entry.satRxMode);
    const std::optional<LinkFrequencies> corrected = wanted(k, tuning, unixTimeS);
    if (!corrected) {
        // The model has failed for this time (a decayed satellite): the plain set-up.
        note("track " + entry.satellite + ": no orbit at this time, plain set-up");
        sendSatelliteSetup(rt_.link, entry, slots_);
        return;
    }

    CatLink& link = rt_.link;
    link.catOn();
    for (const FrameBytes& frame : setupFrames(entry, {stepFrequencyHz(corrected->uplinkHz),
                                                       stepFrequencyHz(corrected->downlinkHz)})) {
        link.send(frame);
    }

    const orbit::SatelliteView& view = *views_[index];
    const std::optional<orbit::Pass> pass = view.nextPass(unixTimeS, kPassHorizonS);
    const bool inPass =
        pass && (view.isUp(unixTimeS) || pass->aosUnixTimeS <= unixTimeS + kAosToleranceS);
    if (!inPass) {
        link.catOff();
        note("track " + entry.satellite + " set-up below the horizon: down " +
             megahertzText(corrected->downlinkHz) + " up " + megahertzText(corrected->uplinkHz) +
             ", CAT off");
        return;
    }
    active_.emplace(
        Active{k, pass->losUnixTimeS, unixTimeS, tuning, DopplerUpdater(dopplerRatePerS_)});
    active_->updater.setupSent(*corrected, unixTimeS);
    showStatus(unixTimeS);
    note("track " + entry.satellite + " set-up: down " + megahertzText(corrected->downlinkHz) +
         " up " + megahertzText(corrected->uplinkHz) + ", LOS in " +
         fixed1(pass->losUnixTimeS - unixTimeS) + " s");
    planNext(unixTimeS);
}

void PassTracker::endTracking() {
    if (!active_) return;
    rt_.link.catOff();
    note("track " + table_[active_->k].satellite + " ended, CAT off");
    stop();
}

void PassTracker::stop() {
    if (!active_) return;
    clearStatus();
    active_.reset();
}

void PassTracker::service(double unixTimeS) {
    if (!active_) return;
    Active& active = *active_;
    const orbit::SatelliteView& view = *views_[static_cast<std::size_t>(active.k)];
    if (unixTimeS >= active.losS) {
        const std::optional<orbit::Pass> pass =
            view.isUp(unixTimeS) ? view.nextPass(unixTimeS, kPassHorizonS) : std::nullopt;
        if (!pass) {
            rt_.link.catOff();
            note("track " + table_[active.k].satellite + " LOS, CAT off");
            stop();
            return;
        }
        // The search put LOS a moment early: follow on to the LOS found now.
        active.losS = pass->losUnixTimeS;
    }
    if (unixTimeS < active.nextUpdateS) return;

    const std::optional<LinkFrequencies> target = wanted(active.k, active.tuning, unixTimeS);
    if (!target) {
        rt_.link.catOff();
        note("track " + table_[active.k].satellite + ": no orbit at this time, CAT off");
        stop();
        return;
    }
    const LinkUpdate update = active.updater.update(*target, unixTimeS);
    sendFrequencyOf(rt_.link, cat::Vfo::SatTx, update.uplinkHz);
    sendFrequencyOf(rt_.link, cat::Vfo::SatRx, update.downlinkHz);
    if (!update.empty()) {
        showStatus(unixTimeS);
        const LinkFrequencies& sent = active.updater.lastSent();
        std::string links = update.downlinkHz && update.uplinkHz ? "both"
                            : update.downlinkHz                  ? "down"
                                                                 : "up";
        note("track " + table_[active.k].satellite + " update " + links + ": down " +
             megahertzText(sent.downlinkHz) + " up " + megahertzText(sent.uplinkHz));
    }
    planNext(unixTimeS);
}

void PassTracker::planNext(double unixTimeS) {
    Active& active = *active_;
    const auto now = wanted(active.k, active.tuning, unixTimeS);
    const auto later = wanted(active.k, active.tuning, unixTimeS + kRateSpanS);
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
    }
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        const auto index = static_cast<std::size_t>(k);
        if (!startsAtAos(k)) continue;
        const AosPlan& plan = plans_[index];
        if (!plan.searched) continue;
        if (!plan.pass) {
            consider(plan.searchAgainS);
        } else {
            consider(plan.fired ? plan.pass->losUnixTimeS : plan.pass->aosUnixTimeS);
        }
    }
    return next;
}

void PassTracker::showStatus(double unixTimeS) {
    const Active& active = *active_;
    const orbit::Look look = views_[static_cast<std::size_t>(active.k)]->lookAt(unixTimeS);
    Console& console = rt_.console;
    console.setColor(0, 11);
    console.moveCursor(kTrackingStatusRow, 1);
    console.printText(trackingStatusText(table_[active.k].satellite, look.angles.azimuthDeg,
                                         look.angles.elevationDeg, active.updater.lastSent()));
}

void PassTracker::clearStatus() {
    Console& console = rt_.console;
    console.setColor(0, 11);
    console.moveCursor(kTrackingStatusRow, 1);
    console.printText(std::string(79, ' '));
}

void PassTracker::note(const std::string& text) const {
    if (rt_.traceNote) rt_.traceNote(text);
}

}  // namespace orbctl
