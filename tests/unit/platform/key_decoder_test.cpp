/*
 * Tests KeyDecoder, which turns terminal input bytes, each fed with a millisecond time, into
 * PC-style key events: plain character keys, and extended keys named by scan code. A helper builds
 * a decoder from a small table of escape sequences and a timeout. feed() returns the keys that a
 * byte settles. An escape prefix or a partial UTF-8 character waits until a later byte decides it,
 * or until expire() is called at a time past deadline(). The tables check key mappings, refused
 * bytes, escape timing and how the ESCDELAY text is parsed.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbctl {
namespace {

// A lone Escape decodes to this once its wait ends.
const KeyEvent kEsc = charKey(27);

// A few sequences as a terminal description and the built-in list would give them.
KeyDecoder decoder(int escapeTimeoutMs = KeyDecoder::kDefaultEscapeTimeoutMs) {
    // No timeout argument gives the default of 150 ms, as the deadline and ESCDELAY tests below
    // show.
    return KeyDecoder(
        {
            {"\033[A", extendedKey(scan::kUp)},
            {"\033OA", extendedKey(scan::kUp)},
            {"\033[D", extendedKey(scan::kLeft)},
            {"\033OD", extendedKey(scan::kLeft)},
            {"\033[H", extendedKey(scan::kHome)},
            {"\033[1;5D", extendedKey(scan::kCtrlLeft)},
            {"\033[15~", extendedKey(scan::kF1 + 4)},
            {"\033[1;2P", extendedKey(84)},
            {"\033OM", charKey(13)},
        },
        escapeTimeoutMs);
}

// Collects every key from one run, and whether any feed or expire reported a refused byte.
struct Decoded {
    std::vector<KeyEvent> keys;
    bool refused = false;
};

// Feeds every byte at the same moment, then lets the escape timeout pass.
Decoded decodeAll(const std::string& bytes) {
    KeyDecoder d = decoder();
    Decoded got;
    auto take = [&](const DecodedKeys& out) {
        got.keys.insert(got.keys.end(), out.keys.begin(), out.keys.end());
        got.refused = got.refused || out.refused;
    };
    // Every byte is fed at 1000 ms, so no gap between bytes ever reaches the timeout. Expiring at
    // 100000 is far past any deadline and flushes whatever still waits.
    for (char byte : bytes) take(d.feed(static_cast<std::uint8_t>(byte), 1000));
    take(d.expire(100000));
    return got;
}

TEST(KeyDecoder, BytesGiveTheirPcKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<KeyEvent> expected;
    };
    // An unknown CSI or SS3 sequence is dropped whole, so the 'a' after it still decodes as
    // itself. Each multi-byte UTF-8 input here yields exactly one single-byte PC character.
    const Case cases[] = {
        {"letter", "a", {charKey('a')}},
        {"Enter as CR", "\r", {charKey(13)}},
        {"LF is Ctrl+J, not Enter", "\n", {charKey(10)}},
        {"keypad Enter", "\033OM", {charKey(13)}},
        {"Backspace as DEL", "\x7f", {charKey(8)}},
        {"Backspace as BS", "\b", {charKey(8)}},
        {"Ctrl+C", "\x03", {charKey(3)}},
        {"Tab", "\t", {charKey(9)}},
        {"Up, normal cursor keys", "\033[A", {extendedKey(scan::kUp)}},
        {"Up, application cursor keys", "\033OA", {extendedKey(scan::kUp)}},
        {"Left then a letter", "\033[Dx", {extendedKey(scan::kLeft), charKey('x')}},
        {"Home", "\033[H", {extendedKey(scan::kHome)}},
        {"Ctrl+Left", "\033[1;5D", {extendedKey(scan::kCtrlLeft)}},
        {"F5", "\033[15~", {extendedKey(63)}},
        {"Shift+F1", "\033[1;2P", {extendedKey(84)}},
        {"two keys in one read",
         "\033[A\033[D",
         {extendedKey(scan::kUp), extendedKey(scan::kLeft)}},
        {"unknown CSI sequence gives nothing", "\033[99~a", {charKey('a')}},
        {"unknown SS3 sequence gives nothing", "\033OZa", {charKey('a')}},
        {"UTF-8 e acute", "\xC3\xA9", {charKey(0x82)}},
        {"UTF-8 degree sign", "\xC2\xB0", {charKey(0xF8)}},
        {"UTF-8 box corner", "\xE2\x95\x94", {charKey(0xC9)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded got = decodeAll(c.bytes);
        EXPECT_EQ(got.keys, c.expected);
        EXPECT_FALSE(got.refused);
    }
}

// The numeric keypad in application keypad mode sends SS3 sequences: each is the key
// printed on it, so digits typed there work wherever digits do.
TEST(KeyDecoder, ApplicationKeypadGivesItsCharacters) {
    // finals[i] pairs with characters[i], 18 entries each: "\033Op" gives '0', "\033Ow" gives '7'
    // and "\033OM" gives '\r'.
    const std::string finals = "pqrstuvwxykmjonlXM";
    const std::string characters = "0123456789+-*/.,=\r";
    std::string bytes;
    std::vector<KeyEvent> expected;
    for (std::size_t i = 0; i < finals.size(); ++i) {
        bytes += std::string("\033O") + finals[i];
        expected.push_back(charKey(static_cast<std::uint8_t>(characters[i])));
    }
    Decoded got = decodeAll(bytes);
    EXPECT_EQ(got.keys, expected);
    EXPECT_FALSE(got.refused);

    // A terminal description that names one of them differently wins.
    KeyDecoder described({{"\033Ow", extendedKey(scan::kHome)}});
    // The built-in keypad list would turn "\033Ow" into '7'. Only the result of the final byte is
    // checked, and it comes from the table entry.
    described.feed(27, 0);
    described.feed('O', 0);
    EXPECT_EQ(described.feed('w', 0).keys, std::vector<KeyEvent>{extendedKey(scan::kHome)});
}

