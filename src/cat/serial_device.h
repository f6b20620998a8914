#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orbctl {

// The platform's serial port, used write-only at 4800 baud, 8N2, no handshake.
class SerialDevice {
  public:
    virtual ~SerialDevice() = default;
    // Opens COM1 or COM2 and raises DTR and RTS. Raises "Device unavailable" for a port
    // that does not exist or that another program holds, "Permission denied" for one the
    // user may not open.
    virtual void open(int portNumber) = 0;
    // Writes every byte, unchanged. Raises "Device I/O error" when the device is gone.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // Drains the queue, pauses briefly, lowers DTR and RTS and closes. Sends nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Bytes written that have not yet left the line; 0 when the device cannot tell (a
    // pseudo-terminal passes bytes on at once).
    virtual std::size_t unsentBytes() const { return 0; }
};

}  // namespace orbctl
