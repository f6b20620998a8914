#pragma once

#include <string>
#include <string_view>

namespace orbctl {

// The files of the data drive, reached by the program's own file names ("C:SATDATA.DAT",
// letter case ignored). A whole file is read or replaced at once; every failure raises
// RunError with the number that matches the system's error.
class DriveFiles {
  public:
    virtual ~DriveFiles() = default;
    // The whole content of an existing file. Raises "File not found" for a missing file,
    // "Path not found" for a missing directory, "Path/File access error" for a directory or
    // a file that may not be read, "Bad file name" for a malformed name.
    virtual std::string readFile(std::string_view name) = 0;
    // Replaces the file's content, or creates it under the upper-case name: all or nothing,
    // the old content stays whole until the new one is complete. Raises as readFile does,
    // "Permission denied" on a write-protected or locked drive, "Disk full" and the like.
    virtual void replaceFile(std::string_view name, std::string_view content) = 0;
};

}  // namespace orbctl
