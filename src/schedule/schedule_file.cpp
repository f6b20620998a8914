// Placeholder until the data file lands.
#include "schedule/schedule_file.h"

namespace orbctl {

void loadSchedule(Runtime&, ScheduleTable&) {}
void saveSchedule(Runtime&, const ScheduleTable&) {}
void resetScheduleFile(Runtime&) {}

}  // namespace orbctl
