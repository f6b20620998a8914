/*
 * Formats the digit slots of the frequency entry for display. Short entries are padded with blanks
 * so that the dot always stays in the fourth character.
 */
#include "manual/frequency_display.h"

namespace orbctl {

std::string frequencyTypingText(const CommandSlots& slots, int p) {
    switch (p) {
        case 1:
            return slots[1] + "  .";
        case 2:
            return slots[1] + slots[2] + " .";
        case 3:
            return slots[1] + slots[2] + slots[3] + ".";
        case 4:
            return slots[1] + slots[2] + slots[3] + "." + slots[4];
        case 5:
            return slots[1] + slots[2] + slots[3] + "." + slots[4] + slots[5];
        case 6:
            // Example: slots 1, 4, 5, 8, 5 and 0 give "145.850."; the final text also appends slot
            // 7.
            return slots[1] + slots[2] + slots[3] + "." + slots[4] + slots[5] + slots[6] + ".";
        default:
            return "";
    }
}

std::string frequencyFinalText(const CommandSlots& slots) {
    return slots[1] + slots[2] + slots[3] + "." + slots[4] + slots[5] + slots[6] + "." + slots[7];
}

}  // namespace orbctl
