#pragma once

#include <array>
#include <string>

namespace orbctl {

// The satellite schedule: seven parallel fields of 25 slots; entries 1 to 24 are the
// schedule, slot 0 is a spare that is never loaded, saved, listed or scanned.
struct ScheduleTable {
    static constexpr int kSlots = 25;
    static constexpr int kEntries = 24;

    std::array<std::string, kSlots> satellite{};  // SATELLITE; "NOSAT" never fires
    std::array<std::string, kSlots> duplex{};     // DUPLEX: "ON", "OFF" or "SIMPLEX"
    std::array<std::string, kSlots> satTxMode{};  // SATTXMODE: USB LSB FM FMN CW CWN
    std::array<float, kSlots> satTxFreq{};        // SATTXFREQ in MHz
    std::array<std::string, kSlots> satRxMode{};  // SATRXMODE
    std::array<float, kSlots> satRxFreq{};        // SATRXFREQ in MHz
    std::array<std::string, kSlots> startTime{};  // START TIME as HHMM
};

}  // namespace orbctl
