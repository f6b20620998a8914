/*
 * Tests how command slots' digit texts become frequency bytes and hertz, and how CatLink drives a
 * FakeSerialDevice whose events list records each open, close and write in order. CAT on and CAT
 * off close and reopen the port before their frame, while other frames go out on the open port.
 * prepareCatOn does that reopen ahead of time. Further cases cover the chosen port, open and write
 * failures, and an observer that sends frames before each CAT off.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cat/cat_link.h"
#include "cat/command_slots.h"
#include "cat/frames.h"
#include "console/run_error.h"
#include "support/fake_serial.h"

namespace orbctl {
namespace {

using testing::FakeSerialDevice;

CommandSlots slotsOf(std::initializer_list<const char*> texts) {
    CommandSlots slots;
    int index = 1;
    // Numbers the slots from 1, so the eighth text goes to slot 8.
    for (const char* text : texts) slots[index++] = text;
    return slots;
}

class CatLinkTest : public ::testing::Test {
  protected:
    FakeSerialDevice device;
    CatLink link{device};
    CommandSlots slots;
};

TEST(FrequencyBytes, DigitPairsAreReadAsHexadecimal) {
    struct Case {
        std::initializer_list<const char*> digits;
        std::array<std::uint8_t, 4> bytes;
    };
    // Slots pair up into bytes, each pair read as hex: "0","8" and "9","9" give 08 99. An empty
    // slot 8 after "5" leaves "5", which is 0x05, not 0x50.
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

TEST_F(CatLinkTest, DigitSlotsGiveTheFrequencyOfTheirFrame) {
    link.catOn();
    // takeHex returns the bytes written since its last call, so the check below sees only the two
    // frequency frames.
    device.takeHex();
    link.send(*cat::frequencyFrame(
        cat::Vfo::Main, *digitSlotsHz(slotsOf({"1", "4", "5", "8", "5", "0", "0", "0"}))));
    link.send(*cat::frequencyFrame(
        cat::Vfo::SatTx, *digitSlotsHz(slotsOf({"4", "3", "5", "8", "0", "0", "0", ""}))));
    EXPECT_EQ(device.takeHex(), "14 58 50 00 01 43 58 00 00 2E");
    // The eight digits count tens of hertz, and a leading C stands for 12: C6950000 gives
    // 1'269'500'000 Hz. A letter in a later place gives none.
    EXPECT_EQ(digitSlotsHz(slotsOf({"C", "6", "9", "5", "0", "0", "0", "0"})), 1'269'500'000);
    EXPECT_EQ(digitSlotsHz(slotsOf({"1", "4", "A", "0", "0", "0", "0", "0"})), std::nullopt);
}

TEST_F(CatLinkTest, OutOfRangeByteIsIllegalFunctionCallAndSendsNothing) {
    link.catOn();
    device.takeHex();
    struct Case {
        const char* name;
        std::function<void()> send;
    };
    // Pairs longer than two characters (three digits in one slot, or slots joining to FFF or
    // 1E300) raise IllegalFunctionCall instead of giving none, and no byte reaches the device.
    const Case cases[] = {
        {"digits 3 digits",
         [&] {
             digitSlotsHz(slotsOf({"123", "4"}));
         }},
        {"pair 1E30",
         [&] {
             digitSlotsHz(slotsOf({"1", "4", "1E30", "0"}));
         }},
        {"pair FFF",
         [&] {
             digitSlotsHz(slotsOf({"1", "4", "FF", "F"}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.send();
            // Reached only when the call returns normally; the loop then goes on to the next case.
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
    link.sendFrame(FrameBytes{0x01, 0x01, 0x01, 0x01, 0x07});
    // The first CAT on opens from closed without a close, the second CAT on and the CAT off each
    // close and reopen first, and the plain frame goes straight out.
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
    // A second prepare adds no reopen; a frame, a CAT off or a close in between undoes the
    // preparation, so CAT on reopens again.
    const Case cases[] = {
        {"nothing", [] {}, {"close", "open 1", catOn}},
        {"prepared twice", [&] { link.prepareCatOn(); }, {"close", "open 1", catOn}},
        {"a frame",
         [&] {
             link.sendFrame(FrameBytes{1, 1, 1, 1, 7});
         },
         {"close", "open 1", "write 01 01 01 01 07", "close", "open 1", catOn}},
        {"CAT off",
         [&] { link.catOff(); },
         {"close", "open 1", "close", "open 1", "write 80 80 80 80 80", "close", "open 1", catOn}},
        {"closed", [&] { link.closePort(); }, {"close", "open 1", "close", "open 1", catOn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts after a CAT off, with the port open and the log cleared, so the
        // prepare's close is the first event.
        link.catOff();
        device.events.clear();
        link.prepareCatOn();
        c.between();
        link.catOn();
        EXPECT_EQ(device.events, c.events);
    }
}

TEST_F(CatLinkTest, CatOnAndOffUseThePortChosen) {
    // The chosen port applies at the next reopen.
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
    // The second CAT on closes, then fails to reopen; the port stays closed and only the first
    // frame was written.
    EXPECT_THROW(link.catOn(), RunError);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(device.takeHex(), "00 00 00 00 00");
}

TEST_F(CatLinkTest, ReleaseOnExitSendsCatOffOnlyToAnOpenPort) {
    // With the port never opened, nothing at all happens on the device.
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
    // The write failure does not escape releaseOnExit, and the port still ends closed.
    link.releaseOnExit();
    EXPECT_FALSE(link.isOpen());
}

// Records the link's calls in the device's event list, and sends PTT off before a CAT off as
// the control port does while a client has the transmitter keyed.
class KeyedObserver : public LinkObserver {
  public:
    KeyedObserver(CatLink& link, FakeSerialDevice& device) : link_(link), device_(device) {}
    void frameSent(const FrameBytes&) override {}
    void beforeCatOff() override {
        device_.events.push_back("before CAT off");
        // The PTT off goes out on the still-open port, before the link closes and reopens for CAT
        // OFF.
        link_.sendFrame(cat::pttFrame(false));
    }
    void beforeFinalCatOff() override { device_.events.push_back("before final CAT off"); }

  private:
    CatLink& link_;
    FakeSerialDevice& device_;
};

TEST_F(CatLinkTest, EveryCatOffIsPrecededByWhatTheObserverSends) {
    KeyedObserver observer(link, device);
    link.setObserver(&observer);
    struct Case {
        const char* name;
        std::function<void()> off;
        std::vector<std::string> events;
    };
    // CAT off called directly, sent as a frame, or after closeBeforeCatOff all give the same
    // events: hook, PTT off, reopen, CAT OFF. beforeFinalCatOff is not called in any of them.
    const Case cases[] = {
        {"CAT off",
         [&] { link.catOff(); },
         {"before CAT off", "write 00 00 00 00 88", "close", "open 1", "write 80 80 80 80 80"}},
        {"CAT off frame",
         [&] { link.send(cat::catOffFrame()); },
         {"before CAT off", "write 00 00 00 00 88", "close", "open 1", "write 80 80 80 80 80"}},
        {"close before CAT off",
         [&] {
             link.closeBeforeCatOff();
             link.catOff();
         },
         {"before CAT off", "write 00 00 00 00 88", "close", "open 1", "write 80 80 80 80 80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.catOn();
        device.events.clear();
        c.off();
        EXPECT_EQ(device.events, c.events);
    }
    // With the port closed there is nothing to send before the CAT off.
    link.closePort();
    device.events.clear();
    link.catOff();
    EXPECT_EQ(device.events, (std::vector<std::string>{"open 1", "write 80 80 80 80 80"}));
    // The observer is a local of this test while the link lives in the fixture, so it is detached
    // before it goes out of scope.
    link.setObserver(nullptr);
}

TEST_F(CatLinkTest, SendReopensForCatOnAndOffOnly) {
    // Through send, CAT on opens the closed port, PTT goes straight out, and CAT off reopens
    // first.
    link.send(cat::catOnFrame());
    link.send(cat::pttFrame(true));
    link.send(cat::catOffFrame());
    EXPECT_EQ(device.events,
              (std::vector<std::string>{"open 1", "write 00 00 00 00 00", "write 00 00 00 00 08",
                                        "close", "open 1", "write 80 80 80 80 80"}));
}

}  // namespace
}  // namespace orbctl
