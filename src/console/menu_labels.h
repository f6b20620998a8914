#pragma once

#include <span>

#include "console/console.h"

namespace orbctl {

// One fixed text of a menu screen at its row and column; lineBreak: written with printLine.
struct MenuLabel {
    int row;
    int column;
    const char* text;
    bool lineBreak = false;
};

// Writes the labels in order, each after moving the cursor to its place, in the colours set.
void drawLabels(Console& console, std::span<const MenuLabel> labels);

}  // namespace orbctl
