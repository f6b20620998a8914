// The manual control panel and the frequency entry on the real binary.
#include <regex>

#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

class ManualPanelTest : public ProgramTest {
  protected:
    // Main menu, then M: waits for the panel.
    void openPanel(Session& s) {
        toMainMenu(s);
        s.type("M");
        ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} TOP MENU")) << s.screenText();
        ASSERT_TRUE(s.waitForTextAt(3, 50, "Mode")) << s.screenText();
    }

    // Types one key and waits for the one frame it must send.
    void expectFrame(Session& s, std::string_view key, const std::string& frame) {
        std::size_t mark = com1.count();
        s.type(key);
        ASSERT_TRUE(com1.waitForCount(mark + 5)) << com1.hex();
        EXPECT_EQ(com1.hexFrom(mark), frame);
    }
};

TEST_F(ManualPanelTest, EveryCommandKeySendsItsFrameAndQLeavesWithCatOffThenCatOn) {
    auto s = launch();
    openPanel(*s);
    EXPECT_EQ(s->fg(9, 10), 1);
    EXPECT_EQ(s->bg(9, 10), 7);
    EXPECT_EQ(s->fg(3, 50), 4);
    EXPECT_EQ(s->bg(3, 50), 7);
    EXPECT_EQ(s->bg(3, 56), 0);
    // The clock runs at row 4, column 27.
    ASSERT_TRUE(s->waitFor([&] {
        return std::regex_match(s->at(4, 27, 20), std::regex(R"(\d\d-\d\d-\d{4}  \d\d:\d\d:\d\d)"));
    })) << s->row(4);

    struct Step {
        std::string_view key;
        std::string frame;
        int column;  // of the status text, 0 when nothing is shown
        std::string status;
    };
    const Step commands[] = {
        {"U", "01 01 01 01 07", 54, " USB   "},
        {"L", "00 01 01 01 07", 54, " LSB   "},
        {"D", "01 01 01 01 0E", 62, "DUPLEX    "},
        {"G", "01 01 01 01 8E", 62, "DUPLEX OFF"},
        {"X", kCatOffHex, 0, ""},
        {"O", kCatOnHex, 0, ""},
    };
    for (const Step& step : commands) {
        SCOPED_TRACE(testing::Message() << "key " << step.key);
        expectFrame(*s, step.key, step.frame);
        if (step.column != 0) {
            EXPECT_TRUE(s->waitForTextAt(3, step.column, step.status)) << s->row(3);
            EXPECT_EQ(s->fg(3, step.column + 1), 2);
            EXPECT_EQ(s->bg(3, step.column + 1), 0);
        }
    }

    // The frequency entry: digits shown as typed, the sixth ends the entry and sends.
    s->type("E");
    const std::pair<std::string_view, std::string> digits[] = {
        {"1", "1  ."}, {"4", "14 ."}, {"5", "145."}, {"8", "145.8"}, {"5", "145.85"},
    };
    const std::size_t beforeEntry = com1.count();
    for (const auto& [digit, display] : digits) {
        SCOPED_TRACE(testing::Message() << "digit " << digit);
        s->type(digit);
        ASSERT_TRUE(s->waitForTextAt(4, 60, display + std::string(10 - display.size(), ' ')))
            << s->row(4);
        EXPECT_EQ(com1.count(), beforeEntry);
    }
    EXPECT_EQ(s->at(4, 50, 9), "         ");
    expectFrame(*s, "0", "14 58 50 00 01");
    EXPECT_TRUE(s->waitForTextAt(4, 50, "Frequency 145.850.0")) << s->row(4);

    std::size_t mark = com1.count();
    s->type("Q");
    ASSERT_TRUE(com1.waitForCount(mark + 10));
    EXPECT_EQ(com1.hexFrom(mark), stream({kCatOffHex, kCatOnHex}));
    ASSERT_TRUE(s->waitForTextAt(8, 25, "{M}  MANUAL CONTROL")) << s->screenText();
    EXPECT_EQ(s->bg(1, 1), 3);
    quit(*s);

    const std::string all =
        stream({kCatOnHex, "01 01 01 01 07", "00 01 01 01 07", "01 01 01 01 0E", "01 01 01 01 8E",
                kCatOffHex, kCatOnHex, "14 58 50 00 01", kCatOffHex, kCatOnHex, kCatOffHex});
    EXPECT_EQ(hexOnceComplete(com1, all), all);
}

TEST_F(ManualPanelTest, KeysTypedAtOnceSendOneFrameEachInOrder) {
    auto s = launch();
    openPanel(*s);
    const std::string modes = "ULAFNWulafnw";
    const char* frameOf[] = {"01", "00", "02", "88", "82", "08"};
    std::string burst;
    std::string expected;
    for (int round = 0; round < 4; ++round) {
        for (std::size_t i = 0; i < modes.size(); ++i) {
            burst += modes[i];
            expected = stream({expected, std::string(frameOf[i % 6]) + " 01 01 01 07"});
        }
    }
    // Keys without an action in between send nothing.
    burst.insert(10, "z9");
    burst.insert(20, std::string(keys::kLeft));
    std::size_t mark = com1.count();
    s->type(burst);
    ASSERT_TRUE(com1.waitForCount(mark + 4 * modes.size() * 5)) << com1.hexFrom(mark);
    ASSERT_TRUE(s->waitForQuiet());
    EXPECT_EQ(com1.hexFrom(mark), expected);
    EXPECT_TRUE(s->waitForTextAt(3, 54, "FM - W")) << s->row(3);
}

// The numeric keypad, which the terminal switches to its application mode, types digits and
// Enter like the main keys; Ctrl+J (a LF) is not Enter and changes nothing.
TEST_F(ManualPanelTest, KeypadDigitsAndKeypadEnterMakeTheFrequencyWhileCtrlJIsIgnored) {
    auto s = launch();
    openPanel(*s);
    s->type("E");
    s->type("\x1bOq\x1bOt\x1bOu");  // keypad 1, 4, 5
    ASSERT_TRUE(s->waitForTextAt(4, 60, "145.      ")) << s->row(4);
    const std::size_t mark = com1.count();
    s->type("\n");
    s->type("\x1bOs");  // keypad 3: still the entry's fourth digit
    ASSERT_TRUE(s->waitForTextAt(4, 60, "145.3     ")) << s->row(4);
    EXPECT_EQ(com1.count(), mark);
    s->type("\x1bOM");  // keypad Enter
    ASSERT_TRUE(com1.waitForCount(mark + 5)) << com1.hex();
    EXPECT_EQ(com1.hexFrom(mark), "14 53 00 00 01");
    EXPECT_TRUE(s->waitForTextAt(4, 50, "Frequency 145.300.0")) << s->row(4);
}

}  // namespace
}  // namespace orbctl::e2e
