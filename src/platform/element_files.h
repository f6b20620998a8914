#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "orbit/tle.h"

namespace orbctl {

// The largest element file read (CelesTrak's whole catalogue as JSON is about a tenth of it).
inline constexpr std::size_t kLargestElementFileBytes = 64u << 20;
// The damaged records reported one by one per file; the rest are counted.
inline constexpr std::size_t kMostWarningsPerFile = 5;

// The element files to read. Those a list names (ORBCTL_TLE), a directory standing for every
// regular file in it; or, when the list is empty, every file in the data directory whose
// name ends in ".tle", and "nasabare.txt" and "amateur.txt" (any letter case), followed by
// every copy --update keeps in the cache directory. Sorted by name within a directory.
std::vector<std::filesystem::path> elementFilePaths(const std::vector<std::filesystem::path>& named,
                                                    const std::filesystem::path& dataDirectory,
                                                    const std::filesystem::path& cacheDirectory);

// One catalogue from several files (see orbit::mergeCatalogue), a warning for each damaged
// record (at most a few per file, then their count), and a message for each file that cannot
// be read ("PATH: cannot read: REASON": missing, not a regular file, too large).
struct ElementLoad {
    std::vector<orbit::TleSet> sets;
    std::vector<std::string> warnings;
    std::vector<std::string> unreadable;
};
ElementLoad loadElementFiles(const std::vector<std::filesystem::path>& paths);

// The whole text of a regular file of at most maxBytes, read without blocking on a FIFO or a
// device. Gives false and the reason in problem otherwise.
bool readBoundedFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& text,
                     std::string& problem);

}  // namespace orbctl
