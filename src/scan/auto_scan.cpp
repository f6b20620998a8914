// Placeholder until the scan lands.
#include "scan/auto_scan.h"

namespace orbctl {

void sendSatelliteSetup(CatLink&, const ScheduleTable&, int, CommandSlots&, const PortSpec&) {}

void autoScan(Runtime& rt, const ScheduleTable&, CommandSlots& slots, const PortSpec& port) {
    rt.link.catOff(slots, port);
}

}  // namespace orbctl
