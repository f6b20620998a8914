#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cat/transceiver.h"

namespace orbctl {

// The frame in words: "CAT ON", "MODE FM-N", "DUPLEX OFF", "FREQUENCY 145.850.00 MHz",
// "SAT TX MODE FM", "SAT RX FREQUENCY 435.800.00 MHz"; a frame outside the link's vocabulary
// gives "UNKNOWN" and its bytes in hexadecimal ("UNKNOWN 01 02 03 04 05").
std::string frameName(const FrameBytes& frame);

// True when frameName gives words rather than "UNKNOWN".
bool isKnownFrame(const FrameBytes& frame);

// Cuts a byte stream into frames. The link writes whole frames, so counting five bytes keeps
// the alignment; a lost byte would shift every later frame, so an unknown frame is held back
// until CAT ON or CAT OFF (the frames sent most often) shows where the frames really start.
class FrameSplitter {
  public:
    // Takes one byte; gives the lines that it completes (none, one or two).
    std::vector<std::string> feed(std::uint8_t byte);
    // Gives what is still held ("UNKNOWN ..." and "INCOMPLETE ..." for a partial frame), as
    // when the line has been quiet for a while, and starts afresh.
    std::vector<std::string> flush();
    bool holding() const { return !pending_.empty(); }

  private:
    std::vector<std::uint8_t> pending_;
};

}  // namespace orbctl
