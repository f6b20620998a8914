#include "platform/directory_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// Writes all of data from the file's start (pwrite) or at its position (write).
bool writeAll(int fd, std::string_view data, bool fromStart = false) {
    off_t offset = 0;
    while (!data.empty()) {
        ssize_t done = fromStart ? ::pwrite(fd, data.data(), data.size(), offset)
                                 : ::write(fd, data.data(), data.size());
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(done));
        offset += done;
    }
    return true;
}

[[noreturn]] void failBecause(ErrorCode code, const std::filesystem::path& path,
                              std::string_view reason) {
    throw RunError(code, path.string() + ": " + std::string(reason));
}

// Refuses anything but a regular file with "Path/File access error", as for a directory:
// the open of a FIFO would wait for a writer, and a device is no data file.
void requireRegular(const struct stat& st, const std::filesystem::path& path) {
    if (S_ISREG(st.st_mode)) return;
    if (S_ISDIR(st.st_mode)) fail(ErrorCode::PathFileAccessError, path, EISDIR);
    const char* kind = S_ISFIFO(st.st_mode)   ? "a FIFO"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a regular file";
    failBecause(ErrorCode::PathFileAccessError, path,
                std::string("is ") + kind + ", not a data file");
}

// A file descriptor closed with its owner.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
    // Closes now and gives the errno of a failure, or 0.
    int close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) != 0 && errno != EINTR ? errno : 0;
    }

  private:
    int fd_;
};

// Opens an existing regular file without ever waiting. The stat (which opens nothing)
// refuses a FIFO or a device before its open could wait or wake the device; O_NONBLOCK
// and the fstat cover a file swapped for one in between.
int openRegular(const std::filesystem::path& path, int flags, FileAccess access) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) requireRegular(st, path);
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        // An existing file that refuses this access may not be opened so.
        fail(err == ENOENT   ? ErrorCode::FileNotFound
             : err == EACCES ? ErrorCode::PathFileAccessError
                             : openErrorFor(err, access),
             path, err);
    }
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        fail(dataErrorFor(err), path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        requireRegular(st, path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The error for an existing file that this process may not write.
void requireWritable(const std::filesystem::path& path) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return;
    int err = errno;
    // A read-only file may not be opened for writing.
    fail(err == EACCES ? ErrorCode::PathFileAccessError : openErrorFor(err, FileAccess::Write),
         path, err);
}

// A temporary file beside the target that is removed again unless it was put in place.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file in the target's directory; gives the errno of a failure or 0.
    int create(const std::filesystem::path& target) {
        removeStaleTemporaries(target);
        std::string pattern = temporaryPattern(target);
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) return errno;
        path_ = name.data();
        return 0;
    }
    int fd() const { return fd_; }
    // Writes the content, syncs, closes and renames the file over the target, then syncs
    // the directory; raises the error of a failure.
    void putInPlace(const std::filesystem::path& target, std::string_view content) {
        if (!writeAll(fd_, content)) {
            int err = errno;
            fail(dataErrorFor(err), target, err);
        }
        // The new contents must be on the disk before they replace the old file, or a crash
        // could leave the name pointing at an empty file.
        if (::fsync(fd_) != 0 && errno != EINVAL) {
            int err = errno;
            fail(dataErrorFor(err), target, err);
        }
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            int err = errno;
            fail(dataErrorFor(err), target, err);
        }
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            int err = errno;
            fail(dataErrorFor(err), target, err);
        }
        path_.clear();
        int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            // The rename is durable once the directory is; the file is already in place, so
            // a failure here is not reported.
            ::fsync(dir);
            ::close(dir);
        }
    }

  private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// Replaces an existing file through a temporary file when the temporary file can take the
// old one's owner, group and permissions; false, with nothing changed, when it cannot (the
// directory takes no new file, or the owner or group is not ours to give).
bool replaceKeepingOwner(const std::filesystem::path& target, const struct stat& old,
                         std::string_view content) {
    TemporaryFile temporary;
    if (int err = temporary.create(target); err != 0) {
        if (err == EACCES || err == EPERM) return false;
        fail(openErrorFor(err, FileAccess::Write), target.parent_path(), err);
    }
    // Owner and group first: a change of them clears the set-id bits the mode restores.
    if (::fchown(temporary.fd(), old.st_uid, old.st_gid) != 0) return false;
    if (::fchmod(temporary.fd(), old.st_mode & 07777) != 0) return false;
    temporary.putInPlace(target, content);
    return true;
}

