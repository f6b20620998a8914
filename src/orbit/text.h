#pragma once

#include <string_view>

namespace orbctl::orbit {

// The text without the blanks (spaces, tabs, line ends) around it.
std::string_view trimBlanks(std::string_view text);

}  // namespace orbctl::orbit
