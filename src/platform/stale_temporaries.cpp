/*
 * Builds the names of the temporary files a save writes, and deletes those whose writer has died.
 * The saver's pid is put in each name, and the clean-up scans the target's directory to read that
 * pid back. A matching entry is deleted only when it is a regular file of the effective user and
 * kill(pid, 0) reports no such process.
 */
#include "platform/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace orbctl {
namespace {

// The characters mkostemp puts in place of "XXXXXX".
constexpr std::size_t kRandomLength = 6;

// The tail must be exactly six ASCII letters or digits; any other length or character means the
// entry is not a temporary.
bool isRandomPart(std::string_view text) {
    if (text.size() != kRandomLength) return false;
    for (char c : text) {
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum) return false;
    }
    return true;
}

// The writer's pid when the entry is named as a temporary file of the target; 0 otherwise.
pid_t writerOf(std::string_view entry, std::string_view prefix) {
    if (!entry.starts_with(prefix)) return 0;
    entry.remove_prefix(prefix.size());
    auto dot = entry.find('.');
    if (dot == std::string_view::npos || !isRandomPart(entry.substr(dot + 1))) return 0;
    pid_t pid = 0;
    // Example: for target "a.txt", ".a.txt.4321.Ab3xZ9" leaves "4321.Ab3xZ9" after the prefix, and
    // the digits before the dot give 4321; a leftover character or a pid of zero or less gives 0.
    auto [end, error] = std::from_chars(entry.data(), entry.data() + dot, pid);
    if (error != std::errc() || end != entry.data() + dot || pid <= 0) return 0;
    return pid;
}

bool writerIsGone(pid_t pid) {
    // A file with this process's own pid belongs to a save that is still running.
    if (pid == ::getpid()) return false;
    // Only ESRCH counts as gone; EPERM means a process with that pid exists under another user.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string temporaryPattern(const std::filesystem::path& target) {
    return (target.parent_path() /
            ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".XXXXXX"))
        .string();
}

void removeStaleTemporaries(const std::filesystem::path& target) noexcept {
    try {
        const std::string prefix = "." + target.filename().string() + ".";
        std::filesystem::path directory = target.parent_path();
        if (directory.empty()) directory = ".";
        DIR* dir = ::opendir(directory.c_str());
        if (dir == nullptr) return;
        const int dirFd = ::dirfd(dir);
        while (dirent* entry = ::readdir(dir)) {
            pid_t writer = writerOf(entry->d_name, prefix);
            if (writer == 0) continue;
            struct stat st {};
            // AT_SYMLINK_NOFOLLOW stats the link itself, so a symbolic link named like a temporary
            // fails the regular-file test.
            if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
            if (writerIsGone(writer)) ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::closedir(dir);
    } catch (...) {
        // A failed clean-up leaves a hidden file behind; the save itself goes on.
    }
}

}  // namespace orbctl
