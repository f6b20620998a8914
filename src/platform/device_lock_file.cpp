#include "platform/device_lock_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace orbctl {
namespace {

// A stale lock removed and then taken by another program first: give up after this many
// tries rather than loop.
constexpr int kAttempts = 3;

// The process number in a lock file: ten-column ASCII; nothing when the text is no number.
std::optional<pid_t> readHolder(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    char text[32] = {};
    ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0) return std::nullopt;
    long pid = 0;
    if (std::sscanf(text, "%ld", &pid) != 1 || pid <= 0) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// A lock younger than this may still be getting its content.
constexpr auto kFreshLock = std::chrono::seconds(5);

bool beingWritten(const std::filesystem::path& path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    return !error && std::filesystem::file_time_type::clock::now() - written < kFreshLock;
}

// True when /proc shows the process as ended but not yet collected by its parent (state Z,
// or X while it goes). A killed program whose parent reaps no orphans (the first process of
// many containers) stays such a zombie: it keeps its number but holds nothing any more.
bool ended(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[256];
    const ssize_t size = ::read(fd, text, sizeof text);
    ::close(fd);
    if (size <= 0) return false;
    // "PID (NAME) STATE ...": the name may hold ") " itself, the fields after it never do.
    const std::string_view stat(text, static_cast<std::size_t>(size));
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

bool alive(pid_t pid) {
    return (::kill(pid, 0) == 0 || errno == EPERM) && !ended(pid);
}

std::string reason(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

}  // namespace

std::string DeviceLockFile::nameFor(const std::string& devicePath) {
    // The name below /dev with its slashes made underscores, as minicom names it
    // (/dev/pts/3 gives LCK..pts_3); the file name alone for a device outside /dev.
    std::string name = devicePath.starts_with("/dev/")
                           ? devicePath.substr(5)
                           : std::filesystem::path(devicePath).filename().string();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return "LCK.." + name;
}

DeviceLockFile::~DeviceLockFile() {
    release();
}

DeviceLockFile::Outcome DeviceLockFile::take(const std::filesystem::path& directory,
                                             const std::string& devicePath) {
    release();
    holder_ = 0;
    problem_.clear();
    path_ = directory / nameFor(devicePath);
    const pid_t self = ::getpid();

    // Write the whole content under a private name first, then link it into place: the lock
    // appears complete or not at all, and an existing lock is never overwritten.
    const std::filesystem::path scratch = directory / ("LTMP." + std::to_string(self));
    int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        problem_ = reason(directory, errno);
        return Outcome::Unavailable;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(self));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(scratch.c_str());
        problem_ = reason(scratch, writeError);
        return Outcome::Unavailable;
    }

    Outcome outcome = Outcome::Unavailable;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (::link(scratch.c_str(), path_.c_str()) == 0) {
            made_ = true;
            outcome = Outcome::Taken;
            break;
        }
        if (errno != EEXIST) {
            problem_ = reason(path_, errno);
            break;
        }
        const std::optional<pid_t> holder = readHolder(path_);
        if (!holder && beingWritten(path_)) {
            // Another program may be writing its number into a lock it has just made.
            outcome = Outcome::Held;
            break;
        }
        if (holder == self) {
            outcome = Outcome::Taken;
            break;
        }
        if (holder && alive(*holder)) {
            holder_ = *holder;
            outcome = Outcome::Held;
            break;
        }
        // Stale (its process is gone) or unreadable: remove it and try again.
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
            // Another user's lock that we may not remove is still a lock.
            if (errno == EPERM || errno == EACCES) {
                outcome = Outcome::Held;
            } else {
                problem_ = reason(path_, errno);
            }
            break;
        }
    }
    if (outcome == Outcome::Unavailable && problem_.empty()) {
        problem_ = path_.string() + ": taken by another program again and again";
    }
    ::unlink(scratch.c_str());
    return outcome;
}

void DeviceLockFile::release() noexcept {
    if (!made_) return;
    made_ = false;
    if (readHolder(path_) == ::getpid()) ::unlink(path_.c_str());
}

}  // namespace orbctl
