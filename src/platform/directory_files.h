#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/data_drive.h"
#include "console/drive_files.h"
#include "console/run_error.h"
#include "console/trace.h"

namespace orbctl {

// Which way a file is being opened, for the error an open failure maps to.
enum class FileAccess { Read, Write };

// The run-time error of a failed open or create (errno err): a missing directory is "Path
// not found", a file that may not be read "Path/File access error", a write-protected drive
// or a locked file "Permission denied". Missing files are told apart by the caller.
ErrorCode openErrorFor(int err, FileAccess access);
// The run-time error of a failed read or write of file data.
ErrorCode dataErrorFor(int err);

// Where a program file name leads in a directory: its spelling on disk (the upper-case name
// for a file still to be created) and, when the directory holds more than one spelling of
// it, every spelling found.
struct FileMatch {
    std::string fileName;
    bool exists = false;
    std::vector<std::string> spellings;
};

// The entry of a directory that matches a name ignoring letter case. With several, the
// first in byte order ("SATDATA.DAT" before "satdata.dat"), whatever spelling was asked
// for, so that reading and writing always reach the same file. Raises "Path not found"
// when the directory cannot be listed.
FileMatch matchIgnoringCase(const std::filesystem::path& directory, std::string_view name);

// The data drive as directories of this system. Names are resolved part by part ignoring
// letter case; only regular files are read or written. A replacement is written to a
// temporary file beside the old one, synced, and renamed over it, when that keeps the old
// file's owner, group, permissions and links; otherwise (another owner or group, a
// directory that takes no new file, a file with several links) the file is rewritten in
// place from the complete new content.
class DirectoryFiles : public DriveFiles {
  public:
    // trace: told of anything worth a line in it (a name with two spellings on disk); none:
    // nothing is told.
    explicit DirectoryFiles(const DataDrive& drive, Trace* trace = nullptr)
        : drive_(drive), trace_(trace) {}

    std::string readFile(std::string_view name, std::size_t limit) override;
    void replaceFile(std::string_view name, std::string_view content) override;
    // The test and the replacement hold an exclusive lock on the file's directory, which
    // every program saving this way takes.
    bool replaceFileIf(std::string_view name, const std::optional<std::string>& expected,
                       std::string_view content) override;
    void checkWritable(std::string_view name) override;

  private:
    struct Resolved;
    Resolved resolve(std::string_view name) const;
    // The content of a resolved file, cut after `limit` bytes; nothing when it is missing.
    std::optional<std::string> readResolved(const Resolved& file, std::size_t limit) const;

    const DataDrive& drive_;
    Trace* trace_;
};

}  // namespace orbctl
