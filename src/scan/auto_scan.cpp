#include "scan/auto_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "console/clock.h"
#include "console/clock_line.h"
#include "console/keys.h"
#include "console/run_error.h"
#include "scan/pass_tracking.h"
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

// Carries out what the tracking planned: frames, a plain set-up, the status row, the notes.
void apply(ScanServices& scan, const ScheduleTable& table, CommandSlots& slots,
           const TrackingPlan& plan) {
    for (const FrameBytes& frame : plan.frames) scan.link.send(frame);
    if (plan.plainSetup != 0) {
        const ScheduleEntry& entry = table[plan.plainSetup];
        sendSatelliteSetup(
            scan.link, entry, slots,
            scan.settings != nullptr ? scan.settings->find(entry.satellite) : nullptr);
    }
    Console& console = scan.console;
    if (plan.row != TrackingPlan::Row::Keep) {
        const bool show = plan.row == TrackingPlan::Row::Show;
        console.setColor(0, 11);
        console.moveCursor(kTrackingStatusRow, 1);
        console.printText(show ? plan.rowText : std::string(79, ' '));
        console.moveCursor(kTrackingSettingsRow, 1);
        console.printText(show ? plan.settingsRowText : std::string(79, ' '));
    }
    for (const std::string& note : plan.notes) scan.trace.note(note);
    if (plan.keep) {
        std::string failure = "no settings file on this drive";
        if (scan.settings != nullptr) {
            try {
                scan.settings->keepOffsets(plan.keep->section, plan.keep->rxOffsetHz,
                                           plan.keep->txOffsetHz);
                failure.clear();
            } catch (const RunError& error) {
                failure = std::string(errorMessage(error.number()));
            }
        }
        if (!failure.empty()) {
            // The tracking goes on with the offsets; only the file could not take them.
            std::string text = "OFFSETS NOT SAVED IN SATPARAM.INI: " + failure;
            text.resize(79, ' ');
            console.setColor(0, 11);
            console.moveCursor(kTrackingSettingsRow, 1);
            console.printText(text);
            scan.trace.note("SATPARAM.INI: offsets not saved: " + failure);
        }
    }
}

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

void showStatusLine(Console& console, const ScheduleEntry& entry) {
    console.moveCursor(24, 50);
    console.printText("S-STOP  TIME=");
    console.printText(entry.startTime);
    console.printText(" SAT=");
    console.printText(entry.satellite);
}

}  // namespace

void autoScan(ScanServices& scan, const ScheduleTable& table, CommandSlots& slots) {
    Console& console = scan.console;
    scan.link.catOff();
    console.selectTextMode();
    console.setColor(0, 11);

    FiredThisMinute fired;
    PassTracker tracker(
        table, skyTracksFor(scan.sky, table),
        scan.sky != nullptr ? scan.sky->dopplerRatePerS : SkySetup{}.dopplerRatePerS,
        entrySettings(scan, table));
    int k = 1;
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
        apply(scan, table, slots, tracker.service(nowS));

        const int clockMinute = clockMinuteOf(timeText(now));
        fired.enterMinute(clockMinute);
        const int atAos = tracker.dueAtAos(nowS);
        if (atAos != 0 || (!tracker.startsAtAos(k) && entryDue(table, k, clockMinute, fired))) {
            const int due = atAos != 0 ? atAos : k;
            if (atAos == 0) fired.add(k);
            if (tracker.tracked(due)) {
                apply(scan, table, slots, tracker.fire(due, nowS));
            } else {
                apply(scan, table, slots, tracker.endTracking());
                sendSatelliteSetup(
                    scan.link, table[due], slots,
                    scan.settings != nullptr ? scan.settings->find(table[due].satellite) : nullptr);
            }
            console.setColor(0, 11);
            k = 1;
            continue;
        }

        showStatusLine(console, table[k]);
        console.moveCursor(24, 23);
        console.printText("SCAN ON AT FILE ");
        console.printNumber(static_cast<float>(k));

        console.wakeAt(stepStartMs + kStepMs);
        if (auto due = msUntilNextDue(table, now, fired)) {
            console.wakeAt(stepStartMs + *due);
            if (*due > kPortLeadMs) console.wakeAt(stepStartMs + *due - kPortLeadMs);
            if (*due > 0 && *due <= kPortLeadMs) scan.link.prepareCatOn();
        }
        // The next AOS or Doppler update, on the monotonic scale of the wait.
        if (auto nextS = tracker.nextMomentS()) {
            const double aheadMs = std::max(0.0, (*nextS - nowS) * 1000.0);
            console.wakeAt(stepStartMs + static_cast<std::int64_t>(std::ceil(aheadMs)));
        }
        const std::string key = console.pollKey();
        if (isKeyLetter(key, 'S')) {
            apply(scan, table, slots, tracker.stop());
            scan.link.catOff();
            return;
        }
        const double keyS = console.clock().unixTimeS();
        if (!tracker.takeKey(key, keyS)) apply(scan, table, slots, tracker.settingsKey(key, keyS));
        k = k % ScheduleTable::kEntries + 1;
    }
}

}  // namespace orbctl
