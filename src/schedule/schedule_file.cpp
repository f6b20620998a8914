#include "schedule/schedule_file.h"

#include <string>

#include "console/run_error.h"
#include "schedule/satellite_settings_file.h"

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
void writeDefaultFile(Runtime& rt) {
    rt.files.openForWrite(rt.edition.writingName(), kDataFileChannel);
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) writeEntry(rt.files, kDefaultEntry);
    rt.files.closeFile(kDataFileChannel);
}

// Opens the data file for reading; a new installation has none yet, so a missing file is
// created with the defaults first (only "File not found": a missing directory still ends
// the program).
void openDataFile(Runtime& rt) {
    try {
        rt.files.openForRead(rt.edition.readingName(), kDataFileChannel);
        return;
    } catch (const RunError& error) {
        if (error.number() != static_cast<int>(ErrorCode::FileNotFound)) throw;
    }
    writeDefaultFile(rt);
    rt.files.openForRead(rt.edition.readingName(), kDataFileChannel);
}

}  // namespace

void loadSchedule(Runtime& rt, ScheduleTable& table) {
    openDataFile(rt);
    readScheduleRecords(rt.files, table);
    reloadSatelliteSettings(rt);
}

void reloadSatelliteSettings(Runtime& rt) {
    if (rt.driveFiles == nullptr) return;
    SettingsRead read = loadSatelliteSettings(*rt.driveFiles, rt.edition.dataDrive);
    for (const std::string& problem : read.problems) {
        if (rt.traceNote) rt.traceNote(problem);
    }
    rt.satelliteSettings = std::move(read.satellites);
}

void readScheduleRecords(RecordFiles& files, ScheduleTable& table) {
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) readEntry(files, table[k]);
    files.closeFile(kDataFileChannel);
}

void saveSchedule(Runtime& rt, ScheduleTable& table, std::optional<int> changed) {
    std::optional<ScheduleEntry> mine;
    if (changed) mine = table[*changed];
    for (int attempt = 1;; ++attempt) {
        rt.files.openForWrite(rt.edition.writingName(), kDataFileChannel);
        for (int k = 1; k <= ScheduleTable::kEntries; ++k) writeEntry(rt.files, table[k]);
        if (rt.files.closeFileIfUnchanged(kDataFileChannel)) return;
        if (attempt == kSaveAttempts) {
            throw RunError(ErrorCode::PermissionDenied,
                           "the data file kept changing while this program saved it");
        }
        // Another program saved in between: its entries, with this program's change.
        ScheduleTable theirs = table;
        try {
            rt.files.openForRead(rt.edition.readingName(), kDataFileChannel);
            readScheduleRecords(rt.files, theirs);
            table = theirs;
        } catch (const RunError& error) {
            // A file removed or damaged meanwhile holds no entries to keep: the table is
            // saved over it as it is.
            if (error.number() == static_cast<int>(ErrorCode::InputPastEndOfFile)) {
                rt.files.closeFile(kDataFileChannel);
            } else if (error.number() != static_cast<int>(ErrorCode::FileNotFound)) {
                throw;
            }
        }
        if (mine) table[*changed] = *mine;
    }
}

void resetScheduleFile(Runtime& rt) {
    writeDefaultFile(rt);
}

}  // namespace orbctl
