#pragma once

#include <string>

#include "shell/runtime.h"

namespace orbctl {

// How a run ended, for main to finish after the terminal is restored.
struct RunOutcome {
    int exitStatus = 0;
    // The fatal report line, to repeat on standard output ("" when none).
    std::string report;
    // A further line for standard error naming the device or file and the reason.
    std::string detail;
    // The signal (SIGTERM, SIGHUP) that ended the run, or 0.
    int signal = 0;
};

// Runs the program and its end sequence: the normal quit (status 0), the fatal stop
// (report, status 1), the operator break ("*Break*", status 0) or a termination signal.
// Whenever the program ends other than by its normal quit with the port open, CAT off
// goes out first. "Hit any key to return to system" is asked only when interactive. Any
// other exception (memory running out included) takes the fatal stop's way; none leaves.
RunOutcome runToEnd(Runtime& rt, bool interactive);

}  // namespace orbctl