// A refused character beeps; the bytes that came with it still count as keys.
TEST(KeyDecoder, RefusedBytesBeepAndSwallowNothingElse) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<KeyEvent> expected;
    };
    // Every case must set refused. A bad sequence drops only its own bytes, so a letter, Enter or
    // cursor key after a dangling lead byte starts fresh and decodes normally. Overlong forms,
    // surrogates and values past U+10FFFF are refused like malformed bytes. A character cut short
    // at the end is refused when expire flushes it.
    const Case cases[] = {
        {"euro sign: valid UTF-8, no PC character", "\xE2\x82\xAC", {}},
        {"o with stroke", "\xC3\xB8", {}},
        {"emoji", "\xF0\x9F\x98\x80", {}},
        {"C1 control", "\xC2\x85", {}},
        {"lead byte, then a letter",
         "\xC3"
         "A",
         {charKey('A')}},
        {"two of three bytes, then a letter",
         "\xE2\x95"
         "B",
         {charKey('B')}},
        {"stray continuation byte", "\x80x", {charKey('x')}},
        {"byte UTF-8 never uses",
         "\xFF"
         "a",
         {charKey('a')}},
        {"overlong slash", "\xC0\xAFz", {charKey('z')}},
        {"overlong three-byte form", "\xE0\x80\x80z", {charKey('z')}},
        {"surrogate", "\xED\xA0\x80z", {charKey('z')}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80z", {charKey('z')}},
        {"lead byte, then a cursor key", "\xC3\033[D", {extendedKey(scan::kLeft)}},
        {"lead byte, then Enter", "\xC3\r", {charKey(13)}},
        {"character cut short at the end", "a\xE2\x95", {charKey('a')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded got = decodeAll(c.bytes);
        EXPECT_EQ(got.keys, c.expected);
        EXPECT_TRUE(got.refused);
    }
}

// Escape timing: each case feeds bytes at given times, then lets time pass to `endMs`.
TEST(KeyDecoder, EscapeWaitsForTheRestOfASequenceUpToTheTimeout) {
    struct Read {
        char byte;
        std::int64_t atMs;
    };
    struct Case {
        const char* name;
        std::vector<Read> reads;
        std::int64_t endMs;
        std::vector<KeyEvent> expected;
    };
    // Times count from the first Escape. With the 150 ms default, a byte at 149 still joins the
    // sequence and a byte at 150 does not; so in "the rest after the timeout", Escape, '[' and 'D'
    // come out as three plain keys. Each byte restarts the wait, which is why six bytes 100 ms
    // apart still form Ctrl+Left. Within the timeout, Escape and a letter or digit make one
    // extended key. With Escape, Escape, 'a', the first Escape comes out alone and the second
    // pairs with 'a'.
    const Case cases[] = {
        {"cursor key split 40 ms apart", {{27, 0}, {'[', 40}, {'D', 80}}, 1000, {extendedKey(75)}},
        {"Escape, then the rest 149 ms later",
         {{27, 0}, {'[', 149}, {'D', 150}},
         1000,
         {extendedKey(75)}},
        {"slow bytes: the timeout runs from the last one",
         {{27, 0}, {'[', 100}, {'1', 200}, {';', 300}, {'5', 400}, {'D', 500}},
         1000,
         {extendedKey(scan::kCtrlLeft)}},
        {"the rest after the timeout",
         {{27, 0}, {'[', 150}, {'D', 160}},
         1000,
         {kEsc, charKey('['), charKey('D')}},
        {"half a sequence, then a pause", {{27, 0}, {'[', 10}}, 1000, {kEsc, charKey('[')}},
        {"Alt+x", {{27, 0}, {'x', 1}}, 1000, {extendedKey(45)}},
        {"Alt+Q upper case", {{27, 0}, {'Q', 149}}, 1000, {extendedKey(16)}},
        {"Alt+O waits for a possible SS3 sequence", {{27, 0}, {'O', 1}}, 1000, {extendedKey(24)}},
        {"SS3 cursor key", {{27, 0}, {'O', 1}, {'A', 2}}, 1000, {extendedKey(72)}},
        {"letter after the timeout", {{27, 0}, {'x', 150}}, 1000, {kEsc, charKey('x')}},
        {"lone Escape once the timeout passed", {{27, 0}}, 150, {kEsc}},
        {"lone Escape still waiting", {{27, 0}}, 149, {}},
        {"Alt+1", {{27, 0}, {'1', 1}}, 1000, {extendedKey(120)}},
        {"Alt+0", {{27, 0}, {'0', 149}}, 1000, {extendedKey(129)}},
        {"digit after the timeout", {{27, 0}, {'2', 150}}, 1000, {kEsc, charKey('2')}},
        {"two Escapes", {{27, 0}, {27, 10}}, 1000, {kEsc, kEsc}},
        {"Escape, Escape, letter", {{27, 0}, {27, 1}, {'a', 2}}, 1000, {kEsc, extendedKey(30)}},
        {"Escape then Ctrl+C", {{27, 0}, {3, 1}}, 1000, {kEsc, charKey(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder d = decoder();
        std::vector<KeyEvent> got;
        for (const Read& read : c.reads) {
            DecodedKeys out = d.feed(static_cast<std::uint8_t>(read.byte), read.atMs);
            got.insert(got.end(), out.keys.begin(), out.keys.end());
        }
        // Emits whatever has waited out its timeout by endMs; with endMs at 149 a lone Escape is
        // still pending.
        DecodedKeys out = d.expire(c.endMs);
        got.insert(got.end(), out.keys.begin(), out.keys.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(KeyDecoder, AShorterTimeoutSplitsASlowSequence) {
    // With 25 ms, '[' at 30 comes after the deadline of 0 + 25. That feed first emits Escape alone
    // and then '[' as a plain key; 'D' then has no prefix to join and is plain too.
    KeyDecoder d = decoder(25);
    EXPECT_TRUE(d.feed(27, 0).keys.empty());
    EXPECT_EQ(d.feed('[', 30).keys, (std::vector<KeyEvent>{kEsc, charKey('[')}));
    EXPECT_EQ(d.feed('D', 31).keys, std::vector<KeyEvent>{charKey('D')});
}

// deadline() is the last byte's time plus the timeout: 100 + 150 = 250, then 200 + 150 = 350.
// reset() drops the pending bytes, so expire finds nothing. A lone UTF-8 lead byte at 2000 waits
// until 2150.
TEST(KeyDecoder, DeadlineTellsWhenWaitingBytesAreDecodedAlone) {
    KeyDecoder d = decoder();
    EXPECT_EQ(d.deadline(), std::nullopt);
    d.feed(27, 100);
    EXPECT_EQ(d.deadline(), std::optional<std::int64_t>(250));
    d.feed('[', 200);
    EXPECT_EQ(d.deadline(), std::optional<std::int64_t>(350)) << "from the last byte";
    d.reset();
    EXPECT_EQ(d.deadline(), std::nullopt);
    EXPECT_TRUE(d.expire(1000).keys.empty());
    d.feed(0xC3, 2000);
    EXPECT_EQ(d.deadline(), std::optional<std::int64_t>(2150)) << "half a character waits too";
}

TEST(KeyDecoder, EscapeTimeoutFromEscdelay) {
    struct Case {
        const char* value;
        int expected;
    };
    // Only whole decimal values from 1 to 10000 are taken. An unset or empty value, zero, a
    // negative, anything over 10000, or text after the digits all fall back to 150.
    const Case cases[] = {
        {nullptr, 150}, {"", 150},   {"25", 25},     {"1000", 1000}, {"10000", 10000},
        {"0", 150},     {"-5", 150}, {"10001", 150}, {"abc", 150},   {"12ms", 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        EXPECT_EQ(escapeTimeoutFrom(c.value), c.expected);
    }
}

}  // namespace
}  // namespace orbctl
