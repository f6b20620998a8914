/*
 * Writes five-byte frames to a SerialDevice, reopening the port before each CAT on and CAT off and
 * reporting every frame to the observer. prepareCatOn does that reopen early and sets
 * catOnPrepared_. sendFrame clears the flag, so only a CAT on that directly follows prepareCatOn
 * skips its own reopen.
 */
#include "cat/cat_link.h"

#include "cat/frames.h"

namespace orbctl {
namespace {

// A byte on the line: a start bit, eight data bits and two stop bits at 4800 baud.
constexpr std::size_t kBitsPerByte = 11;
constexpr std::size_t kBaud = 4800;

}  // namespace

int portNumberOf(const PortSpec& port) {
    // Any spec not starting with "COM2", an empty one included, opens port 1.
    return port.rfind("COM2", 0) == 0 ? 2 : 1;
}

void CatLink::reopen() {
    closePort();
    catOnPrepared_ = false;
    device_.open(portNumberOf(port_));
}

void CatLink::catOn() {
    if (!catOnPrepared_ || !device_.isOpen()) reopen();
    sendFrame(cat::catOnFrame());
}

void CatLink::prepareCatOn() {
    if (catOnPrepared_ && device_.isOpen()) return;
    reopen();
    catOnPrepared_ = true;
}

void CatLink::beforeCatOff() {
    if (observer_ != nullptr && device_.isOpen()) observer_->beforeCatOff();
}

void CatLink::catOff() {
    // The observer's frames go out first, on the port still open, before reopen closes it.
    beforeCatOff();
    reopen();
    sendFrame(cat::catOffFrame());
}

void CatLink::send(const FrameBytes& frame) {
    if (cat::isCatOn(frame)) {
        catOn();
    } else if (cat::isCatOff(frame)) {
        catOff();
    } else {
        sendFrame(frame);
    }
}

void CatLink::sendFrame(const FrameBytes& frame) {
    // Any frame at all spends a prepared reopen, so the next catOn reopens again.
    catOnPrepared_ = false;
    device_.write(frame);
    if (observer_ != nullptr) observer_->frameSent(frame);
}

void CatLink::finalCatOff() {
    if (observer_ != nullptr && device_.isOpen()) observer_->beforeFinalCatOff();
    catOff();
}

void CatLink::closePort() {
    catOnPrepared_ = false;
    if (device_.isOpen()) device_.close();
}

void CatLink::closeBeforeCatOff() {
    beforeCatOff();
    closePort();
}

int CatLink::lineBusyMs() const {
    if (!device_.isOpen()) return 0;
    const std::size_t unsent = device_.unsentBytes();
    if (unsent == 0) return 0;
    const std::size_t bits = unsent * kBitsPerByte;
    // Rounds up: five unsent bytes are 55 bits, and (55000 + 4799) / 4800 gives 12 ms.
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
        // Unlike catOff, no reopen: the frame goes to the port as it stands.
        sendFrame(cat::catOffFrame());
    } catch (...) {
        // The port no longer takes bytes; closing is all that is left.
    }
    try {
        device_.close();
    } catch (...) {
    }
}

}  // namespace orbctl
