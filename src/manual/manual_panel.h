#pragma once

#include "cat/cat_link.h"
#include "cat/command_slots.h"
#include "console/console.h"

namespace orbctl {

// The manual control panel: mode, duplex and CAT keys, frequency entry, live clock.
// Returns on Q after sending CAT off, with the colours (0, 11) set.
void manualPanel(Console& console, CatLink& link, CommandSlots& slots);

}  // namespace orbctl
