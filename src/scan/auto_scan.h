#pragma once

#include "cat/command_slots.h"
#include "schedule/schedule_table.h"
#include "shell/runtime.h"

namespace orbctl {

// The automatic scan: steps through the entries, sets up each one at its start minute,
// and returns when the operator presses S (after CAT off).
void autoScan(Runtime& rt, const ScheduleTable& table, CommandSlots& slots);

}  // namespace orbctl
