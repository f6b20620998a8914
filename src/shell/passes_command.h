#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orbit/rotator_route.h"
#include "orbit/station.h"
#include "orbit/tle.h"
#include "platform/settings.h"
#include "schedule/satellite_settings.h"
#include "shell/edition.h"
#include "shell/passes_request.h"

namespace orbctl {

// Everything the pass list is made from, gathered by the caller.
struct PassesInput {
    std::string program;  // the name every message on standard error begins with
    PassesRequest request;
    std::string qth;  // the station as the user wrote it
    std::optional<orbit::Station> station;
    double minElevationDeg = 0.0;
    // The antennas' rotator the --tsv lines plan each pass's route for.
    orbit::RotatorReach rotatorReach;
    std::vector<orbit::TleSet> sets;
    // Schedule entries by number (1 to 24) and SATELLITE, NOSAT entries left out.
    std::vector<std::pair<int, std::string>> scheduleEntries;
    double nowUnixTimeS = 0.0;
    // The satellites' settings from SATPARAM.INI; the table lists those of the satellites
    // listed.
    std::vector<SatelliteSettings> satelliteSettings;
};

// Prints the passes of the requested satellites in the coming hours, sorted by AOS, as a
// table in local time or as tab-separated lines under a "#" header; notes and warnings go to
// err. Returns the exit status: 0 when listed (even none), 1 when no requested satellite has
// a TLE set, 2 without a station.
int listPasses(const PassesInput& input, std::ostream& out, std::ostream& err);

// The whole command: reads the TLE files and the data file, the clock, and prints on
// standard output and error. Returns the exit status: that of listPasses, 1 when the data
// file cannot be read, 2 when there is no TLE set at all.
int runPassesCommand(const PassesRequest& request, const Settings& settings, const Edition& edition,
                     const char* program);

}  // namespace orbctl
