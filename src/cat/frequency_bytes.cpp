/*
 * Packs a frequency in tens of hertz into four bytes and reads it back: the first half-byte holds
 * everything above seven decimal digits, 0..15, and each of the other seven holds one decimal
 * digit, lowest last.
 */
#include "cat/frequency_bytes.h"

namespace orbctl {
namespace {

// Seven decimal digits under the first half-byte.
constexpr std::int64_t kDecimalPart = 10'000'000;
constexpr std::int64_t kHighestFirstDigit = 15;

}  // namespace

std::optional<std::array<std::uint8_t, 4>> frequencyBytes(std::int64_t tensOfHz) {
    // 159 999 999 tens gives a first digit of 15 and packs as F9 99 99 99; 160 000 000 gives 16
    // and nothing.
    if (tensOfHz < 0 || tensOfHz / kDecimalPart > kHighestFirstDigit) return std::nullopt;
    std::array<int, 8> nibbles{};
    std::int64_t rest = tensOfHz;
    for (std::size_t i = 7; i >= 1; --i, rest /= 10) nibbles[i] = static_cast<int>(rest % 10);
    nibbles[0] = static_cast<int>(rest);
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t k = 0; k < 4; ++k) {
        bytes[k] = static_cast<std::uint8_t>(nibbles[2 * k] << 4 | nibbles[2 * k + 1]);
    }
    return bytes;
}

std::optional<std::int64_t> tensOfHzIn(std::span<const std::uint8_t, 4> bytes) {
    // The first half-byte is taken whole, 0..15, so only the later seven are checked for a decimal
    // digit.
    std::int64_t tens = bytes[0] >> 4;
    for (std::size_t i = 1; i < 8; ++i) {
        const int nibble = i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F;
        if (nibble > 9) return std::nullopt;
        tens = tens * 10 + nibble;
    }
    return tens;
}

}  // namespace orbctl
