#include "scan/auto_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "console/clock.h"
#include "console/clock_line.h"
#include "console/keys.h"
#include "console/run_error.h"
#include "console/screen.h"
#include "console/wait_service.h"
#include "scan/pass_tracking.h"
#include "scan/pass_view.h"
#include "scan/rotator_pilot.h"
#include "scan/scan_state.h"
#include "scan/setup_frames.h"
#include "scan/tracking.h"

namespace orbctl {
namespace {

// The pace of the steps that do not fire: the key test of each waits until this long after
// the step began, or less when an entry comes due sooner. Fifteen steps a second move the
// entry counter smoothly; each shown step also wakes the terminal's reader, which may take
// the processor from the scan for a moment, so a faster pace would cost more wake-ups than
// it shows. While an entry is due the steps follow at once, so it fires within a pass of
// steps that do not wait.
constexpr std::int64_t kStepMs = 66;
// How long before an entry comes due the port is reopened for its CAT on: the reopen (the
// close's pause, the checks that no other program holds the port) takes milliseconds that
// would otherwise delay the first frame after the minute begins.
constexpr std::int64_t kPortLeadMs = 40;

// The settings of each entry's satellite, found by its SATELLITE or its TLE set's name.
EntrySettings entrySettings(const ScanServices& scan, const ScheduleTable& table) {
    EntrySettings settings;
    if (scan.settings == nullptr) return settings;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        const std::string& satellite = table[k].satellite;
        const orbit::TleSet* set =
            scan.sky != nullptr ? orbit::findTleSet(scan.sky->sets, satellite) : nullptr;
        if (const SatelliteSettings* found =
                scan.settings->find(satellite, set != nullptr ? set->name : "")) {
            settings[static_cast<std::size_t>(k)] = *found;
        }
    }
    return settings;
}

// When each entry next comes due by the clock, in Unix seconds, from a reading.
PassTracker::TimedStarts timedStartsOf(const ScheduleTable& table, const LocalTime& now,
                                       double nowS, const FiredThisMinute& fired) {
    PassTracker::TimedStarts starts;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        if (const auto ms = msUntilEntryDue(table, k, now, fired)) {
            starts[static_cast<std::size_t>(k)] = nowS + static_cast<double>(*ms) / 1000.0;
        }
    }
    return starts;
}

// The scan's side of the antennas' rotator: names the pass to point for on every step (a
// timed entry's as well as an AOS entry's, so both are turned to before they start), shows
// the rotator's row when it changes, and leaves the rotator without a pass (to park) when
// the scan ends, however it ends, since the tracks it points along end with the scan.
class RotatorRow {
  public:
    RotatorRow(Console& console, RotatorPilot* pilot, const ScheduleTable& table,
               PassTracker& tracker)
        : console_(console), pilot_(pilot), table_(table), tracker_(tracker) {}
    ~RotatorRow() {
        if (pilot_ != nullptr) pilot_->noPass();
    }
    RotatorRow(const RotatorRow&) = delete;
    RotatorRow& operator=(const RotatorRow&) = delete;

    // Names the pass to point for at a reading; draws the row when the scan screen is shown.
    void step(const LocalTime& now, double nowS, const FiredThisMinute& fired, bool hidden) {
        if (pilot_ == nullptr) return;
        tracker_.planTimedStarts(timedStartsOf(table_, now, nowS, fired));
        if (const auto pointed = tracker_.passToPointFor()) {
            pilot_->pointFor(table_[pointed->k].satellite, tracker_.skyTrack(pointed->k),
                             pointed->pass);
        } else {
            pilot_->noPass();
        }
        if (hidden) return;
        const std::string row = pilot_->statusText();
        if (row == shown_) return;
        shown_ = row;
        console_.setColor(0, 11);
        console_.moveCursor(kRotatorStatusRow, 1);
        console_.printText(row);
    }

  private:
    Console& console_;
    RotatorPilot* pilot_;
    const ScheduleTable& table_;
    PassTracker& tracker_;
    std::string shown_;
};