// Rewrites an existing file in place, as careful editors do when a replacement would
// change its owner or links. The content is complete in memory before the file changes;
// the room for it is claimed first, so a full disk refuses the save before a byte of the
// old content changes; the cut to the new length comes after the write, so a crash in
// between leaves the new records first, which are all a load reads.
void writeInPlace(const std::filesystem::path& target, std::string_view content) {
    FileHandle file(openRegular(target, O_WRONLY, FileAccess::Write));
    auto size = static_cast<off_t>(content.size());
    struct stat st {};
    if (::fstat(file.get(), &st) == 0 && st.st_size < size) {
        int err = ::posix_fallocate(file.get(), 0, size);
        // File systems without preallocation say so; the write then finds out.
        if (err != 0 && err != EOPNOTSUPP && err != EINVAL) fail(dataErrorFor(err), target, err);
    }
    if (!writeAll(file.get(), content, true) || ::ftruncate(file.get(), size) != 0 ||
        (::fsync(file.get()) != 0 && errno != EINVAL)) {
        int err = errno;
        fail(dataErrorFor(err), target, err);
    }
    if (int err = file.close(); err != 0) fail(dataErrorFor(err), target, err);
}

// An exclusive lock on a directory for the test and replacement of a file in it, which
// every program saving that way takes. Another holder is waited for up to about two
// seconds, then the file counts as locked by another program ("Permission denied"); a
// directory that cannot be opened or locked is used without the lock.
class DirectoryLock {
  public:
    explicit DirectoryLock(const std::filesystem::path& directory) {
        fd_ =
            ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        for (int wait = 0; ::flock(fd_, LOCK_EX | LOCK_NB) != 0; ++wait) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                release();
                return;
            }
            if (wait == kWaits) {
                release();
                failBecause(ErrorCode::PermissionDenied, directory,
                            "locked by another program's save");
            }
            ::usleep(kWaitMicroseconds);
        }
    }
    ~DirectoryLock() { release(); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

  private:
    static constexpr int kWaits = 200;
    static constexpr useconds_t kWaitMicroseconds = 10000;
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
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
        if (match.spellings.size() > 1 && trace_ != nullptr) {
            std::string spellings;
            for (const std::string& spelling : match.spellings) spellings += " " + spelling;
            trace_->note("file " + std::string(name) + ": spellings on disk" + spellings +
                         "; using " + match.fileName);
        }
        directory /= match.fileName;
        resolved.exists = match.exists;
    }
    resolved.path = directory;
    return resolved;
}

std::optional<std::string> DirectoryFiles::readResolved(const Resolved& file,
                                                        std::size_t limit) const {
    if (!file.exists) return std::nullopt;
    FileHandle fd(openRegular(file.path, O_RDONLY, FileAccess::Read));
    std::string content;
    char block[kReadBlock];
    while (content.size() < limit) {
        ssize_t got = ::read(fd.get(), block, std::min(sizeof block, limit - content.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int err = errno;
            fail(dataErrorFor(err), file.path, err);
        }
        if (got == 0) break;
        content.append(block, static_cast<std::size_t>(got));
    }
    return content;
}

std::string DirectoryFiles::readFile(std::string_view name, std::size_t limit) {
    Resolved file = resolve(name);
    if (!file.exists) fail(ErrorCode::FileNotFound, file.path, ENOENT);
    return *readResolved(file, limit);
}

void DirectoryFiles::replaceFile(std::string_view name, std::string_view content) {
    std::filesystem::path target = resolve(name).path;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        // Write through a link to the file it names, so the link stays a link.
        std::error_code ec;
        auto real = std::filesystem::canonical(target, ec);
        if (!ec) target = real;
        requireRegular(old, target);
        requireWritable(target);
        // A hard link would keep the old content under its other name.
        if (old.st_nlink == 1 && replaceKeepingOwner(target, old, content)) return;
        writeInPlace(target, content);
        return;
    }
    TemporaryFile temporary;
    if (int err = temporary.create(target); err != 0) {
        fail(openErrorFor(err, FileAccess::Write), target.parent_path(), err);
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(temporary.fd(), 0666 & ~mask);
    temporary.putInPlace(target, content);
}

bool DirectoryFiles::replaceFileIf(std::string_view name,
                                   const std::optional<std::string>& expected,
                                   std::string_view content) {
    DirectoryLock lock(resolve(name).path.parent_path());
    // Resolved again under the lock: another program may have created the file meanwhile.
    std::optional<std::string> now =
        readResolved(resolve(name), expected ? expected->size() + 1 : 0);
    if (now != expected) return false;
    replaceFile(name, content);
    return true;
}

void DirectoryFiles::checkWritable(std::string_view name) {
    Resolved file = resolve(name);
    struct stat st {};
    if (::stat(file.path.c_str(), &st) == 0) {
        requireRegular(st, file.path);
        requireWritable(file.path);
        return;
    }
    std::filesystem::path directory = file.path.parent_path();
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        int err = errno;
        fail(openErrorFor(err, FileAccess::Write), directory, err);
    }
}

}  // namespace orbctl
