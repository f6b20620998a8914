/*
 * Connects the settings text to the data drive. It reads SATPARAM.INI under the drive's reading
 * name, turns a read failure into a single problem, and saves new offsets by rewriting the text as
 * it stands on the drive at that moment. SatelliteSettingsStore keeps the last SettingsRead:
 * reload replaces it and copies its problems to the trace, and keepOffsets saves and then reloads,
 * so the store shows the file just written.
 */
#include "schedule/satellite_settings_file.h"

#include <cctype>
#include <optional>

#include "console/record_file.h"
#include "console/run_error.h"

namespace orbctl {
namespace {

constexpr const char* kFileName = "SATPARAM.INI";
// How often a save tries again when other programs keep changing the file under it.
constexpr int kSaveAttempts = 10;

// The file as it is now; nothing when there is none.
std::optional<std::string> currentText(DriveFiles& drive, char dataDrive) {
    try {
        // Only a missing file counts as no text; any other RunError goes on to the caller.
        return drive.readFile(settingsReadingName(dataDrive), kLargestRecordFile);
    } catch (const RunError& error) {
        if (error.number() == static_cast<int>(ErrorCode::FileNotFound)) return std::nullopt;
        throw;
    }
}

}  // namespace

std::string settingsReadingName(char dataDrive) {
    return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(dataDrive)))) +
           ":satparam.ini";
}

std::string settingsWritingName(char dataDrive) {
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(dataDrive)))) +
           ":" + kFileName;
}

SettingsRead loadSatelliteSettings(DriveFiles& drive, char dataDrive) {
    try {
        const std::optional<std::string> text = currentText(drive, dataDrive);
        if (!text) return {};
        return parseSatelliteSettings(*text, kFileName);
    } catch (const RunError& error) {
        SettingsRead read;
        read.problems.push_back(std::string(kFileName) + ": " +
                                std::string(errorMessage(error.number())));
        return read;
    }
}

void saveSatelliteOffsets(DriveFiles& drive, char dataDrive, std::string_view section,
                          std::int64_t rxOffsetHz, std::int64_t txOffsetHz) {
    // Each attempt rereads the file and rebuilds the new text from what it read. When
    // replaceFileIf, given that text, returns false, the loop starts over with a fresh read; after
    // kSaveAttempts such results the save gives up.
    for (int attempt = 1; attempt <= kSaveAttempts; ++attempt) {
        const std::optional<std::string> before = currentText(drive, dataDrive);
        const std::string after = withOffsets(before.value_or(""), section, rxOffsetHz, txOffsetHz);
        if (drive.replaceFileIf(settingsWritingName(dataDrive), before, after)) return;
    }
    throw RunError(ErrorCode::PermissionDenied,
                   "the settings file kept changing while this program saved it");
}

const SettingsRead& SatelliteSettingsStore::reload() {
    read_ = loadSatelliteSettings(drive_, dataDrive_);
    for (const std::string& problem : read_.problems) trace_.note(problem);
    return read_;
}

const SatelliteSettings* SatelliteSettingsStore::find(std::string_view satellite,
                                                      std::string_view tleName) const {
    return settingsFor(read_.satellites, satellite, tleName);
}

void SatelliteSettingsStore::keepOffsets(std::string_view section, std::int64_t rxOffsetHz,
                                         std::int64_t txOffsetHz) {
    saveSatelliteOffsets(drive_, dataDrive_, section, rxOffsetHz, txOffsetHz);
    // Reached only when the save returned, so a failed save leaves read_ as it was.
    reload();
}

}  // namespace orbctl