// The status line writes over the previous one without clearing. An entry that starts at AOS
// blanks the rest of the row as well: its START TIME word is shorter than the four digits
// shown before it, and a leftover letter would read as part of its satellite's name.
void showStatusLine(Console& console, const ScheduleEntry& entry, bool startsAtAos) {
    console.moveCursor(24, 50);
    console.printText("S-STOP  TIME=");
    console.printText(entry.startTime);
    console.printText(" SAT=");
    console.printText(entry.satellite);
    const int column = console.screen().cursorColumn();
    if (startsAtAos && column <= Screen::kColumns) {
        console.printText(
            std::string(static_cast<std::size_t>(Screen::kColumns + 1 - column), ' '));
    }
}

// One run of the scan: what it has fired and tracks, and the entry it looks at.
class ScanRun {
  public:
    ScanRun(ScanServices& scan, const ScheduleTable& table, CommandSlots& slots)
        : scan_(scan),
          table_(table),
          slots_(slots),
          tracker_(table, skyTracksFor(scan.sky, table),
                   scan.sky != nullptr ? scan.sky->dopplerRatePerS : SkySetup{}.dopplerRatePerS,
                   entrySettings(scan, table)),
          rotator_(scan.console, scan.rotator, table, tracker_) {}

    // The scan screen until S; P shows the pass view over it with the scan going on.
    void run();

  private:
    class Underneath;

    // Carries out what the tracking planned: frames, a plain set-up, the status row, the
    // notes. While the pass view is shown the row is only remembered.
    void apply(const TrackingPlan& plan);
    void drawTrackingRows(TrackingPlan::Row row, const std::string& text,
                          const std::string& settingsText);
    // Saves the tuning kept as the satellite's offsets; a failure is said on the settings row.
    void keepOffsets(const TrackingPlan::KeptOffsets& keep);
    // Sets an entry up without tracking, with its satellite's settings.
    void plainSetup(int k);
    // The entry due at a reading: an AOS entry whose pass has begun, else the first entry
    // from entry k on whose start minute has come; 0 for none.
    int dueEntry(int clockMinute, double nowS, bool& atAos);
    // Sets an entry up (tracked or plain); the scan then starts again at entry 1.
    void fire(int due, bool atAos, double nowS);
    // After a set-up, before the next step: one turn of the wait that does not sleep, so the
    // ending signals, Ctrl+C and the other services are looked at between the set-ups of a
    // burst (many entries due at once) instead of after the last. A key read here is kept
    // for the key test of the next step that has one, as if it had waited in the keyboard.
    void lookBetweenSetUps();
    // True when an S read between set-ups waits for its key test: no entry fires until then,
    // so the scan stops after the set-up it was pressed in, never within one.
    bool stopWaits() const;
    // The moments on the monotonic scale at which the scan must act, seen from a reading:
    // an entry's start minute (and the port's reopen just before it), the next AOS or
    // Doppler update.
    void askWakeUps(const LocalTime& now, double nowS, std::int64_t monotonicMs,
                    const std::function<void(std::int64_t)>& wakeAt) const;
    // The pass view over the scan screen; the screen comes back as the scan has it.
    void viewPasses();

    ScanServices& scan_;
    const ScheduleTable& table_;
    CommandSlots& slots_;
    FiredThisMinute fired_;
    PassTracker tracker_;
    RotatorRow rotator_;
    int k_ = 1;
    bool hidden_ = false;
    std::deque<std::string> heldKeys_;
    // The last change of the tracking row while hidden.
    TrackingPlan::Row hiddenRow_ = TrackingPlan::Row::Keep;
    std::string hiddenRowText_;
    std::string hiddenSettingsText_;
};

// The scan while another screen is shown: a service of the one wait that fires the entries
// and follows the pass at the moments the scan would, without drawing.
class ScanRun::Underneath : public WaitService {
  public:
    explicit Underneath(ScanRun& scan) : scan_(scan) {}

    std::optional<std::int64_t> serviceDueMs() override {
        Clock& clock = scan_.scan_.console.clock();
        std::optional<std::int64_t> earliest;
        scan_.askWakeUps(clock.now(), clock.unixTimeS(), clock.monotonicMs(),
                         [&earliest](std::int64_t ms) {
                             if (!earliest || ms < *earliest) earliest = ms;
                         });
        return earliest;
    }

