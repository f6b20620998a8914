#pragma once

#include "cat/command_slots.h"
#include "shell/runtime.h"

namespace orbctl {

// The manual control panel: mode, duplex and CAT keys, frequency entry, live clock.
// Returns on Q after sending CAT off, with the colours (0, 11) set.
void manualPanel(Runtime& rt, CommandSlots& slots);

}  // namespace orbctl
