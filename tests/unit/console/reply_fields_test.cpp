/*
 * Checks splitReply, which cuts one reply line into one value per target kind: text targets get
 * trimmed or quoted text, and number targets get a float in the number slot. Each table case pairs
 * a kind word and a reply with the expected values, or with nothing when the reply is refused. A
 * separate case checks that a number beyond float range throws RunError.
 */
#include "console/reply_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/run_error.h"

namespace orbctl {
namespace {

// Target kinds written as a word: "TN" is a text target, then a number target.
std::vector<FieldKind> kindsOf(std::string_view word) {
    std::vector<FieldKind> kinds;
    // Any letter other than T gives a number target, so "TN" and "TX" give the same kinds.
    for (char c : word) kinds.push_back(c == 'T' ? FieldKind::Text : FieldKind::Number);
    return kinds;
}

// A text value keeps 0 in its number slot and a number value keeps an empty text, so the table's
// equality compares both slots.
FieldValue text(std::string value) {
    return FieldValue{std::move(value), 0};
}
FieldValue number(float value) {
    return FieldValue{"", value};
}

using Values = std::optional<std::vector<FieldValue>>;

TEST(ReplyFieldsTest, SplitsIntoTargets) {
    const std::vector<FieldValue> sevenTexts(7, text("x"));
    struct Case {
        const char* kinds;
        const char* reply;
        Values expected;  // nothing: the reply is refused
    };
    // Blanks inside a number are dropped ("1 2" is 12), an empty number reads as 0, "&H45" is read
    // as hex 0x45 = 69, an unclosed quote runs to the end of the reply, and the field count must
    // match the kind count exactly.
    const Case cases[] = {
        {"T", "abc", std::vector{text("abc")}},
        {"T", "  abc  ", std::vector{text("abc")}},
        {"T", "\tab c", std::vector{text("ab c")}},
        {"T", "\"a,b\"", std::vector{text("a,b")}},
        {"T", "\" a b \"  ", std::vector{text(" a b ")}},
        {"T", "\"open, to the end", std::vector{text("open, to the end")}},
        {"T", "a,b", std::nullopt},
        {"T", "\"ab\" x", std::nullopt},
        {"T", "", std::vector{text("")}},
        {"N", "", std::vector{number(0)}},
        {"N", "  145.5 ", std::vector{number(145.5f)}},
        {"N", "1 2", std::vector{number(12)}},
        {"N", "12abc", std::nullopt},
        {"N", "abc", std::nullopt},
        {"N", "-1", std::vector{number(-1)}},
        {"N", "&H45", std::vector{number(69)}},
        {"TN", "AO-10, 1430", std::vector{text("AO-10"), number(1430)}},
        {"TT", "\"x\" ,y", std::vector{text("x"), text("y")}},
        {"NN", "1,", std::vector{number(1), number(0)}},
        {"TT", "a", std::nullopt},
        {"TTTTTTT", "x,x,x,x,x,x,x", sevenTexts},
        {"TTTTTTT", "x,x,x,x,x,x", std::nullopt},
        {"TTTTTTT", "x,x,x,x,x,x,x,x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kinds << " [" << c.reply << "]");
        std::vector<FieldKind> kinds = kindsOf(c.kinds);
        EXPECT_EQ(splitReply(c.reply, kinds), c.expected);
    }
}

TEST(ReplyFieldsTest, NumberErrorsRiseFromTheItem) {
    std::vector<FieldKind> kinds = kindsOf("TN");
    try {
        // 1E99 is beyond float range, so the second item raises RunError numbered 6 instead of
        // giving a refused reply.
        splitReply("a, 1E99", kinds);
        ADD_FAILURE() << "no error";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), 6);
    }
}

}  // namespace
}  // namespace orbctl
