#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbctl {

// One character cell: a byte of the PC character set and its attribute byte.
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// The attribute byte of a colour pair: bits 0-3 foreground, bits 4-6 background,
// bit 7 blink (foreground 16 and above).
std::uint8_t attributeOf(int foreground, int background);

// The 25x80 cell model of the text console: the truth of what is on the screen.
// Rows 1 to 24 form the scroll area; row 25 never moves. Rows and columns are 1-based.
class Screen {
  public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;
    static constexpr int kScrollRows = 24;

    Screen();

    // Sets the colours for everything written, cleared or scrolled in afterwards.
    // Raises "Illegal function call" for a foreground above 31 or a background above 15.
    void setColor(int foreground, int background);
    // Fills all 25 rows with blanks in the current attribute; cursor to row 1, column 1.
    void clear();
    // Raises "Illegal function call" for a row outside 1..25 or a column outside 1..80.
    void moveCursor(int row, int column);
    // Writes one character; 13 and 10 give a line break; a full row breaks before the next.
    void putChar(std::uint8_t ch);
    // Column 1 of the next row; on row 24 or 25, rows 1 to 24 scroll up by one.
    void lineBreak();
    // Writes a text as one item: breaks the line first when it does not fit in the rest of
    // the row (unless the cursor is at column 1); an empty text writes nothing.
    void printItem(std::string_view text);
    // Writes characters one by one with no preliminary break (used for prompts).
    void printRaw(std::string_view text);
    // Moves right to column n with blanks, breaking the line first when already beyond it.
    void tabTo(int n);

    const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
    // The characters of one row as a text of 80 bytes.
    std::string rowText(int row) const;
    // The characters of columns [column, column + length) of a row.
    std::string textAt(int row, int column, int length) const;

    int cursorRow() const { return row_; }
    // 1..81; 81 means the row is full and a line break is pending.
    int cursorColumn() const { return column_; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    std::uint8_t attribute() const { return attribute_; }

    // Puts back cells, cursor and colours kept in a copy (a screen shown over this one is
    // taken away); the content version still grows, so the presenter shows the change.
    void restore(const Screen& saved);

    // Grows whenever a cell changes, so a presenter can skip unchanged frames.
    std::uint64_t contentVersion() const { return version_; }

  private:
    void scrollUp();

    std::array<std::array<Cell, kColumns>, kRows> cells_;
    int row_ = 1;
    int column_ = 1;
    int foreground_ = 7;
    int background_ = 0;
    std::uint8_t attribute_ = 0x07;
    std::uint64_t version_ = 0;
};

}  // namespace orbctl
