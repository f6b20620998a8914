/*
 * Tests the 80-by-25 cell screen: where printItem, printRaw, putChar, tabTo and lineBreak leave
 * the cursor and text, how lineBreak scrolls, how setColor builds the attribute byte, which range
 * errors raise RunError, and how restore brings back a saved copy. Each test builds a fresh
 * Screen, acts on it, then reads it back through cursorRow, cursorColumn, cell, rowText and the
 * trimmedRow helper.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/run_error.h"
#include "support/screen_rows.h"

namespace orbctl {
namespace {

// Writing rules of the cell model: each case starts from a cleared screen, acts, and
// states where the cursor ends and what some rows hold.
struct WriteCase {
    const char* name;
    // Runs against a fresh Screen, so the cursor starts at row 1, column 1 and the colours give
    // the default attribute 0x07.
    std::function<void(Screen&)> act;
    int row;
    int column;
    std::vector<std::pair<int, std::string>> rows;  // row number, expected text (trimmed)
};

using testing::trimmedRow;

TEST(ScreenTest, WritingRules) {
    const std::string eighty(80, 'x');
    const std::string hundred = std::string(80, 'a') + std::string(20, 'b');
    // Column 81 is the deferred-break state: the row is full, but the cursor moves to the next row
    // only when more text comes.
    const WriteCase cases[] = {
        {"80 characters fill the row and defer the break",
         [&](Screen& s) { s.printItem(eighty); },
         1,
         81,
         {{1, eighty}, {2, ""}}},
        {"the next character after a full row breaks first",
         [&](Screen& s) {
             s.printItem(eighty);
             s.putChar('y');
         },
         2,
         2,
         {{2, "y"}}},
        {"printLine of 80 characters gives exactly one line break",
         [&](Screen& s) {
             s.printItem(eighty);
             s.lineBreak();
             s.printItem("z");
         },
         2,
         2,
         {{2, "z"}}},
        {"an item that does not fit the rest of the row starts on the next",
         [](Screen& s) {
             // From column 75 only six columns remain, so a ten-character item moves to row 4 and
             // ends at column 11; from column 71 exactly ten remain, so it stays on row 3.
             s.moveCursor(3, 75);
             s.printItem("0123456789");
         },
         4,
         11,
         {{3, ""}, {4, "0123456789"}}},
        {"an item that just fits stays on its row",
         [](Screen& s) {
             s.moveCursor(3, 71);
             s.printItem("0123456789");
         },
         3,
         81,
         {{3, std::string(70, ' ') + "0123456789"}}},
        {"a long item from column 1 runs on over the next row",
         [&](Screen& s) { s.printItem(hundred); },
         2,
         21,
         {{1, std::string(80, 'a')}, {2, std::string(20, 'b')}}},
        {"an empty item never breaks",
         [](Screen& s) {
             s.moveCursor(3, 80);
             s.printItem("");
         },
         3,
         80,
         {}},
        {"raw text does not break before it",
         [](Screen& s) {
             // printRaw does not move whole items, so from column 78 "ABC" fills columns 78 to 80
             // and "DE" wraps to row 4.
             s.moveCursor(3, 78);
             s.printRaw("ABCDE");
         },
         4,
         3,
         {{3, std::string(77, ' ') + "ABC"}, {4, "DE"}}},
        {"tabTo a column already passed breaks the line",
         [](Screen& s) {
             s.printItem("123456789");
             s.tabTo(1);
         },
         2,
         1,
         {{1, "123456789"}}},
        {"tabTo writes blanks up to the column",
         [](Screen& s) {
             s.printItem("ab");
             s.tabTo(20);
             s.putChar('c');
         },
         1,
         21,
         {{1, "ab" + std::string(17, ' ') + "c"}}},
        {"tabTo counts columns modulo 80 and below 1 as 1",
         [](Screen& s) {
             // 85 modulo 80 is 5, so 'd' lands at column 5 after four blanks; -3 is taken as
             // column 1.
             s.tabTo(85);
             s.putChar('d');
             s.lineBreak();
             s.tabTo(-3);
             s.putChar('e');
         },
         2,
         2,
         {{1, "    d"}, {2, "e"}}},
        {"CR and LF are line breaks",
         [](Screen& s) { s.printRaw("a\rb\nc"); },
         3,
         2,
         {{1, "a"}, {2, "b"}, {3, "c"}}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        c.act(screen);
        EXPECT_EQ(screen.cursorRow(), c.row);
        EXPECT_EQ(screen.cursorColumn(), c.column);
        for (const auto& [row, text] : c.rows) EXPECT_EQ(trimmedRow(screen, row), text) << row;
    }
}

TEST(ScreenTest, LineBreakScrollsRows1To24AndNeverRow25) {
    // From row 24 and from row 25 alike, the break scrolls rows 1 to 24 up by one and leaves the
    // cursor on row 24, while row 25 keeps its text and the default attribute 0x07.
    for (int fromRow : {24, 25}) {
        SCOPED_TRACE(fromRow);
        Screen screen;
        for (int r = 1; r <= 25; ++r) {
            screen.moveCursor(r, 1);
            screen.printRaw("row" + std::to_string(r));
        }
        // Set after the rows are written, so only the scrolled-in row 24 takes the new attribute
        // 0x30.
        screen.setColor(0, 11);
        screen.moveCursor(fromRow, 5);
        screen.lineBreak();
        EXPECT_EQ(screen.cursorRow(), 24);
        EXPECT_EQ(screen.cursorColumn(), 1);
        EXPECT_EQ(trimmedRow(screen, 1), "row2");
        EXPECT_EQ(trimmedRow(screen, 23), "row24");
        EXPECT_EQ(trimmedRow(screen, 24), "");
        EXPECT_EQ(screen.cell(24, 80).attr, 0x30) << "scrolled-in row takes the current colours";
        EXPECT_EQ(trimmedRow(screen, 25), "row25");
        EXPECT_EQ(screen.cell(25, 1).attr, 0x07);
    }
}

TEST(ScreenTest, ClearFillsWithCurrentAttributeAndHomes) {
    Screen screen;
    screen.moveCursor(10, 10);
    screen.printRaw("abc");
    screen.setColor(1, 15);
    // clear fills every cell with the attribute from setColor(1, 15), which is 0x71, not with the
    // default one.
    screen.clear();
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.cell(10, 10), (Cell{' ', 0x71}));
    EXPECT_EQ(screen.cell(25, 80), (Cell{' ', 0x71}));
}

TEST(ScreenTest, AttributeByte) {
    struct Case {
        int fg, bg;
        std::uint8_t attr;
    };
    // The byte is ((bg & 7) << 4) | (fg & 15), plus 0x80 when fg is 16 or more: fg 17 and bg 1
    // give 0x80 | 0x10 | 0x01 = 0x91, and bg 8 loses its high bit, so it adds nothing.
    const Case cases[] = {
        {7, 0, 0x07}, {0, 11, 0x30}, {0, 15, 0x70},  {4, 15, 0x74},
        {2, 8, 0x02}, {17, 1, 0x91}, {31, 15, 0xFF}, {16, 0, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fg << "," << c.bg);
        Screen screen;
        screen.setColor(c.fg, c.bg);
        EXPECT_EQ(screen.attribute(), c.attr);
        EXPECT_EQ(screen.background(), c.bg) << "stored as given";
        screen.putChar('x');
        EXPECT_EQ(screen.cell(1, 1).attr, c.attr);
    }
}

TEST(ScreenTest, RangeErrorsAreIllegalFunctionCall) {
    const std::function<void(Screen&)> bad[] = {
        [](Screen& s) { s.setColor(32, 0); },   [](Screen& s) { s.setColor(0, 16); },
        [](Screen& s) { s.setColor(-1, 0); },   [](Screen& s) { s.moveCursor(0, 1); },
        [](Screen& s) { s.moveCursor(26, 1); }, [](Screen& s) { s.moveCursor(1, 0); },
        [](Screen& s) { s.moveCursor(1, 81); },
    };
    // Each bad call runs on a new Screen and must raise RunError numbered 5 while leaving the
    // default attribute and the cursor row as they were.
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        Screen screen;
        try {
            bad[i](screen);
            ADD_FAILURE() << "no error";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), 5);
        }
        EXPECT_EQ(screen.attribute(), 0x07) << "a refused call changes nothing";
        EXPECT_EQ(screen.cursorRow(), 1);
    }
    // The highest legal values, fg 31, bg 15 and cell 25, 80, are accepted.
    Screen screen;
    EXPECT_NO_THROW(screen.setColor(31, 15));
    EXPECT_NO_THROW(screen.moveCursor(25, 80));
}

// A screen shown over another and taken away again: everything comes back, and the version
// never repeats one the presenter has already shown (which it would skip).
TEST(ScreenTest, RestorePutsBackCellsCursorAndColoursWithANewVersion) {
    Screen screen;
    screen.setColor(0, 11);
    screen.moveCursor(24, 23);
    screen.printItem("SCAN ON AT FILE ");
    // A copy of the whole Screen is the saved state; the clear and print that follow change only
    // the live one.
    const Screen saved = screen;
    screen.setColor(1, 15);
    screen.clear();
    screen.printItem("PASSES AND SKY VIEW");
    const std::uint64_t shown = screen.contentVersion();

    screen.restore(saved);
    for (int r = 1; r <= Screen::kRows; ++r) EXPECT_EQ(screen.rowText(r), saved.rowText(r));
    EXPECT_EQ(screen.cell(24, 23), saved.cell(24, 23));
    EXPECT_EQ(screen.cursorRow(), 24);
    // Column 39 is 23 plus the 16 characters of "SCAN ON AT FILE ".
    EXPECT_EQ(screen.cursorColumn(), 39);
    EXPECT_EQ(screen.attribute(), attributeOf(0, 11));
    // Restore must raise the version past the one recorded while the other screen was shown,
    // rather than return it to the saved copy's version.
    EXPECT_GT(screen.contentVersion(), shown);
}

}  // namespace
}  // namespace orbctl
