#pragma once

#include <filesystem>
#include <optional>
#include <utility>

#include "console/data_drive.h"

namespace orbctl::testing {

// A data drive whose every letter is one given directory, which the test owns.
class FixedDrive : public DataDrive {
  public:
    explicit FixedDrive(std::filesystem::path dir) : dir_(std::move(dir)) {}
    std::optional<std::filesystem::path> directoryFor(char) const override { return dir_; }

  private:
    std::filesystem::path dir_;
};

}  // namespace orbctl::testing
