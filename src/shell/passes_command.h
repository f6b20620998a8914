#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "orbit/station.h"
#include "orbit/tle.h"
#include "platform/settings.h"
#include "schedule/satellite_settings.h"
#include "shell/edition.h"

namespace orbctl {

// What `--passes [HOURS] [--tsv] [NAME...]` asks for.
struct PassesRequest {
    int hours = 24;  // 1 to 240
    bool tsv = false;
    std::vector<std::string> names;  // empty: the schedule's satellites
};

// Parses the arguments after --passes: the request, or a message saying what is wrong.
std::variant<PassesRequest, std::string> parsePassesArguments(
    const std::vector<std::string>& arguments);

// Everything the pass list is made from, gathered by the caller.
struct PassesInput {
    PassesRequest request;
    std::string qth;  // the station as the user wrote it
    std::optional<orbit::Station> station;
    double minElevationDeg = 0.0;
    std::vector<orbit::TleSet> sets;
    // Schedule entries by number (1 to 24) and SATELLITE, NOSAT entries left out.
    std::vector<std::pair<int, std::string>> scheduleEntries;
    double nowUnixTimeS = 0.0;
    // The satellites' settings from SATPARAM.INI; the table lists those of the satellites
    // listed.
    std::vector<SatelliteSettings> satelliteSettings;
};

// Prints the passes of the requested satellites in the coming hours, sorted by AOS, as a
// table in local time or as tab-separated lines; notes and warnings go to err. Returns the
// exit status: 0, 1 when no requested satellite has a TLE set, 2 without a station.
int listPasses(const PassesInput& input, std::ostream& out, std::ostream& err);

// The whole command: reads the TLE files and the data file, the clock, and prints on
// standard output and error. Returns the exit status (2 for bad arguments, no station or no
// TLE file).
// arguments: those after --passes.
int runPassesCommand(const std::vector<std::string>& arguments, const Settings& settings,
                     const Edition& edition, const char* program);

}  // namespace orbctl
