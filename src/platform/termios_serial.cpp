// Placeholder until the serial adapter lands: opens the device plainly.
#include "platform/termios_serial.h"

#include <fcntl.h>
#include <unistd.h>

#include "console/run_error.h"

namespace orbctl {

TermiosSerialDevice::TermiosSerialDevice(const Settings& settings) : settings_(settings) {}

TermiosSerialDevice::~TermiosSerialDevice() {
    if (fd_ >= 0) ::close(fd_);
}

void TermiosSerialDevice::open(int portNumber) {
    const std::string& path = portNumber == 2 ? settings_.com2Device : settings_.com1Device;
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY);
    if (fd_ < 0) throw RunError(ErrorCode::DeviceUnavailable, path);
}

void TermiosSerialDevice::write(std::span<const std::uint8_t> bytes) {
    if (::write(fd_, bytes.data(), bytes.size()) < 0) throw RunError(ErrorCode::DeviceIoError);
}

void TermiosSerialDevice::close() {
    ::close(fd_);
    fd_ = -1;
}

}  // namespace orbctl
