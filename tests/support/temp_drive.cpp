/*
 * Makes a fresh directory under the system temporary path for each drive and deletes it with its
 * contents on destruction; read and write move whole files in binary mode, so line endings stay as
 * written.
 */
#include "support/temp_drive.h"

#include <fstream>
#include <random>
#include <sstream>

namespace orbctl::testing {

TempDrive::TempDrive() {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("orbctl-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir_);
}

TempDrive::~TempDrive() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string TempDrive::read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void TempDrive::write(const std::string& name, const std::string& content) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << content;
}

}  // namespace orbctl::testing
