#pragma once

#include "cat/cat_link.h"
#include "cat/command_slots.h"
#include "console/console.h"

namespace orbctl {

// Key E of the panel: up to six digits from the hundreds of megahertz down, then the
// frequency frame.
void frequencyEntry(Console& console, CatLink& link, CommandSlots& slots);

// The main frequency frame of the digit slots 1..8 (which the entry always leaves holding
// eight decimal digits).
void sendFrequency(CatLink& link, const CommandSlots& slots);

}  // namespace orbctl
