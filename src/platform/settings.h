#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbit/station.h"

namespace orbctl {

// Where the network control listener listens: a host name or address literal (IPv6
// without its brackets) and a TCP port.
struct ListenAddress {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    bool operator==(const ListenAddress&) const = default;
};

// What a user sets in the environment; read once at start.
struct Settings {
    std::string com1Device = "/dev/ttyS0";  // ORBCTL_COM1
    std::string com2Device = "/dev/ttyS1";  // ORBCTL_COM2
    // ORBCTL_DRIVE_A and ORBCTL_DRIVE_C; by default the current directory, or empty when
    // that has been deleted.
    std::filesystem::path driveA;
    std::filesystem::path driveC;
    int byteGapMs = 0;                           // ORBCTL_BYTE_GAP_MS
    std::optional<std::filesystem::path> trace;  // ORBCTL_TRACE
    std::optional<ListenAddress> rigctld;        // ORBCTL_RIGCTLD (default: no listener)
    int rigctldIdleS = 300;                      // ORBCTL_RIGCTLD_IDLE (0: never)

    // The orbit settings.
    std::string qth;                              // ORBCTL_QTH as given ("" when unset)
    std::optional<orbit::Station> station;        // ORBCTL_QTH parsed
    std::vector<std::filesystem::path> tleFiles;  // ORBCTL_TLE (empty: the data drive's sets)
    double minElevationDeg = 0.0;                 // ORBCTL_MIN_ELEVATION
    double dopplerRatePerS = 4.0;                 // ORBCTL_DOPPLER_RATE
};

// An invalid setting; what() names the variable, the value and what is expected.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the settings through a lookup (getenv in the program, a table in tests).
// Raises SettingsError for an invalid value, and for a COM device that is the program's
// own terminal.
Settings readSettings(const std::function<const char*(const char*)>& lookup);
// The orbit settings (ORBCTL_QTH, ORBCTL_TLE, ORBCTL_MIN_ELEVATION, ORBCTL_DOPPLER_RATE),
// read into settings by readSettings. Raises SettingsError for an invalid value.
void readOrbitSettings(const std::function<const char*(const char*)>& lookup, Settings& settings);

// Raises SettingsError naming the drive's variable when the data drive of the edition
// ('A' or 'C') has no directory: it was left to the current directory, which is gone.
void requireDataDrive(const Settings& settings, char driveLetter);

// Reads "[HOST:]PORT" (IPv6 literals in brackets: "[::1]:4532"), HOST defaulting to
// 127.0.0.1 and PORT from 1 to 65535. Raises SettingsError naming ORBCTL_RIGCTLD.
ListenAddress parseListenAddress(const std::string& text);
// Whether a listen address reaches only this machine (a loopback address or "localhost").
bool isLoopbackHost(const std::string& host);

}  // namespace orbctl
