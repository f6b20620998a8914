#include "platform/settings.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace orbctl {
namespace {

// The longest pause after a byte that still makes sense at 4800 baud.
constexpr int kMaxByteGapMs = 1000;
// The range of elevations a pass may be said to begin and end at.
constexpr double kLowestMinElevationDeg = -5.0;
constexpr double kHighestMinElevationDeg = 80.0;

std::filesystem::path directorySetting(const char* name, const char* value) {
    if (value == nullptr || *value == '\0') return std::filesystem::current_path();
    std::filesystem::path path(value);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        throw SettingsError(std::string(name) + "=" + value + ": not a directory");
    }
    return path;
}

std::string deviceSetting(const char* name, const char* value, const char* fallback) {
    if (value == nullptr) return fallback;
    if (*value == '\0') throw SettingsError(std::string(name) + " is empty: give a device path");
    return value;
}

}  // namespace

Settings readSettings(const std::function<const char*(const char*)>& lookup) {
    Settings settings;
    settings.com1Device = deviceSetting("ORBCTL_COM1", lookup("ORBCTL_COM1"), "/dev/ttyS0");
    settings.com2Device = deviceSetting("ORBCTL_COM2", lookup("ORBCTL_COM2"), "/dev/ttyS1");
    settings.driveA = directorySetting("ORBCTL_DRIVE_A", lookup("ORBCTL_DRIVE_A"));
    settings.driveC = directorySetting("ORBCTL_DRIVE_C", lookup("ORBCTL_DRIVE_C"));
    if (const char* gap = lookup("ORBCTL_BYTE_GAP_MS"); gap != nullptr && *gap != '\0') {
        int value = -1;
        const char* end = gap + std::strlen(gap);
        auto [stop, error] = std::from_chars(gap, end, value);
        if (error != std::errc() || stop != end || value < 0 || value > kMaxByteGapMs) {
            throw SettingsError(std::string("ORBCTL_BYTE_GAP_MS=") + gap +
                                ": expected a whole number of milliseconds from 0 to " +
                                std::to_string(kMaxByteGapMs));
        }
        settings.byteGapMs = value;
    }
    if (const char* trace = lookup("ORBCTL_TRACE"); trace != nullptr) {
        if (*trace == '\0') throw SettingsError("ORBCTL_TRACE is empty: give a file path");
        settings.trace = std::filesystem::path(trace);
    }
    readOrbitSettings(lookup, settings);
    return settings;
}

void readOrbitSettings(const std::function<const char*(const char*)>& lookup, Settings& settings) {
    if (const char* qth = lookup("ORBCTL_QTH"); qth != nullptr) {
        const orbit::StationParse parse = orbit::parseStation(qth);
        if (!parse.station) {
            throw SettingsError(std::string("ORBCTL_QTH=") + qth + ": " + parse.problem +
                                "; give a Maidenhead locator or LAT,LON[,HEIGHT_M]");
        }
        settings.qth = qth;
        settings.station = parse.station;
    }
    if (const char* tle = lookup("ORBCTL_TLE"); tle != nullptr) {
        std::string_view rest(tle);
        while (true) {
            const std::size_t colon = rest.find(':');
            const std::string_view part = rest.substr(0, colon);
            if (!part.empty()) settings.tleFiles.emplace_back(part);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
        if (settings.tleFiles.empty()) {
            throw SettingsError("ORBCTL_TLE is empty: give TLE files separated by ':'");
        }
    }
    if (const char* elevation = lookup("ORBCTL_MIN_ELEVATION");
        elevation != nullptr && *elevation != '\0') {
        double value = 0.0;
        const char* end = elevation + std::strlen(elevation);
        auto [stop, error] = std::from_chars(elevation, end, value, std::chars_format::fixed);
        if (error != std::errc() || stop != end || !(value >= kLowestMinElevationDeg) ||
            value > kHighestMinElevationDeg) {
            throw SettingsError(std::string("ORBCTL_MIN_ELEVATION=") + elevation +
                                ": expected degrees from -5 to 80");
        }
        settings.minElevationDeg = value;
    }
}

}  // namespace orbctl
