#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The CTCSS tones of the FT736R's optional tone unit and the code byte that selects each in
// the tone frequency frame (P1 of opcode 0xFA). Tones are held in tenths of a hertz (67.0 Hz
// is 670), so that a tone compares exactly.
namespace orbctl::cat {

struct CtcssTone {
    int tenthsHz;
    std::uint8_t code;
};

// The transceiver's 42 tone codes, 0x3E down to 0x15, with the tone each selects. Five tones
// (67.0, 71.9, 77.0, 82.5, 88.5 Hz) have two codes each.
std::span<const CtcssTone> ctcssToneTable();

// The distinct tones, lowest first.
std::vector<int> ctcssTonesTenthsHz();

// The code byte for a tone: the first code in the table that selects it (the one Hamlib's
// backend sends). Nothing for a tone the transceiver does not have.
std::optional<std::uint8_t> ctcssCodeOf(int tenthsHz);

// The tone a code byte selects; nothing for a byte that is no tone code.
std::optional<int> ctcssTenthsOf(std::uint8_t code);

// The transceiver's tones nearest to a tone it does not have: the nearest below and the
// nearest above (one of them at the ends of the range), lowest first.
std::vector<int> nearestCtcssTones(int tenthsHz);

// A tone in hertz with one decimal ("67.0", "250.3").
std::string ctcssText(int tenthsHz);

// A tone written in hertz ("67", "67.0", "74.40") in tenths of a hertz; nothing for a text
// that is no such number (signs, blanks, other characters, a non-zero hundredth) or that has
// more than three whole digits.
std::optional<int> parseCtcssTenths(std::string_view text);

}  // namespace orbctl::cat
