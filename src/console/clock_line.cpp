/*
 * Writes one clock reading as date, two blanks and time, then schedules the wake for its change.
 */
#include "console/clock_line.h"

namespace orbctl {

void drawClockLine(Console& console, const LocalTime& now) {
    console.moveCursor(4, 27);
    console.printText(dateText(now));
    console.printText("  ");
    console.printText(timeText(now));
    console.wakeAt(console.clock().monotonicMs() + msUntilTimeTextChanges(now));
}

}  // namespace orbctl
