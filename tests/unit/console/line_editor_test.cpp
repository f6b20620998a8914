/*
 * Checks LineEditor by typing scripted keys and comparing its reply, cursor position and beeps.
 * keysOf turns a script into KeyEvents, and typeInto feeds them one by one while requiring each
 * key to leave the editor still Editing. The tables cover the editing keys, the 255-character
 * reply limit and the keys that end input, which are sent apart from any script.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orbctl {
namespace {

// Keys written as text: plain characters, "{Name}" for an extended or editing key and
// "{^X}" for Ctrl+X.
std::vector<KeyEvent> keysOf(std::string_view script) {
    // The transparent std::less<> lets find take the string_view name without building a
    // std::string.
    static const std::map<std::string, KeyEvent, std::less<>> kNamed = {
        {"Left", extendedKey(scan::kLeft)},
        {"Right", extendedKey(scan::kRight)},
        {"Home", extendedKey(scan::kHome)},
        {"End", extendedKey(scan::kEnd)},
        {"Ins", extendedKey(scan::kInsert)},
        {"Del", extendedKey(scan::kDelete)},
        {"CtrlLeft", extendedKey(scan::kCtrlLeft)},
        {"CtrlRight", extendedKey(scan::kCtrlRight)},
        {"CtrlEnd", extendedKey(scan::kCtrlEnd)},
        {"Up", extendedKey(scan::kUp)},
        {"Down", extendedKey(scan::kDown)},
        {"PgDn", extendedKey(scan::kPageDown)},
        {"F1", extendedKey(scan::kF1)},
        {"F10", extendedKey(scan::kF10)},
        {"F11", extendedKey(scan::kF11)},
        {"AltX", extendedKey(altLetterScanCode('X'))},
        {"BS", charKey(8)},
        {"Tab", charKey(9)},
        {"Esc", charKey(27)},
    };
    std::vector<KeyEvent> keys;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            // The cast to uint8_t keeps bytes above 127 as codes 128 to 255, which the case with
            // PC characters above 127 needs.
            keys.push_back(charKey(static_cast<std::uint8_t>(script[i])));
            continue;
        }
        // Each '{' needs a matching '}'; after the key is added, i jumps to that '}' and the
        // loop's ++i steps past it.
        std::size_t close = script.find('}', i);
        std::string_view name = script.substr(i + 1, close - i - 1);
        if (name[0] == '^') {
            // A control letter maps by subtracting '@': {^K} is 'K' - '@' = 11, and {^C} is 3.
            keys.push_back(charKey(static_cast<std::uint8_t>(name[1] - '@')));
        } else {
            auto found = kNamed.find(name);
            // An unknown name fails the test and adds no key.
            EXPECT_NE(found, kNamed.end()) << name;
            if (found != kNamed.end()) keys.push_back(found->second);
        }
        i = close;
    }
    return keys;
}

struct Typed {
    LineEditor editor;
    int beeps = 0;
};

// Enter, Ctrl+C and Ctrl+Break would fail the Editing check here, so the test on ending keys sends
// them after typing.
Typed typeInto(std::string_view script) {
    Typed typed;
    for (const KeyEvent& key : keysOf(script)) {
        LineEditor::Result result = typed.editor.handle(key);
        EXPECT_EQ(result.outcome, LineEditor::Outcome::Editing);
        if (result.beep) ++typed.beeps;
    }
    return typed;
}

TEST(LineEditorTest, KeyTable) {
    struct Case {
        const char* keys;
        const char* reply;
        std::size_t position;
        int beeps;
    };
    // Worked: in "abc{^K}{^R}X{^R}Y", Ctrl+K goes to 0 and the first Ctrl+R turns insert on, so X
    // gives "Xabc". The second Ctrl+R turns it off, so Y overwrites the a, leaving "XYbc" at 2.
    // Tab pads to the next multiple of 8: from 2 to 8, and from 8 to 16.
    const Case cases[] = {
        {"abc", "abc", 3, 0},
        {"abc{Home}X", "Xbc", 1, 0},          // overwrite by default
        {"abc{Home}{Ins}X", "Xabc", 1, 0},    // insert mode
        {"abc{^K}{^R}X{^R}Y", "XYbc", 2, 0},  // Ctrl+R toggles both ways
        {"abc{Left}{BS}", "ac", 1, 0},        // Backspace deletes before
        {"abc{Home}{BS}", "bc", 0, 0},        // ... or at the start, the one there
        {"{BS}", "", 0, 0},
        {"abc{Home}{Del}", "bc", 0, 0},
        {"abc{Del}", "abc", 3, 0},
        {"ab{Right}", "ab ", 3, 0},  // Right at the end appends a blank
        {"ab{Home}{Right}", "ab", 1, 0},
        {"{Left}", "", 0, 0},
        {"one two  three{CtrlLeft}", "one two  three", 9, 0},
        {"one two  three{CtrlLeft}{^B}", "one two  three", 4, 0},
        {"one two  three{CtrlLeft}{^B}{^B}{^B}", "one two  three", 0, 0},
        {"one two  three{Home}{CtrlRight}", "one two  three", 4, 0},
        {"one two  three{Home}{^F}{^F}", "one two  three", 9, 0},
        {"one two  three{Home}{^F}{^F}{CtrlRight}", "one two  three", 14, 0},
        {"a,b{Home}{^F}", "a,b", 2, 0},  // punctuation separates words
        {"abc{^K}", "abc", 0, 0},
        {"abc{Home}{^N}", "abc", 3, 0},
        {"abc{Home}{End}", "abc", 3, 0},
        {"ab{Tab}", "ab      ", 8, 0},
        {"{Tab}x", "        x", 9, 0},
        {"abcdefgh{Tab}", "abcdefgh        ", 16, 0},
        {"abc{Esc}x", "x", 1, 0},
        {"abc{^U}", "", 0, 0},
        {"abcdef{Home}{Right}{Right}{CtrlEnd}", "ab", 2, 0},
        {"abcdef{Home}{Right}{^E}", "a", 1, 0},
        {"ab{Up}{Down}{PgDn}{F11}{AltX}", "ab", 2, 5},  // other keys beep
        {"ab{^A}{^G}", "ab", 2, 2},                     // so do other control characters
        {"ab{F1}{F10}", "ab", 2, 0},                    // F1 to F10 pass silently
        {"\x80\xff", "\x80\xff", 2, 0},                 // PC characters above 127
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Typed typed = typeInto(c.keys);
        EXPECT_EQ(typed.editor.reply(), c.reply);
        EXPECT_EQ(typed.editor.position(), c.position);
        EXPECT_EQ(typed.beeps, c.beeps);
    }
}

// A full reply takes no more characters: typed, appended by Right or inserted ones beep and are
// dropped, while overwriting keeps the length. Tab from column 250 stops at 255 with one beep
// instead of reaching its stop at 256.
TEST(LineEditorTest, ReplyStopsAt255CharactersWithABeep) {
    const std::string full(255, 'a');
    struct Case {
        std::string keys;
        std::string reply;
        int beeps;
    };
    const Case cases[] = {
        {full + "b", full, 1},
        {full + "{Right}", full, 1},
        {full + "{Home}{Ins}b", full, 1},
        {full + "{Home}b", "b" + full.substr(1), 0},  // overwriting does not grow the reply
        {std::string(250, 'a') + "{Tab}", std::string(250, 'a') + "     ", 1},
    };
    for (const Case& c : cases) {
        // Only the tail after the 250 leading a's goes into the trace.
        SCOPED_TRACE(c.keys.substr(250));
        Typed typed = typeInto(c.keys);
        EXPECT_EQ(typed.editor.reply(), c.reply);
        EXPECT_EQ(typed.beeps, c.beeps);
    }
}

TEST(LineEditorTest, EnterEndsAndCtrlCOrCtrlBreakBreak) {
    struct Case {
        const char* name;
        KeyEvent key;
        LineEditor::Outcome outcome;
    };
    // The Ctrl+Break case builds its event with the third field set instead of a character.
    const Case cases[] = {
        {"Enter", charKey(13), LineEditor::Outcome::Done},
        {"Ctrl+C", charKey(3), LineEditor::Outcome::Break},
        {"Ctrl+Break", KeyEvent{0, 0, true}, LineEditor::Outcome::Break},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cursor sits inside the text, yet the reply stays the whole "abc" and the ending key
        // does not beep.
        Typed typed = typeInto("abc{Left}");
        LineEditor::Result result = typed.editor.handle(c.key);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_FALSE(result.beep);
        EXPECT_EQ(typed.editor.reply(), "abc");
    }
}

}  // namespace
}  // namespace orbctl
