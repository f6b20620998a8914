#include "console/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "console/number_text.h"
#include "console/run_error.h"
#include "console/stale_temporaries.h"

namespace orbctl {
namespace {

constexpr std::size_t kBufferSize = 512;
constexpr char kCtrlZ = 26;
constexpr char kCR = 13;
constexpr char kLF = 10;

std::string describe(const std::filesystem::path& path, int err) {
    return path.string() + ": " + std::strerror(err);
}

[[noreturn]] void fail(ErrorCode code, const std::filesystem::path& path, int err) {
    throw RunError(code, describe(path, err));
}

// The error of a failed read or write of file data.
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

// The error of a failed open or create; missing names are told apart by the caller.
ErrorCode openErrorFor(int err) {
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
        default:
            return dataErrorFor(err);
    }
}

// Where a file name of the program leads on this system.
struct ResolvedName {
    std::filesystem::path directory;
    // The name as it is on disk, or the upper-case name for a file still to be created.
    std::string fileName;
    bool exists = false;
};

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

// The entry of a directory that matches a name ignoring letter case: the exact spelling if
// it is there, else the first match in byte order, so the choice does not depend on the
// order the directory lists them.
std::optional<std::string> findEntry(const std::filesystem::path& directory,
                                     std::string_view name) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) {
        int err = errno;
        fail(openErrorFor(err), directory, err);
    }
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view candidate = entry->d_name;
        if (candidate == name) {
            found = std::string(candidate);
            break;
        }
        if (sameIgnoringCase(candidate, name) && (!found || candidate < *found)) {
            found = std::string(candidate);
        }
    }
    ::closedir(dir);
    return found;
}

bool isMalformed(std::string_view part) {
    for (char c : part) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || std::strchr("*?<>|:\"", c) != nullptr) return true;
    }
    return false;
}

// Resolves "C:NAME.EXT" (or "C:DIR\\NAME.EXT") through the data drive, matching every part
// of the name ignoring letter case. A name without a drive letter is in the current directory.
ResolvedName resolveFileName(const DataDrive& drive, std::string_view name) {
    std::string_view rest = name;
    ResolvedName resolved;
    resolved.directory = ".";
    if (rest.size() >= 2 && rest[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(rest[0]))) {
            throw RunError(ErrorCode::BadFileName, std::string(name));
        }
        auto directory = drive.directoryFor(rest[0]);
        if (!directory) {
            throw RunError(ErrorCode::PathNotFound, std::string(name) + ": no such drive");
        }
        resolved.directory = *directory;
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
    for (std::size_t i = 0; i + 1 <= parts.size(); ++i) {
        std::string_view part = parts[i];
        bool last = i + 1 == parts.size();
        if (part == "." || part == "..") {
            if (last) {
                resolved.fileName = part;
                resolved.exists = true;
            } else {
                resolved.directory /= std::string(part);
            }
            continue;
        }
        auto match = findEntry(resolved.directory, part);
        if (last) {
            resolved.exists = match.has_value();
            resolved.fileName = match ? *match : upperCase(part);
        } else if (!match) {
            fail(ErrorCode::PathNotFound, resolved.directory / std::string(part), ENOENT);
        } else {
            resolved.directory /= *match;
        }
    }
    return resolved;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

struct RecordFiles::Channel {
    bool writing = false;
    // Read channel: the file's bytes up to its end or its first Ctrl+Z.
    std::string data;
    std::size_t pos = 0;
    // Write channel: the temporary file that replaces the target at close.
    int fd = -1;
    std::string buffer;
    std::filesystem::path target;
    std::filesystem::path temporary;

    bool atEnd() const { return pos >= data.size(); }
    int peek() const { return atEnd() ? -1 : static_cast<unsigned char>(data[pos]); }
    char take() { return data[pos++]; }
    void skipBlanks() {
        while (peek() == ' ') ++pos;
    }
    // Consumes a CR and the LF directly after it, if the next byte is a CR.
    bool takeLineEnd() {
        if (peek() != kCR) return false;
        ++pos;
        if (peek() == kLF) ++pos;
        return true;
    }

    // Reads one item into a text: quoted up to the next quote, or unquoted up to "," or CR.
    void readText(std::string& value);
    // Reads one item into a number: the bytes up to ",", blank or CR, as parseNumber reads them.
    void readNumber(float& value);

    // Closes and removes the unfinished temporary file; safe to call twice.
    void discard() noexcept {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!temporary.empty()) ::unlink(temporary.c_str());
        temporary.clear();
    }
};

