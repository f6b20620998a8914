// Placeholder until the satellite menu lands.
#include "schedule/satellite_menu.h"

namespace orbctl {

void satelliteMenu(Runtime& rt, ScheduleTable&, CommandSlots& slots, const PortSpec& port) {
    rt.link.closePort();
    rt.link.catOff(slots, port);
}

void showScheduleListing(Runtime&, ScheduleTable&) {}

void editScheduleEntry(Runtime&, ScheduleTable&, const std::string&) {}

}  // namespace orbctl
