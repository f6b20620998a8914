/*
 * Keeps one downloaded copy per source URL in one directory, each with a hidden note beside it
 * that holds the copy's etag, last-modified value and the time of the last check. copyName turns
 * the URL into the file name that both copyPath and notePath build on, so a copy and its note
 * always pair up. Copies and notes are both written through replaceFile: a hidden ".part" file is
 * written, synced and renamed over the target. save writes the copy before the note, so a failed
 * copy leaves the earlier copy and note as they were. prepare must create the directory first,
 * because replaceFile creates no directories.
 */
#include "platform/element_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/element_files.h"

namespace orbctl {
namespace {

constexpr std::size_t kLongestCopyName = 180;
constexpr std::size_t kLargestNoteBytes = 4096;

// Writes a whole file beside its final name and renames it there, so a reader sees the old
// file or the new one, never a part.
bool replaceFile(const std::filesystem::path& path, const std::string& text, std::string& problem) {
    // The temporary sits in the target's own directory, so the rename stays on one file system,
    // and its leading dot keeps directory listings that skip hidden files from picking it up.
    const std::filesystem::path temporary =
        path.parent_path() / ("." + path.filename().string() + ".part");
    // O_TRUNC makes a ".part" file left by an earlier failed run start empty again.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    const bool written = done == text.size() && ::fsync(fd) == 0;
    // Taken before close, which may change errno; it holds the write or fsync error, while a
    // rename failure is read from errno afresh.
    const int writeErrno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = path.string() + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Syncing the directory makes the rename itself durable; a failure here is ignored because the
    // new file is already in place.
    const int directory = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return true;
}

}  // namespace

std::string ElementCache::copyName(const std::string& url) {
    std::string rest = url.substr(url.find("://") == std::string::npos ? 0 : url.find("://") + 3);
    std::string name;
    for (char c : rest) {
        const bool kept = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
                          c == '_' || c == '=';
        name += kept ? c : '_';
    }
    while (!name.empty() && (name.front() == '.' || name.front() == '_')) name.erase(0, 1);
    // At 180 bytes the longest name it builds, the note's temporary "..NAME.note.part", is 192
    // bytes.
    if (name.size() > kLongestCopyName) name.resize(kLongestCopyName);
    return name.empty() ? "source" : name;
}

std::filesystem::path ElementCache::copyPath(const std::string& url) const {
    return directory_ / copyName(url);
}

std::filesystem::path ElementCache::notePath(const std::string& url) const {
    return directory_ / ("." + copyName(url) + ".note");
}

bool ElementCache::prepare(std::string& problem) const {
    std::error_code error;
    std::filesystem::create_directories(directory_, error);
    if (error || !std::filesystem::is_directory(directory_, error)) {
        problem = directory_.string() + ": " + (error ? error.message() : "not a directory");
        return false;
    }
    return true;
}

bool ElementCache::hasCopy(const std::string& url) const {
    std::error_code error;
    return std::filesystem::is_regular_file(copyPath(url), error);
}

std::optional<CacheNote> ElementCache::note(const std::string& url) const {
    std::string text, problem;
    // A note that is missing, unreadable or over 4096 bytes counts as no note at all.
    if (!readBoundedFile(notePath(url), kLargestNoteBytes, text, problem)) return std::nullopt;
    CacheNote note;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(": ");
        // Lines without ": " and unknown names such as "url" are ignored; a name given twice takes
        // its last value.
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        const std::string value = line.substr(colon + 2);
        if (name == "etag") note.etag = value;
        if (name == "last-modified") note.lastModified = value;
        // strtod gives 0 for a value that is not a number.
        if (name == "checked") note.checkedUnixS = std::strtod(value.c_str(), nullptr);
    }
    return note;
}

bool ElementCache::save(const std::string& url, const std::string& body, const CacheNote& note,
                        std::string& problem) const {
    if (!replaceFile(copyPath(url), body, problem)) return false;
    return saveNote(url, note, problem);
}

bool ElementCache::saveNote(const std::string& url, const CacheNote& note,
                            std::string& problem) const {
    char checked[32];
    // "%.0f" rounds the check time to whole seconds.
    std::snprintf(checked, sizeof checked, "%.0f", note.checkedUnixS);
    // Header values never hold line ends; a server that sent one gets them dropped.
    auto oneLine = [](std::string value) {
        std::erase_if(value, [](char c) { return c == '\n' || c == '\r'; });
        return value;
    };
    const std::string text = "url: " + oneLine(url) + "\netag: " + oneLine(note.etag) +
                             "\nlast-modified: " + oneLine(note.lastModified) +
                             "\nchecked: " + checked + "\n";
    return replaceFile(notePath(url), text, problem);
}

}  // namespace orbctl
