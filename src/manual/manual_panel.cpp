// Placeholder until the manual panel lands.
#include "manual/manual_panel.h"

namespace orbctl {

void manualPanel(Runtime& rt, CommandSlots& slots, const PortSpec& port) {
    rt.link.catOff(slots, port);
    rt.console.clearScreen();
    rt.console.setColor(0, 11);
}

void frequencyEntry(Runtime&, CommandSlots&) {}

void sendFrequency(CatLink& link, const CommandSlots& slots) { link.sendDigitFrame(slots, 0x01); }

}  // namespace orbctl
