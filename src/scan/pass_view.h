#pragma once

#include "console/console.h"
#include "scan/pass_tracking.h"
#include "schedule/schedule_table.h"

namespace orbctl {

// The pass view: the coming passes of the schedule's satellites for the next 24 hours, a
// polar sky plot of the selected pass and, during it, the satellite's position, range and
// Doppler-shifted frequencies. Up and Down select a pass; Q (or q) returns. Redraws when the
// clock text changes and on every key. Without a station or elements it says so instead of
// listing. sky: none is the same as no station.
void passView(Console& console, const SkySetup* sky, const ScheduleTable& table);

}  // namespace orbctl
