#include "platform/termios_serial.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "console/run_error.h"
#include "platform/serial_diagnosis.h"

namespace orbctl {
namespace {

// The pause between the drained queue and the lowering of DTR and RTS on close.
constexpr auto kClosePause = std::chrono::milliseconds(5);
constexpr speed_t kSpeed = B4800;

std::string reason(int error) {
    return std::strerror(error);
}

[[noreturn]] void failOpen(const std::string& path, int error) {
    std::string detail = path + ": " + reason(error);
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            throw RunError(ErrorCode::PermissionDenied, detail + "; " + permissionHint(path));
        case EBUSY:
        case EWOULDBLOCK: {
            std::string holder = portHolder(path);
            detail = path + ": the port is in use by another program";
            if (!holder.empty()) detail += " (" + holder + ")";
            throw RunError(ErrorCode::DeviceUnavailable, detail);
        }
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
            throw RunError(ErrorCode::DeviceUnavailable,
                           detail + "; set ORBCTL_COM1 or ORBCTL_COM2 to the serial port's path");
        case ENOTTY:
            throw RunError(ErrorCode::DeviceUnavailable, path + ": not a serial port");
        default:
            throw RunError(ErrorCode::DeviceUnavailable, detail);
    }
}

// Modem-line requests a device refuses (a pseudo-terminal has no modem lines) are no error.
bool refusedModemLines(int error) {
    return error == ENOTTY || error == EINVAL;
}

void setModemLines(int fd, unsigned long request) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    while (ioctl(fd, request, &lines) < 0 && errno == EINTR) {
    }
}

void drain(int fd) {
    while (tcdrain(fd) < 0 && errno == EINTR) {
    }
}

}  // namespace

// The device a path names, symbolic links resolved (/dev/serial/by-id/... gives
// /dev/ttyUSB0); the path itself when it cannot be resolved (the open then says why).
std::string resolvedDevice(const std::string& path) {
    std::error_code error;
    std::filesystem::path device = std::filesystem::canonical(path, error);
    return error ? path : device.string();
}

TermiosSerialDevice::TermiosSerialDevice(const Settings& settings,
                                         std::filesystem::path lockDirectory)
    : settings_(settings), lockDirectory_(std::move(lockDirectory)), trace_(settings.trace) {}

TermiosSerialDevice::~TermiosSerialDevice() {
    releaseClaim();
}

void TermiosSerialDevice::releaseClaim() noexcept {
    if (fd_ >= 0) {
        try {
            close();
        } catch (...) {
        }
    }
    if (claimFd_ < 0) return;
    // A pseudo-terminal outlives this process while its other side stays open: leaving
    // TIOCEXCL set would lock the next run out.
    ioctl(claimFd_, TIOCNXCL);
    tcsetattr(claimFd_, TCSANOW, &original_);
    flock(claimFd_, LOCK_UN);
    ::close(claimFd_);
    claimFd_ = -1;
    claimedPath_.clear();
    lockFile_.release();
}

void TermiosSerialDevice::open(int portNumber) {
    if (fd_ >= 0) close();
    const std::string& path = portNumber == 2 ? settings_.com2Device : settings_.com1Device;
    const std::string device = resolvedDevice(path);
    if (claimFd_ >= 0 && claimedPath_ != device) releaseClaim();
    refuseSharing(path, device);
    // Our own exclusive mark would refuse our reopen; the flock keeps others out meanwhile.
    if (claimFd_ >= 0) ioctl(claimFd_, TIOCNXCL);

    // O_NONBLOCK: never wait for carrier while opening.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        if (claimFd_ >= 0) ioctl(claimFd_, TIOCEXCL);
        failOpen(path, error);
    }
    try {
        claim(fd, path);
        claimedPath_ = device;
        configure(fd, path);
    } catch (...) {
        ::close(fd);
        if (claimFd_ < 0) lockFile_.release();
        throw;
    }
    fd_ = fd;
    trace_.opened(path);
}

