#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace orbctl {

// The lock file that Linux serial tools share (minicom, picocom and others): a file
// LCK..<device name> in the lock directory holding the owner's process number as ten-column
// ASCII ("      1234\n"). A lock whose process has died (or is a zombie that nobody has
// reaped) is stale and taken over.
class DeviceLockFile {
  public:
    enum class Outcome {
        Taken,        // the lock file is ours now
        Held,         // another program holds it: holderPid(), 0 when unknown
        Unavailable,  // no lock file could be made (no lock directory, not writable)
    };

    // The name of the lock file for a device: "LCK.." and the device's name below /dev,
    // slashes made underscores (/dev/ttyUSB0 gives "LCK..ttyUSB0", /dev/pts/3 "LCK..pts_3").
    static std::string nameFor(const std::string& devicePath);

    DeviceLockFile() = default;
    // Removes the lock file if this object took it.
    ~DeviceLockFile();
    DeviceLockFile(const DeviceLockFile&) = delete;
    DeviceLockFile& operator=(const DeviceLockFile&) = delete;

    // Takes the lock for the device (a path with symbolic links already resolved) in the
    // directory, for this process; removes a stale lock on the way. A lock that already
    // names this process counts as taken but is left for its maker to remove.
    Outcome take(const std::filesystem::path& directory, const std::string& devicePath);
    // Removes the lock file if this object made it and it still names this process. Safe to
    // call twice.
    void release() noexcept;

    pid_t holderPid() const { return holder_; }
    const std::filesystem::path& path() const { return path_; }
    // Why the lock could not be made (Unavailable): the path and the system's reason.
    const std::string& problem() const { return problem_; }

  private:
    std::filesystem::path path_;
    bool made_ = false;
    pid_t holder_ = 0;
    std::string problem_;
};

}  // namespace orbctl
