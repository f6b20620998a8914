#pragma once

#include <functional>

#include "cat/cat_link.h"
#include "console/console.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_table.h"

namespace orbctl {

// Runs the automatic scan over a table until the operator stops it (after its CAT off).
using RunScan = std::function<void(const ScheduleTable&)>;

// The satellite functions menu: loads the schedule, then A/S scan, B listing, X reset,
// Q closes the port, sends CAT off and returns.
void satelliteMenu(Console& console, CatLink& link, DataFile& data, ScheduleTable& table,
                   const RunScan& runScan);

// The two-column listing of the 24 entries and its prompt; E or D lead to the editor.
void showScheduleListing(Console& console, DataFile& data, ScheduleTable& table);

}  // namespace orbctl
