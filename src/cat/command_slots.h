#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The nine texts (0..8) in which the manual frequency entry keeps its digits and the
// satellite set-up writes the digits it sends: slots 1..8 one frequency digit each, from
// the hundreds of MHz down to the tens of hertz. Shared by the two and never cleared, so
// the set-up's last digit is whatever the entry left in slot 8.
namespace orbctl {

using CommandSlots = std::array<std::string, 9>;

// The four bytes the digit slots 1..8 stand for: each pair (1-2, 3-4, 5-6, 7-8) read as a
// two-digit hexadecimal number, giving packed decimal ("1","4" gives 0x14); an empty slot
// adds no digit ("0","" gives 0x00). Raises "Illegal function call" for a pair whose value is
// no byte.
std::array<std::uint8_t, 4> frequencyBytes(const CommandSlots& slots);

// The frequency in hertz the digit slots 1..8 carry, as frequencyBytes reads them; nothing
// when a digit below the hundreds of MHz is no decimal digit. Raises as frequencyBytes does.
std::optional<std::int64_t> digitSlotsHz(const CommandSlots& slots);

}  // namespace orbctl