    // At most one set-up per call: when more entries are due, serviceDueMs asks for the
    // next call at once, and the wait looks at the keys and the ending signals in between.
    void service() override {
        Clock& clock = scan_.scan_.console.clock();
        const LocalTime now = clock.now();
        const double nowS = clock.unixTimeS();
        scan_.apply(scan_.tracker_.service(nowS));
        scan_.rotator_.step(now, nowS, scan_.fired_, true);
        bool atAos = false;
        const int due = scan_.dueEntry(clockMinuteOf(timeText(now)), nowS, atAos);
        if (due != 0) {
            scan_.fire(due, atAos, nowS);
            return;
        }
        if (auto ms = msUntilNextDue(scan_.table_, now, scan_.fired_)) {
            if (*ms > 0 && *ms <= kPortLeadMs) scan_.scan_.link.prepareCatOn();
        }
    }

  private:
    ScanRun& scan_;
};

void ScanRun::apply(const TrackingPlan& plan) {
    for (const FrameBytes& frame : plan.frames) scan_.link.send(frame);
    if (plan.plainSetup != 0) plainSetup(plan.plainSetup);
    if (plan.row != TrackingPlan::Row::Keep) {
        if (hidden_) {
            hiddenRow_ = plan.row;
            hiddenRowText_ = plan.rowText;
            hiddenSettingsText_ = plan.settingsRowText;
        } else {
            drawTrackingRows(plan.row, plan.rowText, plan.settingsRowText);
        }
    }
    for (const std::string& note : plan.notes) scan_.trace.note(note);
    if (plan.keep) keepOffsets(*plan.keep);
}

void ScanRun::plainSetup(int k) {
    const ScheduleEntry& entry = table_[k];
    sendSatelliteSetup(scan_.link, entry, slots_,
                       scan_.settings != nullptr ? scan_.settings->find(entry.satellite) : nullptr);
}

void ScanRun::keepOffsets(const TrackingPlan::KeptOffsets& keep) {
    std::string failure = "no settings file on this drive";
    if (scan_.settings != nullptr) {
        try {
            scan_.settings->keepOffsets(keep.section, keep.rxOffsetHz, keep.txOffsetHz);
            return;
        } catch (const RunError& error) {
            failure = std::string(errorMessage(error.number()));
        }
    }
    // The tracking goes on with the offsets; only the file could not take them.
    std::string text = "OFFSETS NOT SAVED IN SATPARAM.INI: " + failure;
    text.resize(79, ' ');
    scan_.trace.note("SATPARAM.INI: offsets not saved: " + failure);
    // The keys that keep offsets reach the scan only while its screen is shown.
    if (hidden_) return;
    Console& console = scan_.console;
    console.setColor(0, 11);
    console.moveCursor(kTrackingSettingsRow, 1);
    console.printText(text);
}

void ScanRun::drawTrackingRows(TrackingPlan::Row row, const std::string& text,
                               const std::string& settingsText) {
    const bool show = row == TrackingPlan::Row::Show;
    Console& console = scan_.console;
    console.setColor(0, 11);
    console.moveCursor(kTrackingStatusRow, 1);
    console.printText(show ? text : std::string(79, ' '));
    console.moveCursor(kTrackingSettingsRow, 1);
    console.printText(show ? settingsText : std::string(79, ' '));
}

int ScanRun::dueEntry(int clockMinute, double nowS, bool& atAos) {
    fired_.enterMinute(clockMinute);
    if (const int k = tracker_.dueAtAos(nowS); k != 0) {
        atAos = true;
        return k;
    }
    atAos = false;
    // The steps go on from entry k while the scan is not shown: the first entry they would
    // reach is the one that fires.
    for (int i = 0; i < ScheduleTable::kEntries; ++i) {
        const int k = (k_ - 1 + i) % ScheduleTable::kEntries + 1;
        if (!tracker_.startsAtAos(k) && entryDue(table_, k, clockMinute, fired_)) return k;
    }
    return 0;
}

void ScanRun::fire(int due, bool atAos, double nowS) {
    if (!atAos) fired_.add(due);
    if (tracker_.tracked(due)) {
        apply(tracker_.fire(due, nowS));
    } else {
        apply(tracker_.endTracking());
        plainSetup(due);
    }
    k_ = 1;
}

void ScanRun::lookBetweenSetUps() {
    Console& console = scan_.console;
    console.wakeAt(console.clock().monotonicMs());
    std::string key = console.pollKey();
    if (!key.empty()) heldKeys_.push_back(std::move(key));
}

