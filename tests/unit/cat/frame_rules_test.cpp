#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cat/cat_link.h"
#include "console/run_error.h"
#include "support/fake_serial.h"

namespace orbctl {
namespace {

using testing::FakeSerialDevice;

CommandSlots slotsOf(std::initializer_list<const char*> texts) {
    CommandSlots slots;
    int index = 1;
    for (const char* text : texts) slots[index++] = text;
    return slots;
}

class CatLinkTest : public ::testing::Test {
  protected:
    FakeSerialDevice device;
    CatLink link{device};
    CommandSlots slots;
};

TEST_F(CatLinkTest, DecimalSlotsGiveTheirValues) {
    struct Case {
        std::initializer_list<const char*> texts;
        const char* hex;
    };
    const Case cases[] = {
        {{"08", "00", "0", "01", "39"}, "08 00 00 01 27"},
        {{"136", "0", "0", "0", "23"}, "88 00 00 00 17"},
        {{"130", "00", "00", "00", "142"}, "82 00 00 00 8E"},
        {{"", "", "", "", "14"}, "00 00 00 00 0E"},
        {{"", "", "", "", ""}, "00 00 00 00 00"},
        {{"255", "2", "02", "1", "0"}, "FF 02 02 01 00"},
    };
    link.catOn();
    device.takeHex();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        link.sendSlotFrame(slotsOf(c.texts));
        EXPECT_EQ(device.takeHex(), c.hex);
    }
}

TEST(FrequencyBytes, DigitPairsAreReadAsHexadecimal) {
    struct Case {
        std::initializer_list<const char*> digits;
        std::array<std::uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {{"1", "4", "5", "8", "5", "0", "0", "0"}, {0x14, 0x58, 0x50, 0x00}},
        {{"4", "3", "5", "8", "0", "0", "0", "0"}, {0x43, 0x58, 0x00, 0x00}},
        {{"0", "0", "0", "0", "0", "0", "0", "0"}, {0x00, 0x00, 0x00, 0x00}},
        {{"0", "8", "9", "9", "1", "2", "3", "4"}, {0x08, 0x99, 0x12, 0x34}},
        // The satellite set-up leaves slot 8 empty: "0" alone still gives 0x00.
        {{"4", "3", "5", "8", "0", "0", "0", ""}, {0x43, 0x58, 0x00, 0x00}},
        {{"4", "3", "5", "8", "0", "0", "5", ""}, {0x43, 0x58, 0x00, 0x05}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(frequencyBytes(slotsOf(c.digits)), c.bytes);
    }
}

TEST_F(CatLinkTest, DigitFrameSendsFrequencyBytesThenOpcode) {
    link.catOn();
    device.takeHex();
    link.sendDigitFrame(slotsOf({"1", "4", "5", "8", "5", "0", "0", "0"}), 0x01);
    link.sendDigitFrame(slotsOf({"4", "3", "5", "8", "0", "0", "0", ""}), 0x2E);
    EXPECT_EQ(device.takeHex(), "14 58 50 00 01 43 58 00 00 2E");
}

TEST_F(CatLinkTest, OutOfRangeByteIsIllegalFunctionCallAndSendsNothing) {
    link.catOn();
    device.takeHex();
    struct Case {
        const char* name;
        std::function<void()> send;
    };
    const Case cases[] = {
        {"frame 256", [&] { link.sendFrame(1, 1, 1, 1, 256); }},
        {"frame -1", [&] { link.sendFrame(-1, 1, 1, 1, 7); }},
        {"slot 256",
         [&] {
             link.sendSlotFrame(slotsOf({"256", "0", "0", "0", "7"}));
         }},
        {"slot 1E30",
         [&] {
             link.sendSlotFrame(slotsOf({"0", "0", "0", "1E30", "7"}));
         }},
        {"slot -3",
         [&] {
             link.sendSlotFrame(slotsOf({"0", "-3", "0", "0", "7"}));
         }},
        {"digits 3 digits",
         [&] {
             link.sendDigitFrame(slotsOf({"123", "4"}), 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.send();
            ADD_FAILURE() << "no error raised";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), static_cast<int>(ErrorCode::IllegalFunctionCall));
        }
        EXPECT_EQ(device.takeHex(), "");
    }
}

TEST_F(CatLinkTest, CatOnAndOffCloseReopenAndSendFiveBytes) {
    link.catOn();
    link.catOn();
    link.catOff();
    link.sendFrame(0x01, 0x01, 0x01, 0x01, 0x07);
    EXPECT_EQ(device.events,
              (std::vector<std::string>{"open 1", "write 00 00 00 00 00", "close", "open 1",
                                        "write 00 00 00 00 00", "close", "open 1",
                                        "write 80 80 80 80 80", "write 01 01 01 01 07"}));
    EXPECT_TRUE(link.isOpen());
}

// A CAT on that must leave at a set moment has its reopen done ahead; anything else sent
// or closed in between means the CAT on reopens as usual.
TEST_F(CatLinkTest, PreparedCatOnSendsWithoutASecondReopen) {
    struct Case {
        const char* name;
        std::function<void()> between;
        std::vector<std::string> events;
    };
    const std::string catOn = "write 00 00 00 00 00";
    const Case cases[] = {
        {"nothing", [] {}, {"close", "open 1", catOn}},
        {"prepared twice", [&] { link.prepareCatOn(); }, {"close", "open 1", catOn}},
        {"a frame",
         [&] { link.sendFrame(1, 1, 1, 1, 7); },
         {"close", "open 1", "write 01 01 01 01 07", "close", "open 1", catOn}},
        {"CAT off",
         [&] { link.catOff(); },
         {"close", "open 1", "close", "open 1", "write 80 80 80 80 80", "close", "open 1", catOn}},
        {"closed", [&] { link.closePort(); }, {"close", "open 1", "close", "open 1", catOn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.catOff();
        device.events.clear();
        link.prepareCatOn();
        c.between();
        link.catOn();
        EXPECT_EQ(device.events, c.events);
    }
}

TEST_F(CatLinkTest, CatOnAndOffUseThePortChosen) {
    link.usePort(kCom2Spec);
    link.catOn();
    EXPECT_EQ(device.openedPort, 2);
    link.usePort(kCom1Spec);
    link.catOff();
    EXPECT_EQ(device.openedPort, 1);
}

TEST_F(CatLinkTest, OpenFailureEndsCatOnWithThePortClosed) {
    link.catOn();
    device.failOpenWith = static_cast<int>(ErrorCode::DeviceUnavailable);
    EXPECT_THROW(link.catOn(), RunError);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(device.takeHex(), "00 00 00 00 00");
}

TEST_F(CatLinkTest, ReleaseOnExitSendsCatOffOnlyToAnOpenPort) {
    link.releaseOnExit();
    EXPECT_TRUE(device.events.empty());

    link.catOn();
    device.takeHex();
    link.releaseOnExit();
    EXPECT_EQ(device.takeHex(), "80 80 80 80 80");
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(device.events.back(), "close");
}

TEST_F(CatLinkTest, ReleaseOnExitClosesEvenWhenTheWriteFails) {
    link.catOn();
    device.failWriteWith = static_cast<int>(ErrorCode::DeviceIoError);
    link.releaseOnExit();
    EXPECT_FALSE(link.isOpen());
}

}  // namespace
}  // namespace orbctl
