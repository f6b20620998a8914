/*
 * Trims blanks from both ends by narrowing the view, so nothing is copied and the result still
 * points into the caller's text.
 */
#include "orbit/text.h"

#include <cctype>

namespace orbctl::orbit {

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace orbctl::orbit
