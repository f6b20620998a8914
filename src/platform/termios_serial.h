#pragma once

#include <termios.h>

#include <filesystem>
#include <string>

#include "cat/serial_device.h"
#include "platform/device_lock_file.h"
#include "platform/port_trace.h"
#include "platform/settings.h"

namespace orbctl {

// COM1/COM2 as the termios devices the settings name: raw 4800 baud 8N2, no flow control,
// CLOCAL, DTR and RTS raised. The port is claimed at the first open (the serial tools' lock
// file, an exclusive flock and TIOCEXCL) and the claim is held across every close and reopen
// until the object is destroyed. A device that another program has open or locked is
// refused, at the first open and at every reopen.
class TermiosSerialDevice : public SerialDevice {
  public:
    // The lock file directory that the serial tools share.
    static constexpr const char* kLockDirectory = "/run/lock";

    // Raises SettingsError when the ORBCTL_TRACE file cannot be opened, so main reports it
    // before the screen starts.
    explicit TermiosSerialDevice(const Settings& settings,
                                 std::filesystem::path lockDirectory = kLockDirectory);
    ~TermiosSerialDevice() override;
    TermiosSerialDevice(const TermiosSerialDevice&) = delete;
    TermiosSerialDevice& operator=(const TermiosSerialDevice&) = delete;

    void open(int portNumber) override;
    void write(std::span<const std::uint8_t> bytes) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    std::size_t unsentBytes() const override;

    // The port trace (ORBCTL_TRACE) the device writes its events to, and the one trace every
    // other part of the program remarks in.
    PortTrace& trace() { return trace_; }

    // Closes the port if open and gives up the claim, restoring the device's settings; for
    // endings that skip the destructor (re-raising a signal). Safe to call twice.
    void releaseClaim() noexcept;

  private:
    void refuseSharing(const std::string& setting, const std::string& path);
    void claim(int fd, const std::string& path);
    void configure(int fd, const std::string& path);
    void writeAll(const std::uint8_t* data, std::size_t size);

    Settings settings_;
    std::filesystem::path lockDirectory_;
    PortTrace trace_;
    DeviceLockFile lockFile_;
    int fd_ = -1;
    // A second descriptor on the first open's file description: it carries the flock, so
    // closing and reopening the port never lets go of the claim.
    int claimFd_ = -1;
    // The claimed device with symbolic links resolved, so that two names of one device are
    // one port.
    std::string claimedPath_;
    termios original_{};
};

}  // namespace orbctl
