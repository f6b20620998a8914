#pragma once

#include "console/data_drive.h"
#include "platform/settings.h"

namespace orbctl {

// Drives A: and C: as the directories the settings name; no other drive exists.
class DirectoryDrive : public DataDrive {
  public:
    explicit DirectoryDrive(const Settings& settings)
        : driveA_(settings.driveA), driveC_(settings.driveC) {}
    std::optional<std::filesystem::path> directoryFor(char driveLetter) const override {
        if (driveLetter == 'A' || driveLetter == 'a') return driveA_;
        if (driveLetter == 'C' || driveLetter == 'c') return driveC_;
        return std::nullopt;
    }

  private:
    std::filesystem::path driveA_;
    std::filesystem::path driveC_;
};

}  // namespace orbctl
