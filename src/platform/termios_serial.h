#pragma once

#include <string>

#include "cat/serial_device.h"
#include "platform/settings.h"

namespace orbctl {

// COM1/COM2 as the termios devices the settings name: raw 4800 baud 8N2, no flow control,
// CLOCAL, DTR and RTS raised. The port is claimed (flock and TIOCEXCL) at the first open
// and the claim is held across every close and reopen until the object is destroyed.
class TermiosSerialDevice : public SerialDevice {
public:
    explicit TermiosSerialDevice(const Settings& settings);
    ~TermiosSerialDevice() override;

    void open(int portNumber) override;
    void write(std::span<const std::uint8_t> bytes) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }

private:
    Settings settings_;
    int fd_ = -1;
};

}  // namespace orbctl
