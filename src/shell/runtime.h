#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cat/cat_link.h"
#include "console/console.h"
#include "console/drive_files.h"
#include "console/record_file.h"
#include "schedule/satellite_settings.h"
#include "shell/edition.h"

namespace orbctl {

struct SkySetup;

// The services every screen works through, built once by main (or by a test with fakes).
struct Runtime {
    Console& console;
    CatLink& link;
    RecordFiles& files;
    Edition edition;
    // The station and the TLE sets the scan follows satellites with; none: no tracking.
    const SkySetup* sky = nullptr;
    // Writes a remark to the port trace (ORBCTL_TRACE) with the time; none: no trace.
    std::function<void(const std::string&)> traceNote = nullptr;
    // The data drive's files, for SATPARAM.INI beside the data file; none: no per-satellite
    // settings.
    DriveFiles* driveFiles = nullptr;
    // The per-satellite settings, read at start and again whenever the schedule is loaded.
    std::vector<SatelliteSettings> satelliteSettings = {};
};

}  // namespace orbctl
