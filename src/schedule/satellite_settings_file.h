#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/drive_files.h"
#include "console/trace.h"
#include "schedule/satellite_settings.h"

namespace orbctl {

// The settings file of a data drive ('A' or 'C'), under the name the program reads it by
// (any letter case on disk matches) and the name a new file is created under.
std::string settingsReadingName(char dataDrive);
std::string settingsWritingName(char dataDrive);

// Reads the settings file. A missing file holds no settings; a file that cannot be read is
// one problem ("SATPARAM.INI: Path/File access error") and no settings, never an end of the
// program: the schedule works without them.
SettingsRead loadSatelliteSettings(DriveFiles& drive, char dataDrive);

// Stores new offsets for a satellite's section, editing the file as it is on the drive at
// that moment, so that what another program (or an editor) saved meanwhile stays. The file
// is replaced whole or not at all. Raises RunError when it cannot be written.
void saveSatelliteOffsets(DriveFiles& drive, char dataDrive, std::string_view section,
                          std::int64_t rxOffsetHz, std::int64_t txOffsetHz);

// The settings as the screens use them: read from the data drive at start and again with
// every load of the schedule (bad lines remarked in the trace, since the screen is running),
// and the offsets the operator keeps while tracking, saved at once.
class SatelliteSettingsStore {
  public:
    SatelliteSettingsStore(DriveFiles& drive, char dataDrive, Trace& trace)
        : drive_(drive), dataDrive_(dataDrive), trace_(trace) {}

    // Reads the file again; gives what it read (its problems included).
    const SettingsRead& reload();
    const std::vector<SatelliteSettings>& satellites() const { return read_.satellites; }
    // The settings of a schedule entry's SATELLITE (and its TLE set's name, if any), as
    // settingsFor finds them; nullptr for none.
    const SatelliteSettings* find(std::string_view satellite, std::string_view tleName = {}) const;
    // Saves a satellite's new offsets (saveSatelliteOffsets) and reads the file again. Raises
    // RunError when it cannot be written, with the settings as they were.
    void keepOffsets(std::string_view section, std::int64_t rxOffsetHz, std::int64_t txOffsetHz);

  private:
    DriveFiles& drive_;
    char dataDrive_;
    Trace& trace_;
    SettingsRead read_;
};

}  // namespace orbctl
