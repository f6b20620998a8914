#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"

namespace orbctl::testing {

// An 80-column row (trailing blanks trimmed) with texts placed at 1-based columns.
inline std::string rowWith(const std::vector<std::pair<int, std::string>>& texts) {
    std::string row(80, ' ');
    for (const auto& [column, text] : texts) row.replace(column - 1, text.size(), text);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// A text with its trailing blanks removed.
inline std::string rightTrimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A row of a screen, trimmed of trailing blanks.
inline std::string trimmedRow(const Screen& screen, int r) {
    return rightTrimmed(screen.rowText(r));
}

}  // namespace orbctl::testing
