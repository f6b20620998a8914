#pragma once

#include <filesystem>
#include <string>

namespace orbctl {

// The mkostemp pattern of the temporary file a save of `target` writes before it replaces
// the target: ".NAME.<pid>.XXXXXX" beside it. The pid lets a later save tell a temporary
// file whose writer died from one that is still being written.
std::string temporaryPattern(const std::filesystem::path& target);

// Removes the temporary files that saves of `target` left behind when their process died
// (a crash, SIGKILL, a power cut): regular files of this user with the pattern's name
// whose writer no longer runs. Anything else is left alone; never throws.
void removeStaleTemporaries(const std::filesystem::path& target) noexcept;

}  // namespace orbctl
