#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orbctl {

// The files of the data drive, reached by the program's own file names ("C:SATDATA.DAT",
// letter case ignored). A whole file is read or replaced at once; every failure raises
// RunError with the number that matches the system's error.
class DriveFiles {
  public:
    virtual ~DriveFiles() = default;
    // The first `limit` bytes (at most) of an existing regular file. Raises "File not found"
    // for a missing file, "Path not found" for a missing directory, "Path/File access
    // error" for a directory, a FIFO, a device or a file that may not be read, "Bad file
    // name" for a malformed name. Never waits for a writer or a device.
    virtual std::string readFile(std::string_view name, std::size_t limit) = 0;
    // Replaces the file's content, or creates it under the upper-case name, keeping its
    // owner, group, permissions and links. Raises as readFile does, "Permission denied" on
    // a write-protected or locked drive, "Disk full" and the like.
    virtual void replaceFile(std::string_view name, std::string_view content) = 0;
    // Replaces the content as replaceFile does, but only while the file still holds
    // `expected` (nothing: while it does not exist); the test and the replacement are one
    // step for every program that saves this way. False, with nothing written, when the
    // file holds something else.
    virtual bool replaceFileIf(std::string_view name, const std::optional<std::string>& expected,
                               std::string_view content) = 0;
    // Raises the error a replacement of the file would raise for want of permission (a
    // read-only file, a write-protected directory or drive), changing nothing.
    virtual void checkWritable(std::string_view name) = 0;
};

}  // namespace orbctl
