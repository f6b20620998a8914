#pragma once

#include <optional>

#include "schedule/schedule_table.h"
#include "shell/runtime.h"

namespace orbctl {

// The data file is always used on this channel (the serial port has channel 1).
inline constexpr int kDataFileChannel = 2;

// Fills entries 1 to 24 from the data file; creates the file with 24 default records first
// when it does not exist. A damaged or short file ends the program with its error. The
// per-satellite settings are read again with it (reloadSatelliteSettings).
void loadSchedule(Runtime& rt, ScheduleTable& table);
// Reads SATPARAM.INI into the runtime's settings; its bad lines are remarked in the port
// trace (the screen is running). Nothing without the drive's files.
void reloadSatelliteSettings(Runtime& rt);
// Fills entries 1 to 24 from the data file already open for reading on the data file's
// channel, and closes it.
void readScheduleRecords(RecordFiles& files, ScheduleTable& table);
// Replaces the data file with entries 1 to 24 (the old file stays whole until the new one
// is complete on disk). A save never discards another program's: when the file changed
// since this program last read or wrote it, the table takes the file's entries again,
// with entry `changed` (when given) as this program has it, and that is saved.
void saveSchedule(Runtime& rt, ScheduleTable& table, std::optional<int> changed = std::nullopt);
// Replaces the data file with 24 default records; the table in memory stays as it is.
void resetScheduleFile(Runtime& rt);

}  // namespace orbctl
