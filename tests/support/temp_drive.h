#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "console/data_drive.h"

namespace orbctl::testing {

// A data drive whose every letter is one temporary directory, removed with the drive.
class TempDrive : public DataDrive {
  public:
    TempDrive();
    ~TempDrive() override;
    std::optional<std::filesystem::path> directoryFor(char) const override { return dir_; }
    const std::filesystem::path& path() const { return dir_; }
    // The whole content of a file in the directory ("" when missing).
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& content) const;

  private:
    std::filesystem::path dir_;
};

}  // namespace orbctl::testing
