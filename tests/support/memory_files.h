#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/drive_files.h"

namespace orbctl::testing {

// A data drive held in memory: one flat directory whose names ignore letter case. Tests
// put files in, read what the program left, and make operations fail.
class MemoryFiles : public DriveFiles {
  public:
    // Raises "File not found" for a missing file, or failReadWith when set.
    std::string readFile(std::string_view name, std::size_t limit) override;
    // Raises failReplaceWith when set, leaving the old content as it was.
    void replaceFile(std::string_view name, std::string_view content) override;
    // As replaceFile, while the file holds `expected`.
    bool replaceFileIf(std::string_view name, const std::optional<std::string>& expected,
                       std::string_view content) override;
    // Raises failReplaceWith when set: a drive that refuses a save refuses this check too.
    void checkWritable(std::string_view name) override;

    // Puts a file on the drive (name with or without the drive letter).
    void write(std::string_view name, std::string content);
    // The content of a file, "" when it is missing.
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;
    void remove(std::string_view name);
    // The upper-case names of every file on the drive, sorted.
    std::vector<std::string> names() const;

    // Error numbers that the next reads or replacements raise (0: succeed).
    int failReadWith = 0;
    int failReplaceWith = 0;
    // Called with the program's file name before every read or replacement.
    std::function<void(std::string_view name)> beforeAccess;
    // Every access in order: "read C:SATDATA.DAT", "replace C:SATDATA.DAT", "check
    // C:SATDATA.DAT"; a conditional replacement that finds the file changed is "changed
    // C:SATDATA.DAT".
    std::vector<std::string> accesses;

  private:
    std::map<std::string, std::string> files_;
};

}  // namespace orbctl::testing
