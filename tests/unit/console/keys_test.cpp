#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace orbctl {
namespace {

TEST(KeyLetters, EitherCaseOfTheOneLetterAndNothingElse) {
    struct Case {
        std::string text;
        char letter;
        bool matches;
    };
    const Case cases[] = {
        {"m", 'M', true},
        {"M", 'M', true},
        {"q", 'q', true},
        {"n", 'M', false},
        {"DD", 'D', false},
        {"", 'D', false},
        {std::string("\0M", 2), 'M', false},  // extended key whose scan code reads as "M"
        {std::string(1, '\0'), 'M', false},
        {"1", '1', false},        // digits are no letter choices
        {"\xE4", '\xC4', false},  // bytes beyond ASCII never fold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + c.letter);
        EXPECT_EQ(isKeyLetter(c.text, c.letter), c.matches);
    }
}

}  // namespace
}  // namespace orbctl
