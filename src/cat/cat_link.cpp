#include "cat/cat_link.h"

#include <cmath>

#include "cat/cat_codes.h"
#include "console/number_text.h"
#include "console/run_error.h"

namespace orbctl {
namespace {

// A byte value from a number: rounded to the nearest whole number, ties to even. Raises
// "Illegal function call" outside 0..255 (checked before the conversion, which would be
// undefined for a value beyond int's range).
std::uint8_t byteValue(float value) {
    const float rounded = std::nearbyint(value);
    if (!(rounded >= 0.0f && rounded <= 255.0f)) throw RunError(ErrorCode::IllegalFunctionCall);
    return static_cast<std::uint8_t>(rounded);
}

// A byte on the line: a start bit, eight data bits and two stop bits at 4800 baud.
constexpr std::size_t kBitsPerByte = 11;
constexpr std::size_t kBaud = 4800;

}  // namespace

int portNumberOf(const PortSpec& port) {
    return port.rfind("COM2", 0) == 0 ? 2 : 1;
}

std::array<std::uint8_t, 4> frequencyBytes(const CommandSlots& slots) {
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t k = 1; k <= 4; ++k) {
        float value = parseNumber("&H" + slots[2 * k - 1] + slots[2 * k]);
        bytes[k - 1] = byteValue(value);
    }
    return bytes;
}

void CatLink::reopen() {
    closePort();
    catOnPrepared_ = false;
    device_.open(portNumberOf(port_));
}

void CatLink::catOn() {
    if (!catOnPrepared_ || !device_.isOpen()) reopen();
    sendFrame(cat::kCatOnOpcode, cat::kCatOnOpcode, cat::kCatOnOpcode, cat::kCatOnOpcode,
              cat::kCatOnOpcode);
}

void CatLink::prepareCatOn() {
    if (catOnPrepared_ && device_.isOpen()) return;
    reopen();
    catOnPrepared_ = true;
}

void CatLink::catOff() {
    reopen();
    sendFrame(cat::kCatOffOpcode, cat::kCatOffOpcode, cat::kCatOffOpcode, cat::kCatOffOpcode,
              cat::kCatOffOpcode);
}

void CatLink::sendFrame(int p1, int p2, int p3, int p4, int opcode) {
    const int values[5] = {p1, p2, p3, p4, opcode};
    FrameBytes frame{};
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (values[i] < 0 || values[i] > 255) throw RunError(ErrorCode::IllegalFunctionCall);
        frame[i] = static_cast<std::uint8_t>(values[i]);
    }
    sendFrame(frame);
}

void CatLink::sendFrame(const FrameBytes& frame) {
    catOnPrepared_ = false;
    device_.write(frame);
    if (observer_ != nullptr) observer_->frameSent(frame);
}

void CatLink::sendSlotFrame(const CommandSlots& slots) {
    std::uint8_t values[5];
    for (std::size_t i = 0; i < 5; ++i) values[i] = byteValue(parseNumber(slots[i + 1]));
    sendFrame(values[0], values[1], values[2], values[3], values[4]);
}

void CatLink::sendDigitFrame(const CommandSlots& slots, int opcode) {
    auto bytes = frequencyBytes(slots);
    sendFrame(bytes[0], bytes[1], bytes[2], bytes[3], opcode);
}

void CatLink::finalCatOff() {
    if (observer_ != nullptr && device_.isOpen()) observer_->beforeFinalCatOff();
    catOff();
}

void CatLink::closePort() {
    catOnPrepared_ = false;
    if (device_.isOpen()) device_.close();
}

int CatLink::lineBusyMs() const {
    if (!device_.isOpen()) return 0;
    const std::size_t unsent = device_.unsentBytes();
    if (unsent == 0) return 0;
    const std::size_t bits = unsent * kBitsPerByte;
    return static_cast<int>((bits * 1000 + kBaud - 1) / kBaud);
}

void CatLink::releaseOnExit() noexcept {
    if (!device_.isOpen()) return;
    try {
        if (observer_ != nullptr) observer_->beforeFinalCatOff();
    } catch (...) {
        // CAT off goes out all the same.
    }
    try {
        sendFrame(cat::kCatOffOpcode, cat::kCatOffOpcode, cat::kCatOffOpcode, cat::kCatOffOpcode,
                  cat::kCatOffOpcode);
    } catch (...) {
        // The port no longer takes bytes; closing is all that is left.
    }
    try {
        device_.close();
    } catch (...) {
    }
}

}  // namespace orbctl
