#include "schedule/schedule_file.h"

#include <string>

#include "console/run_error.h"

namespace orbctl {
namespace {

// Writes the 24 default records; the record files put them in place only when complete.
void writeDefaultFile(Runtime& rt) {
    rt.files.openForWrite(rt.edition.writingName(), kDataFileChannel);
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        rt.files.writeRecord(kDataFileChannel,
                             {std::string("NOSAT"), std::string("OFF"), std::string("FM"), 145.5f,
                              std::string("FM"), 434.1f, std::string("9999")});
    }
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
}

void readScheduleRecords(RecordFiles& files, ScheduleTable& table) {
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        files.readRecord(
            kDataFileChannel,
            {&table.satellite[k], &table.duplex[k], &table.satTxMode[k], &table.satTxFreq[k],
             &table.satRxMode[k], &table.satRxFreq[k], &table.startTime[k]});
    }
    files.closeFile(kDataFileChannel);
}

void saveSchedule(Runtime& rt, const ScheduleTable& table) {
    rt.files.openForWrite(rt.edition.writingName(), kDataFileChannel);
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        rt.files.writeRecord(
            kDataFileChannel,
            {table.satellite[k], table.duplex[k], table.satTxMode[k], table.satTxFreq[k],
             table.satRxMode[k], table.satRxFreq[k], table.startTime[k]});
    }
    rt.files.closeFile(kDataFileChannel);
}

void resetScheduleFile(Runtime& rt) {
    Console& console = rt.console;
    console.clearScreen();
    console.printText("ENTER 'D' TO DELETE FILE OR ANY OTHER KEY TO EXIT");
    std::string answer;
    console.inputFields("", {&answer});
    if (answer == "D" || answer == "d") writeDefaultFile(rt);
    console.selectTextMode();
    console.setColor(1, 15);
}

}  // namespace orbctl
