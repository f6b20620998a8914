#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orbctl {

// What is known of the cached copy of one source: its validators and when the source was
// last asked (Unix seconds), kept in a hidden note beside the copy.
struct CacheNote {
    std::string etag;
    std::string lastModified;
    double checkedUnixS = 0.0;
};

// The copies --update keeps, one file per source in one directory, each replaced whole.
class ElementCache {
  public:
    explicit ElementCache(std::filesystem::path directory) : directory_(std::move(directory)) {}

    const std::filesystem::path& directory() const { return directory_; }
    // The file name of a source's copy: its host, path and query with every character other
    // than letters, digits, '.', '-', '_' and '=' as '_' ("celestrak.org_NORAD_...").
    static std::string copyName(const std::string& url);
    std::filesystem::path copyPath(const std::string& url) const;

    // Creates the directory (and its parents). Gives false and the reason otherwise.
    bool prepare(std::string& problem) const;
    // True when a copy of the source is there.
    bool hasCopy(const std::string& url) const;
    // The note of a source, if there is one.
    std::optional<CacheNote> note(const std::string& url) const;
    // Replaces the copy crash-safely (a temporary beside it, flushed, then renamed), then the
    // note. Gives false and the reason when the copy could not be written; the earlier copy
    // is then untouched.
    bool save(const std::string& url, const std::string& body, const CacheNote& note,
              std::string& problem) const;
    // Replaces only the note (the source was asked and had nothing new).
    bool saveNote(const std::string& url, const CacheNote& note, std::string& problem) const;

  private:
    std::filesystem::path notePath(const std::string& url) const;
    std::filesystem::path directory_;
};

}  // namespace orbctl
