/*
 * Records what the program does to a serial port: each successful open, write and close is
 * appended to events and handed to onEvent, and written bytes pile up in bytes until takeHex reads
 * and empties them.
 */
#include "support/fake_serial.h"

#include <cstdio>

#include "console/run_error.h"

namespace orbctl::testing {

std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) {
        char pair[4];
        // Two upper-case digits and the terminating zero fit the four-byte buffer.
        std::snprintf(pair, sizeof pair, "%02X", b);
        if (!text.empty()) text += ' ';
        text += pair;
    }
    return text;
}

std::string hexFrames(const std::vector<FrameBytes>& frames) {
    std::string text;
    for (const FrameBytes& frame : frames) {
        if (!text.empty()) text += " | ";
        text += hexBytes(std::vector<std::uint8_t>(frame.begin(), frame.end()));
    }
    return text;
}

void FakeSerialDevice::open(int portNumber) {
    // Throws before any state changes, so a failed open leaves the port closed and records no
    // event.
    if (failOpenWith != 0) throw RunError(static_cast<ErrorCode>(failOpenWith));
    open_ = true;
    openedPort = portNumber;
    note("open " + std::to_string(portNumber));
}

void FakeSerialDevice::write(std::span<const std::uint8_t> data) {
    if (failWriteWith != 0) throw RunError(static_cast<ErrorCode>(failWriteWith));
    std::vector<std::uint8_t> chunk(data.begin(), data.end());
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    note("write " + hexBytes(chunk));
}

void FakeSerialDevice::close() {
    open_ = false;
    note("close");
}

void FakeSerialDevice::note(const std::string& event) {
    events.push_back(event);
    if (onEvent) onEvent(event);
}

std::string FakeSerialDevice::takeHex() {
    std::string text = hexBytes(bytes);
    // Only the byte buffer is cleared; events keep the whole history.
    bytes.clear();
    return text;
}

}  // namespace orbctl::testing
