/*
 * Drives console.inputFields through the test rig's scripted keys and model screen. It checks how
 * the prompt with "? " and the typed reply are written and wrapped, and how a reply is split into
 * text and number targets. It also checks when a reply is refused with "Redo from start" and asked
 * again. Further cases cover editing keys, Ctrl+C and Ctrl+Break, the 255-character limit and
 * scrolling that spares row 25. The fixture's helpers read back trimmed rows and the cursor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_error.h"
#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::TestRig;

class InputFieldsTest : public ::testing::Test {
  protected:
    // Rows first..last of the screen, trimmed.
    std::vector<std::string> rows(int first, int last) const {
        std::vector<std::string> texts;
        for (int r = first; r <= last; ++r) texts.push_back(rig.row(r));
        return texts;
    }
    void expectCursor(int row, int column) const {
        EXPECT_EQ(rig.console.screen().cursorRow(), row);
        EXPECT_EQ(rig.console.screen().cursorColumn(), column);
    }

    TestRig rig;
};

TEST_F(InputFieldsTest, PromptReplyAndLineBreak) {
    rig.screen().moveCursor(5, 1);
    rig.terminal.type("abc\r");
    std::string name;
    // "? " follows the prompt, and Enter moves the cursor to column 1 of the next row.
    rig.console.inputFields("NAME", {&name});
    EXPECT_EQ(name, "abc");
    EXPECT_EQ(rig.row(5), "NAME? abc");
    expectCursor(6, 1);
}

TEST_F(InputFieldsTest, PromptIsWrittenWithoutTheItemBreak) {
    rig.screen().moveCursor(3, 78);
    rig.terminal.type("x\r");
    std::string reply;
    rig.console.inputFields("ABCDEF", {&reply});
    // From column 78 only three prompt characters fit; the prompt wraps there instead of moving
    // whole to row 4.
    EXPECT_EQ(rig.at(3, 78, 3), "ABC");
    EXPECT_EQ(rig.row(4), "DEF? x");
}

TEST_F(InputFieldsTest, UnfitReplyIsRefusedWithRedoFromStart) {
    rig.screen().moveCursor(2, 1);
    rig.terminal.type("a,b\rx\r");
    std::string reply = "untouched";
    // Two fields for one target refuse "a,b", and only the accepted reply "x" reaches the target.
    rig.console.inputFields("", {&reply});
    EXPECT_EQ(reply, "x");
    // Enter leaves row 3 empty before the message; with no prompt text the prompt is just "? ".
    EXPECT_EQ(rows(2, 6), (std::vector<std::string>{"? a,b", "", "Redo from start", "? x", ""}));
    expectCursor(6, 1);
}

TEST_F(InputFieldsTest, NumberErrorIsShownBeforeRedoFromStart) {
    rig.screen().moveCursor(2, 1);
    rig.terminal.type("1E99\r12abc\r1 2\r");
    float value = -1;
    // 1E99 is past the float range and shows Overflow before the redo; 12abc gets only the redo;
    // "1 2" reads as 12.
    rig.console.inputFields("N", {&value});
    EXPECT_EQ(value, 12.0f);
    EXPECT_EQ(rows(2, 9), (std::vector<std::string>{"N? 1E99", "", "Overflow", "Redo from start",
                                                    "N? 12abc", "", "Redo from start", "N? 1 2"}));
}

TEST_F(InputFieldsTest, MixedTargetsAreFilledInOrder) {
    // Spaces around an unquoted field are dropped, and the quotes keep the comma inside the third
    // field.
    rig.terminal.type(" AO-10 , 145.5,\"a, b\"\r");
    std::string name, quoted;
    float frequency = 0;
    rig.console.inputFields("", {&name, &frequency, &quoted});
    EXPECT_EQ(name, "AO-10");
    EXPECT_EQ(frequency, 145.5f);
    EXPECT_EQ(quoted, "a, b");
}

TEST_F(InputFieldsTest, CtrlCAndCtrlBreakThrowOperatorBreak) {
    for (KeyEvent stop : {charKey(3), KeyEvent{0, 0, true}}) {
        SCOPED_TRACE(stop.ctrlBreak ? "Ctrl+Break" : "Ctrl+C");
        TestRig local;
        local.screen().moveCursor(4, 1);
        local.terminal.type("ab");
        local.terminal.press(stop);
        std::string reply = "untouched";
        // A break leaves the target as it was and writes no line break: "Q? ab" ends at column 5,
        // so the cursor stays at 4,6.
        EXPECT_THROW(local.console.inputFields("Q", {&reply}), OperatorBreak);
        EXPECT_EQ(reply, "untouched");
        EXPECT_EQ(local.screen().cursorRow(), 4);
        EXPECT_EQ(local.screen().cursorColumn(), 6) << "right behind the typed text";
    }
}

TEST_F(InputFieldsTest, CursorIsShownOnlyWhileReading) {
    std::vector<std::pair<bool, int>> seen;  // cursor shown, model column at each read
    rig.terminal.beforeRead = [&] {
        seen.push_back({rig.terminal.cursorShown, rig.screen().cursorColumn()});
    };
    rig.terminal.type("ab");
    rig.terminal.pressExtended(scan::kLeft);
    rig.terminal.type("\r");
    std::string reply;
    rig.console.inputFields("", {&reply});
    // There is one read per key: before a (column 3, after "? "), before b (4), before Left (5)
    // and before Enter (4).
    EXPECT_EQ(seen,
              (std::vector<std::pair<bool, int>>{{true, 3}, {true, 4}, {true, 5}, {true, 4}}));
    // The cursor is hidden again once reading is over.
    rig.console.present(true);
    EXPECT_FALSE(rig.terminal.cursorShown);
}

TEST_F(InputFieldsTest, LongReplyWrapsAndStopsAt255WithABeep) {
    std::string typed;
    for (int i = 0; i < 256; ++i) typed += static_cast<char>('a' + i % 26);
    rig.terminal.type(typed + "\r");
    std::string reply;
    rig.console.inputFields("", {&reply});
    EXPECT_EQ(reply, typed.substr(0, 255));
    // The 256th key is refused with a single beep. The 2 prompt characters plus 255 fill three
    // rows of 80 and 17 characters of row 4.
    EXPECT_EQ(rig.terminal.beepCount, 1);
    EXPECT_EQ(rig.row(1), "? " + typed.substr(0, 78));
    EXPECT_EQ(rig.row(2), typed.substr(78, 80));
    EXPECT_EQ(rig.row(4), typed.substr(238, 17));
    expectCursor(5, 1);
}

TEST_F(InputFieldsTest, EditingAcrossRowsRedrawsAndErases) {
    rig.screen().moveCursor(10, 1);
    std::string typed(85, 'x');
    rig.terminal.type(typed);
    rig.terminal.pressExtended(scan::kHome);
    // Insert mode makes AB push the 85 x's to 87 characters. End and Backspace then drop the last
    // one: row 10 keeps "? AB" and 76 x's, and row 11 the other 8.
    rig.terminal.type(
        "\x12"
        "AB");  // Ctrl+R: insert mode pushes the reply onto row 11
    rig.terminal.pressExtended(scan::kEnd);
    rig.terminal.type("\b\r");
    std::string reply;
    rig.console.inputFields("", {&reply});
    EXPECT_EQ(reply, "AB" + std::string(84, 'x'));
    EXPECT_EQ(rig.row(10), "? AB" + std::string(76, 'x'));
    EXPECT_EQ(rig.row(11), std::string(8, 'x'));
    expectCursor(12, 1);

    rig.terminal.type(typed +
                      "\x1b"
                      "ok\r");  // Escape erases both rows
    rig.console.inputFields("", {&reply});
    EXPECT_EQ(reply, "ok");
    EXPECT_EQ(rows(12, 13), (std::vector<std::string>{"? ok", ""}));
}

TEST_F(InputFieldsTest, EnterBreaksFromTheRowOfTheEditPosition) {
    rig.screen().moveCursor(3, 1);
    rig.terminal.type(std::string(100, 'y'));
    rig.terminal.pressExtended(scan::kHome);
    rig.terminal.type("\r");
    std::string reply;
    rig.console.inputFields("", {&reply});
    EXPECT_EQ(reply, std::string(100, 'y'));
    // The reply spans rows 3 and 4, but Home puts the edit position on row 3, so the break goes
    // from there and the cursor ends on row 4, not 5.
    expectCursor(4, 1);
}

TEST_F(InputFieldsTest, ReplyWrappingAtRow24ScrollsRows1To24Only) {
    rig.screen().moveCursor(1, 1);
    rig.screen().printRaw("TOP");
    rig.screen().moveCursor(3, 1);
    rig.screen().printRaw("THIRD");
    rig.screen().moveCursor(25, 1);
    rig.screen().printRaw("STATUS");
    rig.screen().moveCursor(24, 1);
    rig.terminal.type(std::string(100, 'z') + "\r");
    std::string reply;
    rig.console.inputFields("", {&reply});
    EXPECT_EQ(reply, std::string(100, 'z'));
    // One scroll to make room for the second row of the reply, one for the line break.
    EXPECT_EQ(rows(22, 25), (std::vector<std::string>{"? " + std::string(78, 'z'),
                                                      std::string(22, 'z'), "", "STATUS"}));
    // Two scrolls of rows 1 to 24 push TOP off the screen and THIRD up to row 1, while STATUS
    // stays on row 25.
    EXPECT_EQ(rig.row(1), "THIRD");
    expectCursor(24, 1);
}

// A reply that reaches column 80 leaves the edit position at the pending column 81 of its
// row, so on row 24 nothing scrolls while typing and a refused reply leaves one empty row.
TEST_F(InputFieldsTest, AReplyThatFillsItsRowKeepsTheBreakPending) {
    rig.screen().moveCursor(1, 1);
    rig.screen().printRaw("TOP");
    rig.screen().moveCursor(24, 1);
    const std::string filling(78, 'a');
    rig.terminal.type(filling + "\rb,c\r");
    std::vector<int> atEnter;  // cursor row and column, and whether row 1 still holds TOP
    rig.terminal.beforeRead = [&] {
        // Only the first Enter is sampled, before the refused reply is answered again.
        if (atEnter.empty() && rig.terminal.keys.front().ch == '\r') {
            atEnter = {rig.screen().cursorRow(), rig.screen().cursorColumn(), rig.row(1) == "TOP"};
        }
    };
    std::string first, second;
    rig.console.inputFields("", {&first, &second});
    EXPECT_EQ(atEnter, (std::vector<int>{24, 81, 1}));
    EXPECT_EQ(first, "b");
    EXPECT_EQ(second, "c");
    // One field for two targets refuses the full-row reply; "b,c" then fills both.
    EXPECT_EQ(rows(20, 24),
              (std::vector<std::string>{"? " + filling, "", "Redo from start", "? b,c", ""}));
    expectCursor(24, 1);
}

TEST_F(InputFieldsTest, InsertModeIsOffAtTheStartOfEachReply) {
    rig.terminal.type("ab,c");
    rig.terminal.pressExtended(scan::kInsert);
    rig.terminal.type("\rab");
    rig.terminal.pressExtended(scan::kHome);
    rig.terminal.type("X\r");
    std::string reply;
    rig.console.inputFields("", {&reply});
    // Insert was pressed during the refused first reply, yet X overwrites the a of the second
    // reply instead of pushing it, giving "Xb".
    EXPECT_EQ(reply, "Xb");
}

}  // namespace
}  // namespace orbctl
