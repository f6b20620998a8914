#pragma once

#include "cat/cat_link.h"
#include "cat/command_slots.h"
#include "console/console.h"
#include "console/trace.h"
#include "scan/pass_tracking.h"
#include "schedule/satellite_settings_file.h"
#include "schedule/schedule_table.h"

namespace orbctl {

class RotatorPilot;

// What the scan works through: the console, the link, the satellites it follows (none:
// nothing is tracked), the trace it remarks on the tracking in and the rotator that points
// the antennas through tracked passes (none: no rotator).
struct ScanServices {
    Console& console;
    CatLink& link;
    Trace& trace;
    const SkySetup* sky = nullptr;
    RotatorPilot* rotator = nullptr;
    // The per-satellite settings the set-up and the tracking add; none: nothing added.
    SatelliteSettingsStore* settings = nullptr;
};

// The automatic scan: steps through the entries, sets up each one at its start minute,
// and returns when the operator presses S (after CAT off).
void autoScan(ScanServices& scan, const ScheduleTable& table, CommandSlots& slots);

}  // namespace orbctl
