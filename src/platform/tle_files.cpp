/*
 * Finds the TLE files to read and reads them. tleFilePaths returns a non-empty named list
 * unchanged, or else scans one level of the data directory for TLE file names. loadTleFiles reads
 * each path whole and hands its text to orbit::readTleText, gathering the sets, the warnings and
 * the per-file read messages in path order. A path that cannot be read is reported and skipped, so
 * one bad path never stops the others.
 */
#include "platform/tle_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orbctl {
namespace {

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Case is ignored, so "AMATEUR.TXT" matches, while a name that is only ".tle" is too short to
// count.
bool isTleFileName(const std::string& name) {
    const std::string lower = lowerCase(name);
    return lower == "nasabare.txt" || lower == "amateur.txt" ||
           (lower.size() > 4 && lower.ends_with(".tle"));
}

}  // namespace

std::vector<std::filesystem::path> tleFilePaths(const std::vector<std::filesystem::path>& named,
                                                const std::filesystem::path& dataDirectory) {
    if (!named.empty()) return named;
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // With an error code, a directory that cannot be opened yields the end iterator, so a missing
    // data directory gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dataDirectory, error)) {
        if (entry.is_regular_file(error) && isTleFileName(entry.path().filename().string())) {
            found.push_back(entry.path());
        }
    }
    // Paths compare by their characters, case included, so "B.tle" sorts before "a.tle".
    std::sort(found.begin(), found.end());
    return found;
}

TleLoad loadTleFiles(const std::vector<std::filesystem::path>& paths) {
    TleLoad load;
    for (const std::filesystem::path& path : paths) {
        std::ifstream file(path, std::ios::binary);
        std::error_code error;
        // A directory is checked apart from the stream state so that it gets its own message.
        if (std::filesystem::is_directory(path, error)) {
            load.unreadable.push_back(path.string() + ": cannot read: is a directory");
            continue;
        }
        if (!file) {
            load.unreadable.push_back(path.string() + ": cannot read: " + std::strerror(errno));
            continue;
        }
        std::ostringstream text;
        // The whole file is read into memory before parsing, and the path is passed along so
        // readTleText can name it in its warnings.
        text << file.rdbuf();
        orbit::TleReadResult read = orbit::readTleText(text.str(), path.string());
        load.sets.insert(load.sets.end(), read.sets.begin(), read.sets.end());
        load.warnings.insert(load.warnings.end(), read.warnings.begin(), read.warnings.end());
    }
    return load;
}

}  // namespace orbctl
