#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "console/screen.h"

namespace orbctl {

// A target of inputFields: a text or a number variable to fill.
using InputTarget = std::variant<std::string*, float*>;

// The cells a reply of the line input occupies: it starts at the cursor where reading began
// and runs on over the following rows, scrolling rows 1 to 24 when it grows past row 24.
class ReplyArea {
  public:
    explicit ReplyArea(Screen& screen)
        : screen_(screen), row_(screen.cursorRow()), column_(screen.cursorColumn()) {}

    // Redraws the reply (blanking what a shorter reply left) and puts the cursor at the
    // edit position.
    void draw(const std::string& reply, std::size_t position);

  private:
    int offsetOf(std::size_t index) const { return column_ - 1 + static_cast<int>(index); }
    int rowOf(std::size_t index) const { return row_ + offsetOf(index) / Screen::kColumns; }
    // Scrolls until the given row lies inside the scroll area. A reply that starts on row
    // 25 has no rows below it and is cut at the screen's edge instead.
    void makeRoom(int lastRow);
    // Puts the cursor on the cell of a reply index; false when it lies below the screen.
    bool moveTo(std::size_t index);

    Screen& screen_;
    int row_;
    int column_;  // 81 when the prompt filled its row: the reply starts on the next one
    std::size_t drawn_ = 0;
};

}  // namespace orbctl
