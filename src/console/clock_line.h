#pragma once

#include "console/clock.h"
#include "console/console.h"

namespace orbctl {

// The clock line that the polling screens keep current: the date, two blanks and the time
// at row 4, column 27 (columns 27 to 46), in the colours set, all from one clock reading so
// the date and the time never disagree at midnight. Asks the console to wake the next
// pollKey when the time text changes, so an idle screen wakes once a second.
void drawClockLine(Console& console, const LocalTime& now);

}  // namespace orbctl
