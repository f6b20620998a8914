#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace orbctl {

// One satellite of the schedule, its seven fields in the order of the data file and the
// editor's input line.
struct ScheduleEntry {
    std::string satellite;  // SATELLITE; "NOSAT" never fires
    std::string duplex;     // DUPLEX: "ON", "OFF" or "SIMPLEX"
    std::string satTxMode;  // SATTXMODE: USB LSB FM FMN CW CWN
    float satTxFreq = 0;    // SATTXFREQ in MHz
    std::string satRxMode;  // SATRXMODE
    float satRxFreq = 0;    // SATRXFREQ in MHz
    std::string startTime;  // START TIME as HHMM

    bool operator==(const ScheduleEntry&) const = default;
};

// The entry the reset writes 24 times.
inline const ScheduleEntry kDefaultEntry{"NOSAT", "OFF", "FM", 145.5f, "FM", 434.1f, "9999"};
// What the editor's delete leaves.
inline const ScheduleEntry kDeletedEntry{"NOSAT", "", "", 0, "", 0, "    "};

// The satellite schedule: 25 entries; entries 1 to 24 are the schedule, entry 0 is a spare
// that is never loaded, saved, listed or scanned.
struct ScheduleTable {
    static constexpr int kSlots = 25;
    static constexpr int kEntries = 24;

    ScheduleEntry& operator[](int k) { return entries[static_cast<std::size_t>(k)]; }
    const ScheduleEntry& operator[](int k) const { return entries[static_cast<std::size_t>(k)]; }

    std::array<ScheduleEntry, kSlots> entries{};
};

}  // namespace orbctl
