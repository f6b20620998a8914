#include "cat/command_slots.h"

#include <cmath>

#include "cat/frequency_bytes.h"
#include "cat/transceiver.h"
#include "console/number_text.h"
#include "console/run_error.h"

namespace orbctl {
namespace {

// A byte value from a number: rounded to the nearest whole number, ties to even. Raises
// "Illegal function call" outside 0..255 (checked before the conversion, which would be
// undefined for a value beyond int's range).
std::uint8_t byteValue(float value) {
    const float rounded = std::nearbyint(value);
    if (!(rounded >= 0.0f && rounded <= 255.0f)) throw RunError(ErrorCode::IllegalFunctionCall);
    return static_cast<std::uint8_t>(rounded);
}

}  // namespace

std::array<std::uint8_t, 4> frequencyBytes(const CommandSlots& slots) {
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t k = 1; k <= 4; ++k) {
        const float value = parseNumber("&H" + slots[2 * k - 1] + slots[2 * k]);
        bytes[k - 1] = byteValue(value);
    }
    return bytes;
}

std::optional<std::int64_t> digitSlotsHz(const CommandSlots& slots) {
    const std::array<std::uint8_t, 4> bytes = frequencyBytes(slots);
    const std::optional<std::int64_t> tens = tensOfHzIn(bytes);
    if (!tens) return std::nullopt;
    return *tens * cat::kTuningStepHz;
}

}  // namespace orbctl
