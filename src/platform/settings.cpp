#include "platform/settings.h"

#include <charconv>
#include <cstring>

namespace orbctl {
namespace {

// The longest pause after a byte that still makes sense at 4800 baud.
constexpr int kMaxByteGapMs = 1000;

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
    return settings;
}

}  // namespace orbctl
