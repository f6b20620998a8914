#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbit/station.h"

namespace orbctl {

// What a user sets in the environment; read once at start.
struct Settings {
    std::string com1Device = "/dev/ttyS0";       // ORBCTL_COM1
    std::string com2Device = "/dev/ttyS1";       // ORBCTL_COM2
    std::filesystem::path driveA;                // ORBCTL_DRIVE_A (default: current directory)
    std::filesystem::path driveC;                // ORBCTL_DRIVE_C (default: current directory)
    int byteGapMs = 0;                           // ORBCTL_BYTE_GAP_MS
    std::optional<std::filesystem::path> trace;  // ORBCTL_TRACE

    // The orbit settings.
    std::string qth;                              // ORBCTL_QTH as given ("" when unset)
    std::optional<orbit::Station> station;        // ORBCTL_QTH parsed
    std::vector<std::filesystem::path> tleFiles;  // ORBCTL_TLE (empty: the data drive's sets)
    double minElevationDeg = 0.0;                 // ORBCTL_MIN_ELEVATION
};

// An invalid setting; what() names the variable, the value and what is expected.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the settings through a lookup (getenv in the program, a table in tests).
// Raises SettingsError for an invalid value.
Settings readSettings(const std::function<const char*(const char*)>& lookup);
// The orbit settings (ORBCTL_QTH, ORBCTL_TLE, ORBCTL_MIN_ELEVATION), read into settings by
// readSettings. Raises SettingsError for an invalid value.
void readOrbitSettings(const std::function<const char*(const char*)>& lookup, Settings& settings);

}  // namespace orbctl