void TermiosSerialDevice::refuseSharing(const std::string& setting, const std::string& path) {
    // Another program with the port open would send its own frames between ours; the
    // exclusive mark cannot keep out programs that opened it first, nor root.
    if (std::string holder = sharingHolder(path); !holder.empty()) {
        throw RunError(ErrorCode::DeviceUnavailable,
                       setting + ": the port is in use by another program (" + holder + ")");
    }
    if (claimFd_ >= 0) return;
    switch (lockFile_.take(lockDirectory_, path)) {
        case DeviceLockFile::Outcome::Taken:
            return;
        case DeviceLockFile::Outcome::Held: {
            std::string holder = lockFile_.holderPid() > 0 ? describeProcess(lockFile_.holderPid())
                                                           : std::string("held");
            throw RunError(ErrorCode::DeviceUnavailable,
                           setting + ": the port is in use by another program (" + holder +
                               ", lock file " + lockFile_.path().string() + ")");
        }
        case DeviceLockFile::Outcome::Unavailable:
            trace_.note("no lock file for " + path + ": " + lockFile_.problem());
            return;
    }
}

void TermiosSerialDevice::claim(int fd, const std::string& path) {
    if (!isatty(fd)) failOpen(path, ENOTTY);
    if (claimFd_ < 0) {
        if (flock(fd, LOCK_EX | LOCK_NB) < 0) failOpen(path, errno);
        if (tcgetattr(fd, &original_) < 0) failOpen(path, errno);
        claimFd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (claimFd_ < 0) failOpen(path, errno);
    } else {
        // Already ours through the claim descriptor; a flock on this new file description
        // would conflict with our own lock, so renew it there.
        flock(claimFd_, LOCK_EX | LOCK_NB);
    }
    if (ioctl(fd, TIOCEXCL) < 0) failOpen(path, errno);
}

void TermiosSerialDevice::configure(int fd, const std::string& path) {
    termios settings{};
    if (tcgetattr(fd, &settings) < 0) failOpen(path, errno);
    cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
    settings.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, kSpeed);
    cfsetospeed(&settings, kSpeed);
    if (tcsetattr(fd, TCSANOW, &settings) < 0) failOpen(path, errno);

    // tcsetattr succeeds if any part of the request took; check the parts the link needs.
    termios actual{};
    if (tcgetattr(fd, &actual) < 0) failOpen(path, errno);
    const tcflag_t needed = CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL;
    if ((actual.c_cflag & needed) != (settings.c_cflag & needed) ||
        cfgetospeed(&actual) != kSpeed || (actual.c_oflag & OPOST) != 0 ||
        (actual.c_iflag & (IXON | IXOFF)) != 0) {
        throw RunError(ErrorCode::DeviceUnavailable,
                       path +
                           ": the device does not take 4800 baud, 8 data bits, no parity, "
                           "2 stop bits without flow control");
    }

    // Writes wait while the queue is full, as the link expects.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) failOpen(path, errno);

    // Raise DTR and RTS after the settings: applying them may reset the modem lines.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd, TIOCMBIS, &lines) < 0 && !refusedModemLines(errno)) failOpen(path, errno);
}

void TermiosSerialDevice::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) {
        throw RunError(ErrorCode::DeviceIoError, "write to a serial port that is not open");
    }
    trace_.wrote(bytes);
    if (settings_.byteGapMs <= 0) {
        writeAll(bytes.data(), bytes.size());
        return;
    }
    for (const std::uint8_t& byte : bytes) {
        writeAll(&byte, 1);
        // Let the byte leave the line before the pause, so the gap is real on the wire.
        drain(fd_);
        std::this_thread::sleep_for(std::chrono::milliseconds(settings_.byteGapMs));
    }
}

void TermiosSerialDevice::writeAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            throw RunError(ErrorCode::DeviceIoError, claimedPath_ +
                                                         ": write failed: " + reason(error) +
                                                         " (was the serial adapter unplugged?)");
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::size_t TermiosSerialDevice::unsentBytes() const {
    int queued = 0;
    if (fd_ < 0 || ioctl(fd_, TIOCOUTQ, &queued) < 0 || queued < 0) return 0;
    return static_cast<std::size_t>(queued);
}

void TermiosSerialDevice::close() {
    if (fd_ < 0) return;
    drain(fd_);
    std::this_thread::sleep_for(kClosePause);
    setModemLines(fd_, TIOCMBIC);
    ::close(fd_);
    fd_ = -1;
    trace_.closed();
}

}  // namespace orbctl
