#pragma once

#include <optional>
#include <string>

#include "console/record_file.h"
#include "schedule/satellite_settings_file.h"
#include "schedule/schedule_table.h"

namespace orbctl {

// The data file as the schedule reaches it: the record files of the data drive and the names
// the edition reads and writes it by.
struct DataFile {
    RecordFiles& files;
    std::string readingName;
    std::string writingName;
    // The per-satellite settings beside the data file, read again with every load of the
    // schedule; none: the schedule goes without them.
    SatelliteSettingsStore* settings = nullptr;
};

// The data file is always used on this channel (the serial port has channel 1).
inline constexpr int kDataFileChannel = 2;

// Fills entries 1 to 24 from the data file; creates the file with 24 default records first
// when it does not exist. A damaged or short file ends the program with its error. The
// per-satellite settings are read again with it.
void loadSchedule(DataFile& data, ScheduleTable& table);
// Fills entries 1 to 24 from the data file already open for reading on the data file's
// channel, and closes it.
void readScheduleRecords(RecordFiles& files, ScheduleTable& table);
// Replaces the data file with entries 1 to 24 (the old file stays whole until the new one
// is complete on disk). A save never discards another program's: when the file changed
// since this program last read or wrote it, the table takes the file's entries again,
// with entry `changed` (when given) as this program has it, and that is saved.
void saveSchedule(DataFile& data, ScheduleTable& table, std::optional<int> changed = std::nullopt);
// Replaces the data file with 24 default records; the table in memory stays as it is.
void resetScheduleFile(DataFile& data);

}  // namespace orbctl
