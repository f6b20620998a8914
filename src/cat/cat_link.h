#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cat/serial_device.h"
#include "cat/transceiver.h"

namespace orbctl {

// "COM1:4800,N,8,2,CS,DS,CD" or "COM2:4800,N,8,2,CS,DS,CD".
using PortSpec = std::string;

inline const PortSpec kCom1Spec = "COM1:4800,N,8,2,CS,DS,CD";
inline const PortSpec kCom2Spec = "COM2:4800,N,8,2,CS,DS,CD";

// The port number (1 or 2) a PortSpec names.
int portNumberOf(const PortSpec& port);

// Told of the frames the link writes; asked for the frames that must precede a CAT off (the
// network control port's PTT off: the transmitter is never left keyed under a CAT off).
class LinkObserver {
  public:
    virtual ~LinkObserver() = default;
    // A whole frame has been written to the port.
    virtual void frameSent(const FrameBytes& frame) = 0;
    // A CAT off is about to go out: send now, through the link, what must go before it.
    virtual void beforeCatOff() = 0;
    // The program is about to end with CAT off: drop what waits and send now, through the
    // link, what must go before it.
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
    // What the observer must send first (a client's PTT off), then: closes the port (if
    // open), reopens it and sends 80 80 80 80 80.
    void catOff();
    // A frame as the screens send it: CAT on and CAT off through catOn() and catOff(), which
    // reopen the port; any other frame written as it is.
    void send(const FrameBytes& frame);
    // Writes the frame as it is, whatever it is (the control port's frames, which never
    // reopen the port).
    void sendFrame(const FrameBytes& frame);
    // The CAT off of the normal end: what the observer must send first, then catOff().
    void finalCatOff();
    // Closes the port.
    void closePort();
    // What the observer must send before a CAT off, then closes the port: the satellite menu
    // closes the port just before its CAT off.
    void closeBeforeCatOff();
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
    void beforeCatOff();

    SerialDevice& device_;
    PortSpec port_ = kCom1Spec;
    LinkObserver* observer_ = nullptr;
    // The port was reopened for the next CAT on and nothing was sent since.
    bool catOnPrepared_ = false;
};

}  // namespace orbctl