void RecordFiles::Channel::readText(std::string& value) {
    skipBlanks();
    if (atEnd()) throw RunError(ErrorCode::InputPastEndOfFile);
    value.clear();
    if (peek() == '"') {
        ++pos;
        while (!atEnd() && peek() != '"') value += take();
        if (atEnd()) return;
        ++pos;
        skipBlanks();
        if (peek() == ',') {
            ++pos;
        } else {
            takeLineEnd();
        }
        return;
    }
    while (!atEnd()) {
        int c = peek();
        if (c == ',') {
            ++pos;
            break;
        }
        if (takeLineEnd()) break;
        ++pos;
        if (c == kLF) {
            // A line feed inside an unquoted item is dropped, and so is a CR right after it.
            if (peek() == kCR) ++pos;
            continue;
        }
        value += static_cast<char>(c);
    }
    std::size_t end = value.find_last_not_of(' ');
    value.erase(end == std::string::npos ? 0 : end + 1);
    value.erase(0, value.find_first_not_of(" \t\n"));
}

void RecordFiles::Channel::readNumber(float& value) {
    skipBlanks();
    if (atEnd()) throw RunError(ErrorCode::InputPastEndOfFile);
    std::string text;
    while (!atEnd() && peek() != ',' && peek() != ' ' && peek() != kCR) {
        text += take();
    }
    value = parseNumber(text);
    if (peek() == ',') {
        ++pos;
    } else if (peek() == ' ') {
        skipBlanks();
        if (peek() == ',') {
            ++pos;
        } else {
            takeLineEnd();
        }
    } else {
        takeLineEnd();
    }
}

RecordFiles::RecordFiles(const DataDrive& drive) : drive_(drive) {}

RecordFiles::~RecordFiles() {
    abandonAll();
}

RecordFiles::Channel& RecordFiles::freeChannel(std::string_view fileName, int channel) {
    if (channel < 1 || channel > 255 || fileName.empty()) {
        throw RunError(ErrorCode::BadFileNameOrNumber);
    }
    if (channels_[channel]) throw RunError(ErrorCode::FileAlreadyOpen);
    return *(channels_[channel] = std::make_unique<Channel>());
}

RecordFiles::Channel& RecordFiles::openChannel(int channel, bool writing) {
    if (channel < 1 || channel > 255 || !channels_[channel]) {
        throw RunError(ErrorCode::BadFileNameOrNumber);
    }
    if (channels_[channel]->writing != writing) throw RunError(ErrorCode::BadFileMode);
    return *channels_[channel];
}

void RecordFiles::openForWrite(std::string_view fileName, int channel) {
    Channel& ch = freeChannel(fileName, channel);
    try {
        ResolvedName name = resolveFileName(drive_, fileName);
        ch.writing = true;
        std::filesystem::path target = name.directory / name.fileName;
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
                fail(err == EACCES ? ErrorCode::PathFileAccessError : openErrorFor(err), target,
                     err);
            }
        }
        ch.target = target;
        removeStaleTemporaries(target);
        std::string pattern = temporaryPattern(target);
        std::vector<char> templ(pattern.begin(), pattern.end());
        templ.push_back('\0');
        ch.fd = ::mkostemp(templ.data(), O_CLOEXEC);
        if (ch.fd < 0) {
            int err = errno;
            fail(openErrorFor(err), target.parent_path(), err);
        }
        ch.temporary = templ.data();
        if (exists) {
            // Keep the owner and permissions the data file had; a failure to keep the owner
            // (not running as root) leaves the file ours, which still reads and writes.
            [[maybe_unused]] int kept = ::fchown(ch.fd, old.st_uid, old.st_gid);
            ::fchmod(ch.fd, old.st_mode & 07777);
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(ch.fd, 0666 & ~mask);
        }
    } catch (...) {
        channels_[channel]->discard();
        channels_[channel].reset();
        throw;
    }
}

