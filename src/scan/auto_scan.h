#pragma once

#include "cat/cat_link.h"
#include "schedule/schedule_table.h"
#include "shell/runtime.h"

namespace orbctl {

// Sets the transceiver up for one entry: CAT on, duplex, TX mode, TX frequency, RX mode,
// RX frequency, CAT off.
void sendSatelliteSetup(CatLink& link, const ScheduleEntry& entry, CommandSlots& slots);

// The automatic scan: steps through the entries, sets up each one at its start minute,
// and returns when the operator presses S (after CAT off).
void autoScan(Runtime& rt, const ScheduleTable& table, CommandSlots& slots);

}  // namespace orbctl
