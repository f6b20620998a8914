/*
 * Finds element set files and loads them into one merged catalogue. elementFilePaths chooses the
 * files: the paths named, with directories expanded to their visible regular files, or, when none
 * are named, the TLE-named files of the data directory followed by every visible file of the cache
 * directory. loadElementFiles reads each file through readBoundedFile, which accepts only a
 * regular file within a size cap, parses it, limits the warnings kept per file, and merges all the
 * sets once every file has been read. A file that cannot be read is recorded in the result and
 * skipped, so the files after it still load.
 */
#include "platform/element_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "orbit/catalogue.h"
#include "orbit/element_text.h"

namespace orbctl {
namespace {

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isTleFileName(const std::string& name) {
    const std::string lower = lowerCase(name);
    // The comparison ignores letter case, so "ISS.TLE" matches; the size test keeps a name that is
    // only ".tle" out.
    return lower == "nasabare.txt" || lower == "amateur.txt" ||
           (lower.size() > 4 && lower.ends_with(".tle"));
}

// The regular files of a directory that a filter keeps, sorted; hidden files (the update's
// temporaries and notes) are left out.
template <typename Keep>
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& directory, Keep keep) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // With the error_code overload, a directory that cannot be opened gives an empty list rather
    // than an exception.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        // is_regular_file follows symbolic links, so a link to a regular file is kept; an entry
        // whose type cannot be read is dropped.
        if (!name.starts_with(".") && entry.is_regular_file(typeError) && keep(name)) {
            found.push_back(entry.path());
        }
    }
    // Sorting by full path gives the same load order on every run.
    std::sort(found.begin(), found.end());
    return found;
}

// Closes the descriptor on every return path of readBoundedFile.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string megabytes(std::size_t bytes) {
    // Rounds down to whole mebibytes, so a cap under 1 MiB shows as "0 MiB".
    return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

std::vector<std::filesystem::path> elementFilePaths(const std::vector<std::filesystem::path>& named,
                                                    const std::filesystem::path& dataDirectory,
                                                    const std::filesystem::path& cacheDirectory) {
    std::vector<std::filesystem::path> paths;
    if (!named.empty()) {
        for (const std::filesystem::path& path : named) {
            std::error_code error;
            if (std::filesystem::is_directory(path, error)) {
                for (auto& file : filesIn(path, [](const std::string&) { return true; })) {
                    paths.push_back(file);
                }
            } else {
                // A named file is kept as given, even if it is missing; its read then reports the
                // problem, and the names keep the order they were given in.
                paths.push_back(path);
            }
        }
        return paths;
    }
    // Data directory files come first, and the cache copies follow them.
    paths = filesIn(dataDirectory, isTleFileName);
    if (!cacheDirectory.empty()) {
        for (auto& file : filesIn(cacheDirectory, [](const std::string&) { return true; })) {
            paths.push_back(file);
        }
    }
    return paths;
}

bool readBoundedFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& text,
                     std::string& problem) {
    // Non-blocking, so a FIFO without a writer cannot hold the open; fstat then refuses it.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        problem = "is a directory";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        problem =
            S_ISFIFO(st.st_mode) ? "is a named pipe, not a regular file" : "is not a regular file";
        return false;
    }
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        problem = "larger than " + megabytes(maxBytes);
        return false;
    }
    // The buffer starts at the size fstat reported; O_NONBLOCK, still set, does not affect reads
    // of a regular file.
    text.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            // The file may have grown since fstat: read on, up to the cap.
            if (text.size() > maxBytes) {
                problem = "larger than " + megabytes(maxBytes);
                return false;
            }
            // Growing to at most maxBytes + 1 means one byte read past the cap proves the file too
            // large. Example with maxBytes 10 and a 10-byte file: the buffer grows to 11, the read
            // returns 0 and the file is accepted; had it grown by a byte, the buffer would fill to
            // 11 and the next pass would refuse it.
            text.resize(std::min(maxBytes + 1, text.size() + 65536));
        }
        const ssize_t got = ::read(fd.get(), text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    if (have > maxBytes) {
        problem = "larger than " + megabytes(maxBytes);
        return false;
    }
    text.resize(have);
    return true;
}

ElementLoad loadElementFiles(const std::vector<std::filesystem::path>& paths) {
    ElementLoad load;
    std::vector<orbit::TleSet> sets;
    for (const std::filesystem::path& path : paths) {
        std::string text, problem;
        if (!readBoundedFile(path, kLargestElementFileBytes, text, problem)) {
            load.unreadable.push_back(path.string() + ": cannot read: " + problem);
            continue;
        }
        orbit::TleReadResult read = orbit::readElementText(text, path.string());
        std::move(read.sets.begin(), read.sets.end(), std::back_inserter(sets));
        // With a limit of 10 and 25 warnings, 10 are kept and one line reports "15 more damaged
        // records skipped".
        const std::size_t shown = std::min(read.warnings.size(), kMostWarningsPerFile);
        load.warnings.insert(load.warnings.end(), read.warnings.begin(),
                             read.warnings.begin() + static_cast<long>(shown));
        if (read.warnings.size() > shown) {
            load.warnings.push_back(path.string() + ": " +
                                    std::to_string(read.warnings.size() - shown) +
                                    " more damaged records skipped");
        }
    }
    load.sets = orbit::mergeCatalogue(std::move(sets));
    return load;
}

}  // namespace orbctl
