// Placeholder until the full number text lands.
#include "console/number_text.h"

#include <cstdio>
#include <cstdlib>

namespace orbctl {

std::string numberText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    std::string result = text;
    if (value >= 0) result.insert(result.begin(), ' ');
    return result;
}

std::string writtenNumber(float value) {
    std::string text = numberText(value);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

NumberPrefix parseNumberPrefix(std::string_view text) {
    std::string copy(text);
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    NumberPrefix prefix;
    prefix.value = static_cast<float>(value);
    prefix.length = static_cast<std::size_t>(end - copy.c_str());
    prefix.hasDigits = prefix.length > 0;
    return prefix;
}

float parseNumber(std::string_view text) { return parseNumberPrefix(text).value; }

}  // namespace orbctl
