#pragma once

#include <filesystem>
#include <optional>

namespace orbctl {

// Where the disk drives of the program's file names live on this system.
class DataDrive {
  public:
    virtual ~DataDrive() = default;
    // The directory that stands for a drive letter (either case), or nothing for a drive
    // this system does not have.
    virtual std::optional<std::filesystem::path> directoryFor(char driveLetter) const = 0;
};

}  // namespace orbctl
