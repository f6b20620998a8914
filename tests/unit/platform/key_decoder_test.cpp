#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace orbctl {
namespace {

constexpr std::uint32_t kCtrlLeftCode = 0x2000;

KeyInput ch(std::uint32_t value) {
    return KeyInput{false, value};
}
KeyInput fn(int code) {
    return KeyInput{true, static_cast<std::uint32_t>(code)};
}

KeyDecoder decoder() {
    return KeyDecoder({{kCtrlLeftCode, scan::kCtrlLeft}});
}

TEST(KeyDecoder, SingleReadsGiveTheirPcKey) {
    struct Case {
        const char* name;
        KeyInput input;
        KeyEvent expected;
    };
    const Case cases[] = {
        {"letter", ch('a'), charKey('a')},
        {"Enter as CR", ch(13), charKey(13)},
        {"Enter as LF", ch(10), charKey(13)},
        {"keypad Enter", fn(KEY_ENTER), charKey(13)},
        {"Backspace as DEL", ch(127), charKey(8)},
        {"Backspace as BS", ch(8), charKey(8)},
        {"Backspace key code", fn(KEY_BACKSPACE), charKey(8)},
        {"Ctrl+C", ch(3), charKey(3)},
        {"Tab", ch(9), charKey(9)},
        {"Up", fn(KEY_UP), extendedKey(scan::kUp)},
        {"Down", fn(KEY_DOWN), extendedKey(scan::kDown)},
        {"Left", fn(KEY_LEFT), extendedKey(scan::kLeft)},
        {"Right", fn(KEY_RIGHT), extendedKey(scan::kRight)},
        {"Home", fn(KEY_HOME), extendedKey(scan::kHome)},
        {"End", fn(KEY_END), extendedKey(scan::kEnd)},
        {"Page Up", fn(KEY_PPAGE), extendedKey(scan::kPageUp)},
        {"Page Down", fn(KEY_NPAGE), extendedKey(scan::kPageDown)},
        {"Insert", fn(KEY_IC), extendedKey(scan::kInsert)},
        {"Delete", fn(KEY_DC), extendedKey(scan::kDelete)},
        {"F1", fn(KEY_F(1)), extendedKey(59)},
        {"F10", fn(KEY_F(10)), extendedKey(68)},
        {"F11", fn(KEY_F(11)), extendedKey(scan::kF11)},
        {"F12", fn(KEY_F(12)), extendedKey(scan::kF12)},
        {"Shift+F1", fn(KEY_F(13)), extendedKey(84)},
        {"terminal's Ctrl+Left", fn(kCtrlLeftCode), extendedKey(scan::kCtrlLeft)},
        {"UTF-8 e acute", ch(0xE9), charKey(0x82)},
        {"UTF-8 degree sign", ch(0xB0), charKey(0xF8)},
        {"UTF-8 box corner", ch(0x2554), charKey(0xC9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder d = decoder();
        DecodedKeys out = d.feed(c.input, 1000);
        EXPECT_EQ(out.keys, std::vector<KeyEvent>{c.expected});
        EXPECT_FALSE(out.refused);
    }
}

TEST(KeyDecoder, CharactersOutsideThePcSetAndUnknownCodesGiveNothing) {
    struct Case {
        const char* name;
        KeyInput input;
        bool refused;
    };
    const Case cases[] = {
        {"euro sign", ch(0x20AC), true},
        {"o with stroke", ch(0xF8), true},
        {"emoji", ch(0x1F600), true},
        {"C1 control", ch(0x85), true},
        {"resize", fn(KEY_RESIZE), false},
        {"mouse", fn(KEY_MOUSE), false},
        {"unknown extended name", fn(0x2001), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder d = decoder();
        DecodedKeys out = d.feed(c.input, 1000);
        EXPECT_TRUE(out.keys.empty());
        EXPECT_EQ(out.refused, c.refused);
    }
}

// Escape prefixes: each case feeds reads at given times, then lets time pass to `endMs`.
TEST(KeyDecoder, EscapeIsAltPrefixOnlyWithinTheWindow) {
    struct Read {
        KeyInput input;
        std::int64_t atMs;
    };
    struct Case {
        const char* name;
        std::vector<Read> reads;
        std::int64_t endMs;
        std::vector<KeyEvent> expected;
    };
    const KeyEvent esc = charKey(27);
    const Case cases[] = {
        {"Alt+x", {{ch(27), 0}, {ch('x'), 1}}, 1000, {extendedKey(45)}},
        {"Alt+Q upper case", {{ch(27), 0}, {ch('Q'), 49}}, 1000, {extendedKey(16)}},
        {"letter after the window", {{ch(27), 0}, {ch('x'), 50}}, 1000, {esc, charKey('x')}},
        {"lone Escape once the window passed", {{ch(27), 0}}, 50, {esc}},
        {"lone Escape still waiting", {{ch(27), 0}}, 49, {}},
        {"Alt+1", {{ch(27), 0}, {ch('1'), 1}}, 1000, {extendedKey(120)}},
        {"Alt+0", {{ch(27), 0}, {ch('0'), 49}}, 1000, {extendedKey(129)}},
        {"digit after the window", {{ch(27), 0}, {ch('2'), 50}}, 1000, {esc, charKey('2')}},
        {"Escape then arrow", {{ch(27), 0}, {fn(KEY_UP), 1}}, 1000, {esc, extendedKey(72)}},
        {"two Escapes", {{ch(27), 0}, {ch(27), 10}}, 1000, {esc, esc}},
        {"Escape, Escape, letter",
         {{ch(27), 0}, {ch(27), 1}, {ch('a'), 2}},
         1000,
         {esc, extendedKey(30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder d = decoder();
        std::vector<KeyEvent> got;
        for (const Read& read : c.reads) {
            DecodedKeys out = d.feed(read.input, read.atMs);
            got.insert(got.end(), out.keys.begin(), out.keys.end());
        }
        DecodedKeys out = d.expire(c.endMs);
        got.insert(got.end(), out.keys.begin(), out.keys.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(KeyDecoder, DeadlineTellsWhenAWaitingEscapeBecomesTheEscapeKey) {
    KeyDecoder d = decoder();
    EXPECT_EQ(d.deadline(), std::nullopt);
    d.feed(ch(27), 100);
    EXPECT_EQ(d.deadline(), std::optional<std::int64_t>(100 + KeyDecoder::kAltWindowMs));
    d.reset();
    EXPECT_EQ(d.deadline(), std::nullopt);
    EXPECT_TRUE(d.expire(1000).keys.empty());
}

}  // namespace
}  // namespace orbctl
