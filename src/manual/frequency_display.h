#pragma once

#include <string>

#include "cat/command_slots.h"

namespace orbctl {

// What the frequency area shows while typing, the next digit going to position p (0..6):
// the digits typed so far in the MHz "." kHz layout ("1  .", "14 .", "145.", "145.8",
// "145.850."); empty for p 0.
std::string frequencyTypingText(const CommandSlots& slots, int p);

// The nine-character display of a finished entry from the digit slots 1..7 ("145.850.0").
std::string frequencyFinalText(const CommandSlots& slots);

}  // namespace orbctl
