#pragma once

#include <string>
#include <vector>

#include "cat/transceiver.h"

namespace orbctl::testing {

// What Hamlib's own FT-736R backend (rigctl -m 1010, Debian libhamlib-utils) sends down a
// serial line for a session of commands, one a line: the frames it wrote to a
// pseudo-terminal, and its output.
struct HamlibSerialSession {
    bool ran = false;  // rigctl started and ended within its time
    std::vector<FrameBytes> frames;
    std::string output;
};

// Whether Hamlib's rigctl is installed.
bool hamlibRigctlInstalled();

// Runs rigctl -m 1010 on a pseudo-terminal with the commands on its standard input.
HamlibSerialSession runHamlibSerial(const std::string& commands);

}  // namespace orbctl::testing