void RecordFiles::openForRead(std::string_view fileName, int channel) {
    Channel& ch = freeChannel(fileName, channel);
    try {
        ResolvedName name = resolveFileName(drive_, fileName);
        std::filesystem::path path = name.directory / name.fileName;
        if (!name.exists) fail(ErrorCode::FileNotFound, path, ENOENT);
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            fail(err == ENOENT ? ErrorCode::FileNotFound : openErrorFor(err), path, err);
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            fail(ErrorCode::PathFileAccessError, path, EISDIR);
        }
        char block[4096];
        for (;;) {
            ssize_t got = ::read(fd, block, sizeof block);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                int err = errno;
                ::close(fd);
                fail(dataErrorFor(err), path, err);
            }
            if (got == 0) break;
            ch.data.append(block, static_cast<std::size_t>(got));
        }
        ::close(fd);
        // Ctrl+Z marks the end of a text file; nothing after it is read.
        auto end = ch.data.find(kCtrlZ);
        if (end != std::string::npos) ch.data.resize(end);
    } catch (...) {
        channels_[channel].reset();
        throw;
    }
}

void RecordFiles::writeRecord(int channel, std::initializer_list<RecordItem> items) {
    Channel& ch = openChannel(channel, true);
    bool first = true;
    for (const RecordItem& item : items) {
        if (!first) ch.buffer += ',';
        first = false;
        if (const auto* text = std::get_if<std::string>(&item)) {
            ch.buffer += '"';
            ch.buffer += *text;
            ch.buffer += '"';
        } else {
            ch.buffer += writtenNumber(std::get<float>(item));
        }
    }
    ch.buffer += "\r\n";
    if (ch.buffer.size() >= kBufferSize) {
        std::size_t whole = ch.buffer.size() / kBufferSize * kBufferSize;
        flushWrite(channel, whole);
    }
}

void RecordFiles::flushWrite(int channel, std::size_t count) {
    Channel& ch = *channels_[channel];
    if (!writeAll(ch.fd, ch.buffer.data(), count)) {
        int err = errno;
        std::filesystem::path target = ch.target;
        ch.discard();
        channels_[channel].reset();
        fail(dataErrorFor(err), target, err);
    }
    ch.buffer.erase(0, count);
}

void RecordFiles::readRecord(int channel, std::initializer_list<RecordTarget> targets) {
    Channel& ch = openChannel(channel, false);
    for (const RecordTarget& target : targets) {
        if (auto* const* text = std::get_if<std::string*>(&target)) {
            ch.readText(**text);
        } else {
            ch.readNumber(*std::get<float*>(target));
        }
    }
}

void RecordFiles::closeFile(int channel) {
    if (channel < 1 || channel > 255 || !channels_[channel]) {
        throw RunError(ErrorCode::BadFileNameOrNumber);
    }
    if (!channels_[channel]->writing) {
        channels_[channel].reset();
        return;
    }
    flushWrite(channel, channels_[channel]->buffer.size());
    Channel& ch = *channels_[channel];
    auto failClose = [&](int err) {
        std::filesystem::path target = ch.target;
        ch.discard();
        channels_[channel].reset();
        fail(dataErrorFor(err), target, err);
    };
    // The new contents must be on the disk before they replace the old file, or a crash
    // could leave the name pointing at an empty file.
    if (::fsync(ch.fd) != 0 && errno != EINVAL) failClose(errno);
    int fd = ch.fd;
    ch.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) failClose(errno);
    if (::rename(ch.temporary.c_str(), ch.target.c_str()) != 0) failClose(errno);
    ch.temporary.clear();
    int dir = ::open(ch.target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The rename is durable once the directory is; the file is already in place, so a
        // failure here is not reported.
        ::fsync(dir);
        ::close(dir);
    }
    channels_[channel].reset();
}

void RecordFiles::abandonAll() noexcept {
    for (auto& channel : channels_) {
        if (channel) channel->discard();
        channel.reset();
    }
}

}  // namespace orbctl
