#pragma once

#include "cat/cat_link.h"
#include "console/console.h"
#include "console/record_file.h"
#include "console/trace.h"
#include "schedule/satellite_settings_file.h"
#include "shell/edition.h"

namespace orbctl {

struct SkySetup;
class RotatorPilot;

// What the shell hands out to the screens, built once by main (or by a test with fakes):
// each screen takes only the few of these it uses.
struct Runtime {
    Console& console;
    CatLink& link;
    RecordFiles& files;
    Edition edition;
    // The station and the TLE sets the scan follows satellites with; none: no tracking.
    const SkySetup* sky = nullptr;
    // Points the antennas through tracked passes; none: no rotator.
    RotatorPilot* rotator = nullptr;
    // The port trace (ORBCTL_TRACE) the scan remarks on its tracking in; none: no trace.
    Trace* trace = nullptr;
    // The per-satellite settings (SATPARAM.INI); none: the schedule goes without them.
    SatelliteSettingsStore* settings = nullptr;
};

}  // namespace orbctl
