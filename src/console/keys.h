#pragma once

#include <cstdint>
#include <string_view>

namespace orbctl {

// One key press as the PC keyboard reports it: an ordinary key gives its character code
// (scanCode 0); an extended key gives character 0 and the key's scan code. Ctrl+Break is
// its own event, since it gives nothing a program can read as a character.
struct KeyEvent {
    std::uint8_t ch = 0;
    std::uint8_t scanCode = 0;
    bool ctrlBreak = false;

    bool isExtended() const { return ch == 0 && scanCode != 0; }
    bool operator==(const KeyEvent&) const = default;
};

constexpr KeyEvent charKey(std::uint8_t ch) {
    return KeyEvent{ch, 0, false};
}
constexpr KeyEvent extendedKey(std::uint8_t scanCode) {
    return KeyEvent{0, scanCode, false};
}

// PC scan codes of the extended keys the program meets.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F2..F10 are 60..68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
}  // namespace scan

// Ctrl+C or Ctrl+Break: the operator's request to end the program.
inline bool isOperatorBreak(const KeyEvent& key) {
    return key.ctrlBreak || (key.ch == 3 && key.scanCode == 0);
}

// True when a key read or a typed answer is the one letter, in upper or lower case: every
// letter choice of the program accepts both. A longer text (an extended key's two
// characters, an answer "DD") never is.
bool isKeyLetter(std::string_view text, char letter);

// Alt+letter scan codes (the letter's key position on the PC keyboard); 0 for non-letters.
std::uint8_t altLetterScanCode(char letter);
// The scan code of Alt with a letter or a digit (Alt+1..Alt+9 are 120..128, Alt+0 is 129);
// 0 for any other character.
std::uint8_t altKeyScanCode(char ch);

}  // namespace orbctl
