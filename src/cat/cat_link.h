#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cat/cat_codes.h"
#include "cat/serial_device.h"

namespace orbctl {

// Nine texts (0..8) in which frame contents are assembled: decimal form in slots 1..5,
// digit form in slots 1..8. Shared by the frequency entry and the satellite set-up and
// never cleared.
using CommandSlots = std::array<std::string, 9>;

// "COM1:4800,N,8,2,CS,DS,CD" or "COM2:4800,N,8,2,CS,DS,CD".
using PortSpec = std::string;

inline const PortSpec kCom1Spec = "COM1:4800,N,8,2,CS,DS,CD";
inline const PortSpec kCom2Spec = "COM2:4800,N,8,2,CS,DS,CD";

// The port number (1 or 2) a PortSpec names.
int portNumberOf(const PortSpec& port);

// The four parameter bytes of a frequency frame: each slot pair (1-2, 3-4, 5-6, 7-8) read
// as a two-digit hexadecimal number, giving packed decimal ("1","4" gives 0x14). Raises
// "Illegal function call" for a pair whose value is no byte.
std::array<std::uint8_t, 4> frequencyBytes(const CommandSlots& slots);

// Told of the frames the link writes; asked for the frames that must precede the CAT off
// with which the program ends (the network control port's PTT off).
class LinkObserver {
  public:
    virtual ~LinkObserver() = default;
    // A whole frame has been written to the port.
    virtual void frameSent(const FrameBytes& frame) = 0;
    // The program is about to end with CAT off: send now, through the link, what must go
    // before it.
    virtual void beforeFinalCatOff() = 0;
};

// The program's only connection to the transceiver: five-byte CAT frames, write only. It is
// the one writer on the line: every frame goes out whole through it.
class CatLink {
  public:
    explicit CatLink(SerialDevice& device) : device_(device) {}

    // Tells the observer (none: nullptr) of every frame from now on.
    void setObserver(LinkObserver* observer) { observer_ = observer; }

    // Takes the port chosen at start for every later open; COM1 until one is chosen.
    void usePort(const PortSpec& port) { port_ = port; }
    const PortSpec& port() const { return port_; }

    // Closes the port (if open), reopens it and sends 00 00 00 00 00; after prepareCatOn
    // only sends, the port having been reopened just before.
    void catOn();
    // Closes and reopens the port now for a CAT on that must leave at a set moment, so that
    // the frame is not held up by the reopen. Any other use of the link in between undoes
    // it; a second call before the CAT on does nothing.
    void prepareCatOn();
    // Closes the port (if open), reopens it and sends 80 80 80 80 80.
    void catOff();
    // Sends P1..P4 and the opcode. Raises "Illegal function call" for a value outside 0..255.
    void sendFrame(int p1, int p2, int p3, int p4, int opcode);
    void sendFrame(const FrameBytes& frame);
    // Sends the values of the decimal texts of slots 1..5 (an empty text gives 0). Raises
    // "Illegal function call" for a value outside 0..255.
    void sendSlotFrame(const CommandSlots& slots);
    // Sends the four frequencyBytes of slots 1..8, then the opcode.
    void sendDigitFrame(const CommandSlots& slots, int opcode);
    // The CAT off of the normal end: what the observer must send first, then catOff().
    void finalCatOff();
    // Closes the port (the satellite menu does so just before its CAT off).
    void closePort();
    // When the program ends any other way than a normal quit: what the observer must send
    // first, then CAT off to the open port, as far as the port still takes them, then close.
    // Never throws.
    void releaseOnExit() noexcept;
    bool isOpen() const { return device_.isOpen(); }
    // Milliseconds until the bytes written so far have left the line at 4800 baud with two
    // stop bits; 0 when the line is idle (or the device cannot tell).
    int lineBusyMs() const;

  private:
    void reopen();

    SerialDevice& device_;
    PortSpec port_ = kCom1Spec;
    LinkObserver* observer_ = nullptr;
    // The port was reopened for the next CAT on and nothing was sent since.
    bool catOnPrepared_ = false;
};

}  // namespace orbctl
