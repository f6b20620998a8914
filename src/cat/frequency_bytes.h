#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace orbctl {

// The four frequency bytes of a frequency frame for a frequency in tens of hertz: the
// hundreds of megahertz as one hexadecimal digit (0..F, so 1269.5 MHz begins with C), then
// seven packed decimal digits down to the tens of hertz (145.85 MHz: 14 58 50 00; 50.2 MHz:
// 05 02 00 00; 1269.5 MHz: C6 95 00 00). Nothing for a negative frequency or one of
// 1600 MHz or more, which the first half-byte cannot hold.
std::optional<std::array<std::uint8_t, 4>> frequencyBytes(std::int64_t tensOfHz);

// The frequency in tens of hertz that four frequency bytes carry; nothing when a half-byte
// after the first is no decimal digit.
std::optional<std::int64_t> tensOfHzIn(std::span<const std::uint8_t, 4> bytes);

}  // namespace orbctl
