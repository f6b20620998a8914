#include "console/keys.h"

#include <cctype>

namespace orbctl {

bool isKeyLetter(std::string_view text, char letter) {
    if (text.size() != 1) return false;
    auto typed = static_cast<unsigned char>(text[0]);
    auto wanted = static_cast<unsigned char>(letter);
    return std::toupper(typed) == std::toupper(wanted) && std::isalpha(wanted);
}

std::uint8_t altLetterScanCode(char letter) {
    // Scan codes of the letter keys, A to Z, by their position on the PC keyboard.
    static constexpr std::uint8_t kCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    int upper = std::toupper(static_cast<unsigned char>(letter));
    if (upper < 'A' || upper > 'Z') return 0;
    return kCodes[upper - 'A'];
}

std::uint8_t altKeyScanCode(char ch) {
    // The digit row's Alt scan codes follow the keys from 1 to 0.
    constexpr std::uint8_t kAlt1 = 120;
    if (ch >= '1' && ch <= '9') return static_cast<std::uint8_t>(kAlt1 + (ch - '1'));
    if (ch == '0') return kAlt1 + 9;
    return altLetterScanCode(ch);
}

}  // namespace orbctl
