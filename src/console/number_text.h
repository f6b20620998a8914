#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orbctl {

// The display form of a single-precision number: a sign position (blank or "-"), then at
// most 7 significant digits in fixed form, or exponent form (1E+07, 1.5E-07) outside it.
std::string numberText(float value);

// The written form used inside records: the display form without its leading blank.
std::string writtenNumber(float value);

// How far a number reads from the start of a text.
struct NumberPrefix {
    float value = 0;
    // Characters consumed: leading blanks, the number itself and a type mark.
    std::size_t length = 0;
    // False when the text holds no digits where the number should start.
    bool hasDigits = false;
};

// Reads the number at the start of a text (decimal with blanks inside, "&H"/"&O", a type
// mark) and says where it stopped. Raises "Overflow" beyond the single range and "Type
// mismatch" for a "%" or "&" mark on a value that does not fit.
NumberPrefix parseNumberPrefix(std::string_view text);

// The value of a text: the number at its start, 0 when there is none; the rest is ignored.
float parseNumber(std::string_view text);

}  // namespace orbctl
