#pragma once

#include <string>

#include "schedule/schedule_table.h"
#include "shell/runtime.h"

namespace orbctl {

// Edits (choice other than D/d) or deletes (D/d) one entry, then always saves the table.
void editScheduleEntry(Runtime& rt, ScheduleTable& table, const std::string& choice);

}  // namespace orbctl
