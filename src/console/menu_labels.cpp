/*
 * Moves the cursor to each label's row and column, then prints its text, ending the line only when
 * lineBreak is set.
 */
#include "console/menu_labels.h"

namespace orbctl {

void drawLabels(Console& console, std::span<const MenuLabel> labels) {
    for (const MenuLabel& label : labels) {
        console.moveCursor(label.row, label.column);
        if (label.lineBreak) {
            console.printLine(label.text);
        } else {
            console.printText(label.text);
        }
    }
}

}  // namespace orbctl