bool ScanRun::stopWaits() const {
    return std::any_of(heldKeys_.begin(), heldKeys_.end(),
                       [](const std::string& key) { return isKeyLetter(key, 'S'); });
}

void ScanRun::askWakeUps(const LocalTime& now, double nowS, std::int64_t monotonicMs,
                         const std::function<void(std::int64_t)>& wakeAt) const {
    if (auto due = msUntilNextDue(table_, now, fired_)) {
        wakeAt(monotonicMs + *due);
        if (*due > kPortLeadMs) wakeAt(monotonicMs + *due - kPortLeadMs);
    }
    // The next AOS or Doppler update, on the monotonic scale of the wait.
    if (auto nextS = tracker_.nextMomentS()) {
        const double aheadMs = std::max(0.0, (*nextS - nowS) * 1000.0);
        wakeAt(monotonicMs + static_cast<std::int64_t>(std::ceil(aheadMs)));
    }
}

void ScanRun::viewPasses() {
    Console& console = scan_.console;
    const Screen scanScreen = console.screen();
    hidden_ = true;
    Underneath underneath(*this);
    console.addWaitService(underneath);
    try {
        passView(console, scan_.sky, table_);
    } catch (...) {
        console.removeWaitService(underneath);
        throw;
    }
    console.removeWaitService(underneath);
    hidden_ = false;
    console.screen().restore(scanScreen);
    if (hiddenRow_ != TrackingPlan::Row::Keep) {
        drawTrackingRows(hiddenRow_, hiddenRowText_, hiddenSettingsText_);
        hiddenRow_ = TrackingPlan::Row::Keep;
    }
}

void ScanRun::run() {
    Console& console = scan_.console;
    scan_.link.catOff();
    console.selectTextMode();
    console.setColor(0, 11);

    for (;;) {
        // One reading serves the display, the comparison and the next due moment, so a step
        // near the turn of an hour never pairs the hours of one reading with the minutes of
        // the next.
        const LocalTime now = console.clock().now();
        const std::int64_t stepStartMs = console.clock().monotonicMs();
        const double nowS = console.clock().unixTimeS();
        drawClockLine(console, now);
        console.selectTextMode();
        console.setColor(0, 11);
        apply(tracker_.service(nowS));
        rotator_.step(now, nowS, fired_, false);

        const int clockMinute = clockMinuteOf(timeText(now));
        fired_.enterMinute(clockMinute);
        const int atAos = tracker_.dueAtAos(nowS);
        if (!stopWaits() && (atAos != 0 || (!tracker_.startsAtAos(k_) &&
                                            entryDue(table_, k_, clockMinute, fired_)))) {
            fire(atAos != 0 ? atAos : k_, atAos != 0, nowS);
            console.setColor(0, 11);
            lookBetweenSetUps();
            continue;
        }

        showStatusLine(console, table_[k_], tracker_.startsAtAos(k_));
        console.moveCursor(24, 23);
        console.printText("SCAN ON AT FILE ");
        console.printNumber(static_cast<float>(k_));

        if (auto due = msUntilNextDue(table_, now, fired_)) {
            if (*due > 0 && *due <= kPortLeadMs) scan_.link.prepareCatOn();
        }
        std::string key;
        if (heldKeys_.empty()) {
            console.wakeAt(stepStartMs + kStepMs);
            askWakeUps(now, nowS, stepStartMs, [&console](std::int64_t ms) { console.wakeAt(ms); });
            key = console.pollKey();
        } else {
            key = std::move(heldKeys_.front());
            heldKeys_.pop_front();
        }
        if (isKeyLetter(key, 'S')) {
            apply(tracker_.stop());
            scan_.link.catOff();
            return;
        }
        if (isKeyLetter(key, 'P')) viewPasses();
        const double keyS = console.clock().unixTimeS();
        if (!tracker_.takeKey(key, keyS)) apply(tracker_.settingsKey(key, keyS));
        k_ = k_ % ScheduleTable::kEntries + 1;
    }
}

}  // namespace

void autoScan(ScanServices& scan, const ScheduleTable& table, CommandSlots& slots) {
    ScanRun(scan, table, slots).run();
}

}  // namespace orbctl
