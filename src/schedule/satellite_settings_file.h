#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/drive_files.h"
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

}  // namespace orbctl
