#pragma once

#include "cat/command_slots.h"
#include "schedule/schedule_table.h"
#include "shell/runtime.h"

namespace orbctl {

// The satellite functions menu: loads the schedule, then A/S scan, B listing, X reset,
// Q closes the port, sends CAT off and returns.
void satelliteMenu(Runtime& rt, ScheduleTable& table, CommandSlots& slots);

// The two-column listing of the 24 entries and its prompt; E or D lead to the editor.
void showScheduleListing(Runtime& rt, ScheduleTable& table);

}  // namespace orbctl
