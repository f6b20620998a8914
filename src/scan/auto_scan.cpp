#include "scan/auto_scan.h"

#include <string>

#include "cat/cat_codes.h"
#include "console/clock.h"
#include "console/clock_line.h"
#include "console/keys.h"
#include "scan/scan_state.h"
#include "scan/setup_frames.h"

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

void showStatusLine(Console& console, const ScheduleEntry& entry) {
    console.moveCursor(24, 50);
    console.printText("S-STOP  TIME=");
    console.printText(entry.startTime);
    console.printText(" SAT=");
    console.printText(entry.satellite);
}

}  // namespace

void sendSatelliteSetup(CatLink& link, const ScheduleEntry& entry, CommandSlots& slots) {
    link.catOn();
    sendDuplexFrame(link, slots, entry.duplex);
    sendModeFrame(link, slots, entry.satTxMode, cat::kSatTxModeOpcode);
    sendFrequencyFrame(link, slots, entry.satTxFreq, cat::kSatTxFrequencyOpcode);
    sendModeFrame(link, slots, entry.satRxMode, cat::kSatRxModeOpcode);
    sendFrequencyFrame(link, slots, entry.satRxFreq, cat::kSatRxFrequencyOpcode);
    link.catOff();
}

void autoScan(Runtime& rt, const ScheduleTable& table, CommandSlots& slots) {
    Console& console = rt.console;
    rt.link.catOff();
    console.selectTextMode();
    console.setColor(0, 11);

    FiredThisMinute fired;
    int k = 1;
    for (;;) {
        // One reading serves the display, the comparison and the next due moment, so a step
        // near the turn of an hour never pairs the hours of one reading with the minutes of
        // the next.
        const LocalTime now = console.clock().now();
        const std::int64_t stepStartMs = console.clock().monotonicMs();
        drawClockLine(console, now);
        console.selectTextMode();
        console.setColor(0, 11);

        const int clockMinute = clockMinuteOf(timeText(now));
        fired.enterMinute(clockMinute);
        if (entryDue(table, k, clockMinute, fired)) {
            fired.add(k);
            sendSatelliteSetup(rt.link, table[k], slots);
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
            if (*due > 0 && *due <= kPortLeadMs) rt.link.prepareCatOn();
        }
        const std::string key = console.pollKey();
        if (isKeyLetter(key, 'S')) {
            rt.link.catOff();
            return;
        }
        k = k % ScheduleTable::kEntries + 1;
    }
}

}  // namespace orbctl
