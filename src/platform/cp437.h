#pragma once

#include <cstdint>
#include <optional>

namespace orbctl {

// The Unicode code point of the glyph the PC character set (code page 437) shows for a byte:
// ASCII for 0x20-0x7E, the symbols of the display adapter for 0x01-0x1F, 0x7F and 0x80-0xFF,
// and a blank for 0x00.
char32_t cp437ToUnicode(std::uint8_t byte);

// The printable byte (0x20-0x7E or 0x80-0xFF) that shows as the code point; nothing when the
// PC character set has no such glyph.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

}  // namespace orbctl
