#pragma once

#include <functional>
#include <string>

#include "cat/cat_link.h"
#include "console/console.h"
#include "console/record_file.h"
#include "shell/edition.h"

namespace orbctl {

struct SkySetup;
class RotatorPilot;

// The services every screen works through, built once by main (or by a test with fakes).
struct Runtime {
    Console& console;
    CatLink& link;
    RecordFiles& files;
    Edition edition;
    // The station and the TLE sets the scan follows satellites with; none: no tracking.
    const SkySetup* sky = nullptr;
    // Points the antennas through tracked passes; none: no rotator.
    RotatorPilot* rotator = nullptr;
    // Writes a remark to the port trace (ORBCTL_TRACE) with the time; none: no trace.
    std::function<void(const std::string&)> traceNote = nullptr;
};

}  // namespace orbctl
