/*
 * Models the 25x80 text console as cells, a cursor and a current colour. Printing, tabbing,
 * clearing and scrolling all reach the cells through putChar or a row fill. Column 81 means the
 * row is full, and the line break waits for the next character. Each real change bumps a version
 * that the presenter compares.
 */
#include "console/screen.h"

#include <algorithm>

#include "console/run_error.h"

namespace orbctl {

// Example: foreground 20 and background 9 give 4 | 0x10 | 0x80 = 0x94.
std::uint8_t attributeOf(int foreground, int background) {
    int attr = (foreground & 15) | ((background & 7) << 4);
    if (foreground >= 16) attr |= 0x80;
    return static_cast<std::uint8_t>(attr);
}

Screen::Screen() {
    for (auto& row : cells_) row.fill(Cell{' ', attribute_});
}

void Screen::setColor(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
        throw RunError(ErrorCode::IllegalFunctionCall);
    }
    foreground_ = foreground;
    background_ = background;
    attribute_ = attributeOf(foreground, background);
}

void Screen::clear() {
    for (auto& row : cells_) row.fill(Cell{' ', attribute_});
    row_ = 1;
    column_ = 1;
    ++version_;
}

void Screen::moveCursor(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) {
        throw RunError(ErrorCode::IllegalFunctionCall);
    }
    row_ = row;
    column_ = column;
}

void Screen::putChar(std::uint8_t ch) {
    if (ch == 13 || ch == 10) {
        lineBreak();
        return;
    }
    if (column_ > kColumns) lineBreak();
    Cell& target = cells_[row_ - 1][column_ - 1];
    Cell written{ch, attribute_};
    // An identical rewrite leaves the version alone, so text that is drawn again causes no new
    // frame.
    if (target != written) {
        target = written;
        ++version_;
    }
    ++column_;
}

void Screen::lineBreak() {
    column_ = 1;
    // Row 25 takes this branch too: the cursor returns to row 24, and row 25 itself never scrolls.
    if (row_ >= kScrollRows) {
        scrollUp();
        row_ = kScrollRows;
    } else {
        ++row_;
    }
}

void Screen::scrollUp() {
    for (int r = 0; r + 1 < kScrollRows; ++r) cells_[r] = cells_[r + 1];
    cells_[kScrollRows - 1].fill(Cell{' ', attribute_});
    ++version_;
}

void Screen::printItem(std::string_view text) {
    if (text.empty()) return;
    // Example: from column 75, a 10-character text would end at column 84, so the line breaks
    // first.
    if (column_ > 1 && column_ - 1 + static_cast<int>(text.size()) > kColumns) lineBreak();
    printRaw(text);
}

void Screen::printRaw(std::string_view text) {
    for (char c : text) putChar(static_cast<std::uint8_t>(c));
}

void Screen::tabTo(int n) {
    if (n < 1) n = 1;
    // n wraps every 80 columns, so tabTo(85) aims at column 5.
    int target = 1 + (n - 1) % kColumns;
    if (column_ > target) lineBreak();
    while (column_ < target) putChar(' ');
}

std::string Screen::rowText(int row) const {
    return textAt(row, 1, kColumns);
}

std::string Screen::textAt(int row, int column, int length) const {
    std::string text;
    for (int c = column; c < column + length && c <= kColumns; ++c) {
        text += static_cast<char>(cell(row, c).ch);
    }
    return text;
}

void Screen::restore(const Screen& saved) {
    // One past both versions, so the result differs from whatever a presenter saw of either
    // screen. The assignment below would otherwise copy the saved version.
    const std::uint64_t version = std::max(version_, saved.version_) + 1;
    *this = saved;
    version_ = version;
}

}  // namespace orbctl
