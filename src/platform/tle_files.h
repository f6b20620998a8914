#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "orbit/tle.h"

namespace orbctl {

// The TLE files to read: those a list names (ORBCTL_TLE), or when it is empty every file in
// the data directory whose name ends in ".tle", and "nasabare.txt" and "amateur.txt" (the
// names the common amateur sets are published under), any letter case, sorted by name.
std::vector<std::filesystem::path> tleFilePaths(const std::vector<std::filesystem::path>& named,
                                                const std::filesystem::path& dataDirectory);

// The sets of several files, a warning for each damaged set, and a message for each file
// that cannot be read ("PATH: cannot read: REASON").
struct TleLoad {
    std::vector<orbit::TleSet> sets;
    std::vector<std::string> warnings;
    std::vector<std::string> unreadable;
};
TleLoad loadTleFiles(const std::vector<std::filesystem::path>& paths);

}  // namespace orbctl
