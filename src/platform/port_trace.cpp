/*
 * Writes one timestamped line per serial port event to a file opened for appending, and does
 * nothing when no file was given. openForAppend checks the path before and after opening, so only
 * a regular file is kept. Every event method goes through line(), which prefixes timestamp() and
 * issues a single write.
 */
#include "platform/port_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/settings.h"

namespace orbctl {
namespace {

[[noreturn]] void notRegular(const std::filesystem::path& file) {
    throw SettingsError("ORBCTL_TRACE=" + file.string() +
                        ": not a regular file; give the path of a file to append to");
}

int openForAppend(const std::filesystem::path& file) {
    struct stat st {};
    // A path that does not exist yet passes this check; O_CREAT makes it.
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) notRegular(file);
    // Without blocking: a FIFO put there meanwhile would hold the start for ever.
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                    0644);
    if (fd < 0) {
        throw SettingsError("ORBCTL_TRACE=" + file.string() +
                            ": cannot open the trace file for appending: " + std::strerror(errno));
    }
    // Checked again on the open descriptor, since something else may have been put at the path
    // between stat and open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        notRegular(file);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The milliseconds within the current second: a time of 12345 ms since the epoch gives 345.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // With a four-digit year, strftime fills 19 characters here, leaving room in the 40-byte
    // buffer for ".345" and the terminator.
    std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis));
    return text;
}

}  // namespace

PortTrace::PortTrace(const std::optional<std::filesystem::path>& file) {
    if (file) fd_ = openForAppend(*file);
}

PortTrace::~PortTrace() {
    if (fd_ >= 0) ::close(fd_);
}

void PortTrace::opened(const std::string& devicePath) {
    line("open " + devicePath);
}

void PortTrace::closed() {
    line("close");
}

void PortTrace::wrote(std::span<const std::uint8_t> bytes) {
    std::string event = "write";
    for (std::uint8_t byte : bytes) {
        char pair[4];
        // Each byte becomes a space and two upper-case hex digits, so 0x0A is appended as " 0A";
        // the four bytes hold those three characters and the terminator.
        std::snprintf(pair, sizeof pair, " %02X", byte);
        event += pair;
    }
    line(event);
}

void PortTrace::note(const std::string& text) {
    line("note " + text);
}

void PortTrace::line(const std::string& event) {
    // With no trace file, every event is dropped here.
    if (fd_ < 0) return;
    // One write per line, so that lines from two runs appending at once never interleave.
    const std::string text = timestamp() + " " + event + "\n";
    // The trace only observes the port: a full disk must not stop the transceiver link.
    [[maybe_unused]] ssize_t written = ::write(fd_, text.data(), text.size());
}

}  // namespace orbctl
