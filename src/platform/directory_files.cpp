#include "platform/directory_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/stale_temporaries.h"

namespace orbctl {
namespace {

constexpr std::size_t kReadBlock = 4096;

[[noreturn]] void fail(ErrorCode code, const std::filesystem::path& path, int err) {
    throw RunError(code, path.string() + ": " + std::strerror(err));
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x < 128 && y < 128 ? std::toupper(x) != std::toupper(y) : x != y) return false;
    }
    return true;
}

std::string upperCase(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) {
        if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::toupper(c));
    }
    return upper;
}

bool isMalformed(std::string_view part) {
    for (char c : part) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || std::strchr("*?<>|:\"", c) != nullptr) return true;
    }
    return false;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t done = ::write(fd, data.data(), data.size());
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// A temporary file beside the target that is removed again unless it was put in place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        removeStaleTemporaries(target);
        std::string pattern = temporaryPattern(target);
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) {
            int err = errno;
            fail(openErrorFor(err, FileAccess::Write), target.parent_path(), err);
        }
        path_ = name.data();
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    // Syncs, closes and renames the file over the target; gives the errno of a failure or 0.
    int replace(const std::filesystem::path& target) {
        // The new contents must be on the disk before they replace the old file, or a crash
        // could leave the name pointing at an empty file.
        if (::fsync(fd_) != 0 && errno != EINVAL) return errno;
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return errno;
        if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
        path_.clear();
        return 0;
    }

  private:
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace

ErrorCode dataErrorFor(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ErrorCode::DiskFull;
        case ENOMEDIUM:
            return ErrorCode::DiskNotReady;
        case EMEDIUMTYPE:
            return ErrorCode::DiskMediaError;
        case EACCES:
        case EPERM:
        case EROFS:
            return ErrorCode::PermissionDenied;
        case EISDIR:
            return ErrorCode::PathFileAccessError;
        default:
            return ErrorCode::DeviceIoError;
    }
}

ErrorCode openErrorFor(int err, FileAccess access) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return ErrorCode::PathNotFound;
        case EMFILE:
        case ENFILE:
            return ErrorCode::TooManyFiles;
        case ENAMETOOLONG:
            return ErrorCode::BadFileName;
        case ETXTBSY:
        case EBUSY:
            return ErrorCode::PermissionDenied;
        case EACCES:
            // A file without read permission may not be opened; a directory that refuses a
            // new file is a write-protected place.
            return access == FileAccess::Read ? ErrorCode::PathFileAccessError
                                              : ErrorCode::PermissionDenied;
        default:
            return dataErrorFor(err);
    }
}

FileMatch matchIgnoringCase(const std::filesystem::path& directory, std::string_view name) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) {
        int err = errno;
        fail(openErrorFor(err, FileAccess::Read), directory, err);
    }
    FileMatch match;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view candidate = entry->d_name;
        if (sameIgnoringCase(candidate, name)) match.spellings.emplace_back(candidate);
    }
    ::closedir(dir);
    std::sort(match.spellings.begin(), match.spellings.end());
    match.exists = !match.spellings.empty();
    match.fileName = match.exists ? match.spellings.front() : upperCase(name);
    return match;
}

// Where a file name of the program leads on this system.
struct DirectoryFiles::Resolved {
    std::filesystem::path path;
    bool exists = false;
};

// Resolves "C:NAME.EXT" (or "C:DIR\\NAME.EXT") through the data drive, matching every part
// of the name ignoring letter case. A name without a drive letter is in the current directory.
DirectoryFiles::Resolved DirectoryFiles::resolve(std::string_view name) const {
    std::string_view rest = name;
    std::filesystem::path directory = ".";
    if (rest.size() >= 2 && rest[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(rest[0]))) {
            throw RunError(ErrorCode::BadFileName, std::string(name));
        }
        auto drivePath = drive_.directoryFor(rest[0]);
        if (!drivePath) {
            throw RunError(ErrorCode::PathNotFound, std::string(name) + ": no such drive");
        }
        directory = *drivePath;
        rest.remove_prefix(2);
    }
    std::vector<std::string_view> parts;
    for (;;) {
        auto cut = rest.find_first_of("\\/");
        parts.push_back(rest.substr(0, cut));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    // A leading separator names the drive's top directory, which is where names start anyway.
    if (parts.size() > 1 && parts.front().empty()) parts.erase(parts.begin());
    for (std::string_view part : parts) {
        if (part.empty() || isMalformed(part)) {
            throw RunError(ErrorCode::BadFileName, std::string(name));
        }
    }
    Resolved resolved;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        bool last = i + 1 == parts.size();
        if (part == "." || part == "..") {
            directory /= std::string(part);
            resolved.exists = last;
            continue;
        }
        FileMatch match = matchIgnoringCase(directory, part);
        if (!last && !match.exists) {
            fail(ErrorCode::PathNotFound, directory / std::string(part), ENOENT);
        }
        if (match.spellings.size() > 1 && note_) {
            std::string spellings;
            for (const std::string& spelling : match.spellings) spellings += " " + spelling;
            note_("file " + std::string(name) + ": spellings on disk" + spellings + "; using " +
                  match.fileName);
        }
        directory /= match.fileName;
        resolved.exists = match.exists;
    }
    resolved.path = directory;
    return resolved;
}

std::string DirectoryFiles::readFile(std::string_view name) {
    Resolved file = resolve(name);
    if (!file.exists) fail(ErrorCode::FileNotFound, file.path, ENOENT);
    int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        fail(err == ENOENT ? ErrorCode::FileNotFound : openErrorFor(err, FileAccess::Read),
             file.path, err);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(ErrorCode::PathFileAccessError, file.path, EISDIR);
    }
    std::string content;
    char block[kReadBlock];
    for (;;) {
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int err = errno;
            ::close(fd);
            fail(dataErrorFor(err), file.path, err);
        }
        if (got == 0) break;
        content.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

void DirectoryFiles::replaceFile(std::string_view name, std::string_view content) {
    Resolved file = resolve(name);
    std::filesystem::path target = file.path;
    struct stat old {};
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        // Write through a link to the file it names, so the link stays a link.
        std::error_code ec;
        auto real = std::filesystem::canonical(target, ec);
        if (!ec) target = real;
        if (S_ISDIR(old.st_mode)) fail(ErrorCode::PathFileAccessError, target, EISDIR);
        if (::access(target.c_str(), W_OK) != 0) {
            int err = errno;
            // A read-only file may not be opened for writing.
            fail(err == EACCES ? ErrorCode::PathFileAccessError
                               : openErrorFor(err, FileAccess::Write),
                 target, err);
        }
    }
    TemporaryFile temporary(target);
    if (exists) {
        // Keep the owner and permissions the data file had; a failure to keep the owner
        // (not running as root) leaves the file ours, which still reads and writes.
        [[maybe_unused]] int kept = ::fchown(temporary.fd(), old.st_uid, old.st_gid);
        ::fchmod(temporary.fd(), old.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temporary.fd(), 0666 & ~mask);
    }
    if (!writeAll(temporary.fd(), content)) {
        int err = errno;
        fail(dataErrorFor(err), target, err);
    }
    if (int err = temporary.replace(target); err != 0) fail(dataErrorFor(err), target, err);
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The rename is durable once the directory is; the file is already in place, so a
        // failure here is not reported.
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace orbctl
