#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cat/serial_device.h"
#include "cat/transceiver.h"

namespace orbctl::testing {

// A serial port that records what the program did with it.
class FakeSerialDevice : public SerialDevice {
  public:
    void open(int portNumber) override;
    void write(std::span<const std::uint8_t> bytes) override;
    void close() override;
    bool isOpen() const override { return open_; }
    std::size_t unsentBytes() const override { return unsent; }

    // Every byte written, in order.
    std::vector<std::uint8_t> bytes;
    // "open 1", "close", and "write" plus the bytes in hexadecimal ("write 00 00 00 00 00").
    std::vector<std::string> events;
    // Called with each event as it happens (tests note the clock's time of a write).
    std::function<void(const std::string&)> onEvent;
    int openedPort = 0;
    // Makes the next open (or every write) fail with this error number (0: succeed).
    int failOpenWith = 0;
    int failWriteWith = 0;
    // What unsentBytes() answers: bytes still on their way out of a busy line.
    std::size_t unsent = 0;

    // The bytes written so far as hexadecimal pairs separated by blanks, and forgets them.
    std::string takeHex();

  private:
    void note(const std::string& event);

    bool open_ = false;
};

// Bytes as upper-case hexadecimal pairs separated by blanks: "14 58 50 00 01".
std::string hexBytes(const std::vector<std::uint8_t>& bytes);
// Frames in hexadecimal, separated by " | ".
std::string hexFrames(const std::vector<FrameBytes>& frames);

}  // namespace orbctl::testing
