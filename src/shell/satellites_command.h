#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "orbit/tle.h"
#include "platform/settings.h"
#include "shell/edition.h"

namespace orbctl {

// True when a set answers to a --satellites pattern: a shell pattern (*, ?, [...]) matched
// ignoring case against the name or the catalogue number; a pattern without wildcards
// matches any name that contains it. An empty pattern matches every set.
bool satelliteMatches(const orbit::TleSet& set, const std::string& pattern);

// Lists the sets a pattern matches, by name: name, catalogue number, epoch (UTC), age in
// days at a time, orbit kind (near-earth or deep-space) and the file the set came from; as a
// table or as tab-separated lines. Returns the number listed.
std::size_t listSatellites(const std::vector<orbit::TleSet>& sets, const std::string& pattern,
                           bool tsv, double nowUnixS, std::ostream& out);

// The whole command: reads the catalogue, prints the list, warnings on standard error.
// Returns the exit status: 0 with sets listed, 1 when none matches.
int runSatellitesCommand(const std::string& pattern, bool tsv, const Settings& settings,
                         const Edition& edition, const char* program);

}  // namespace orbctl
