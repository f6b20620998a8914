#include "schedule/schedule_file.h"

#include <string>

#include "console/run_error.h"

namespace orbctl {
namespace {

// How often a save tries again when other programs keep changing the file under it.
constexpr int kSaveAttempts = 10;

void writeEntry(RecordFiles& files, const ScheduleEntry& e) {
    files.writeRecord(kDataFileChannel, {e.satellite, e.duplex, e.satTxMode, e.satTxFreq,
                                         e.satRxMode, e.satRxFreq, e.startTime});
}

void readEntry(RecordFiles& files, ScheduleEntry& e) {
    files.readRecord(kDataFileChannel, {&e.satellite, &e.duplex, &e.satTxMode, &e.satTxFreq,
                                        &e.satRxMode, &e.satRxFreq, &e.startTime});
}

// Writes the 24 default records; the record files put them in place only when complete.
void writeDefaultFile(DataFile& data) {
    data.files.openForWrite(data.writingName, kDataFileChannel);
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) writeEntry(data.files, kDefaultEntry);
    data.files.closeFile(kDataFileChannel);
}

// Opens the data file for reading; a new installation has none yet, so a missing file is
// created with the defaults first (only "File not found": a missing directory still ends
// the program).
void openDataFile(DataFile& data) {
    try {
        data.files.openForRead(data.readingName, kDataFileChannel);
        return;
    } catch (const RunError& error) {
        if (error.number() != static_cast<int>(ErrorCode::FileNotFound)) throw;
    }
    writeDefaultFile(data);
    data.files.openForRead(data.readingName, kDataFileChannel);
}

}  // namespace

void loadSchedule(DataFile& data, ScheduleTable& table) {
    openDataFile(data);
    readScheduleRecords(data.files, table);
    if (data.settings != nullptr) data.settings->reload();
}

void readScheduleRecords(RecordFiles& files, ScheduleTable& table) {
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) readEntry(files, table[k]);
    files.closeFile(kDataFileChannel);
}

void saveSchedule(DataFile& data, ScheduleTable& table, std::optional<int> changed) {
    std::optional<ScheduleEntry> mine;
    if (changed) mine = table[*changed];
    for (int attempt = 1;; ++attempt) {
        data.files.openForWrite(data.writingName, kDataFileChannel);
        for (int k = 1; k <= ScheduleTable::kEntries; ++k) writeEntry(data.files, table[k]);
        if (data.files.closeFileIfUnchanged(kDataFileChannel)) return;
        if (attempt == kSaveAttempts) {
            throw RunError(ErrorCode::PermissionDenied,
                           "the data file kept changing while this program saved it");
        }
        // Another program saved in between: its entries, with this program's change.
        ScheduleTable theirs = table;
        try {
            data.files.openForRead(data.readingName, kDataFileChannel);
            readScheduleRecords(data.files, theirs);
            table = theirs;
        } catch (const RunError& error) {
            // A file removed or damaged meanwhile holds no entries to keep: the table is
            // saved over it as it is.
            if (error.number() == static_cast<int>(ErrorCode::InputPastEndOfFile)) {
                data.files.closeFile(kDataFileChannel);
            } else if (error.number() != static_cast<int>(ErrorCode::FileNotFound)) {
                throw;
            }
        }
        if (mine) table[*changed] = *mine;
    }
}

void resetScheduleFile(DataFile& data) {
    writeDefaultFile(data);
}

}  // namespace orbctl
