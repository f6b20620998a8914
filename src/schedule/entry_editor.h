#pragma once

#include <string>

#include "console/console.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_table.h"

namespace orbctl {

// Edits (choice other than D/d) or deletes (D/d) one entry, then always saves the table.
void editScheduleEntry(Console& console, DataFile& data, ScheduleTable& table,
                       const std::string& choice);

}  // namespace orbctl
