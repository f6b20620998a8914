#include "scan/auto_scan.h"

#include <string>

#include "cat/cat_codes.h"
#include "console/clock.h"
#include "console/clock_line.h"
#include "console/keys.h"
#include "scan/pass_tracking.h"
#include "scan/scan_state.h"
#include "scan/setup_frames.h"

namespace orbctl {
namespace {

// The fixed pause of a step that does not fire. With the key test's own wait (at most
// Console::kPollWaitMs) a step takes a few milliseconds: a pass of 24 entries stays well
// under the quarter second within which a set-up should follow the start of its minute,
// and the scan does not keep the processor busy.
constexpr int kStepPauseMs = 2;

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
    PassTracker tracker(rt, table, slots);
    int k = 1;
    for (;;) {
        // One reading serves the display and the comparison, so a step near the turn of an
        // hour never pairs the hours of one reading with the minutes of the next.
        const LocalTime now = console.clock().now();
        const double nowS = console.clock().unixTimeS();
        drawClockLine(console, now);
        console.selectTextMode();
        console.setColor(0, 11);
        tracker.service(nowS);

        const float clockValue = clockValueOf(timeText(now));
        fired.enterMinute(clockValue);
        const int atAos = tracker.dueAtAos(nowS);
        if (atAos != 0 || (!tracker.startsAtAos(k) && entryDue(table, k, clockValue, fired))) {
            const int due = atAos != 0 ? atAos : k;
            if (atAos == 0) fired.add(k);
            if (tracker.tracked(due)) {
                tracker.fire(due, nowS);
            } else {
                tracker.endTracking();
                sendSatelliteSetup(rt.link, table[due], slots);
            }
            console.setColor(0, 11);
            k = 1;
            continue;
        }

        showStatusLine(console, table[k]);
        console.pause(kStepPauseMs);
        console.moveCursor(24, 23);
        console.printText("SCAN ON AT FILE ");
        console.printNumber(static_cast<float>(k));

        const std::string key = console.pollKey();
        if (isKeyLetter(key, 'S')) {
            tracker.stop();
            rt.link.catOff();
            return;
        }
        tracker.takeKey(key, console.clock().unixTimeS());
        k = k % ScheduleTable::kEntries + 1;
    }
}

}  // namespace orbctl
