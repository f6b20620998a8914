// The typical scheduled pass on the real binary, with the clock moved by libfaketime.
#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

const std::string kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";

// The 35 bytes of the set-up for "AO-7","ON","USB",145.5,"FM",434.1.
const std::string kSetup = stream({kCatOnHex, "00 00 00 00 0E", "01 00 00 00 27", "14 55 00 00 2E",
                                   "08 00 00 00 17", "43 41 00 00 1E", kCatOffHex});

class ScanTest : public ProgramTest {
  protected:
    void SetUp() override {
        if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
        std::string file;
        for (int k = 1; k <= 24; ++k) {
            file +=
                k == 5 ? "\"AO-7\",\"ON\",\"USB\",145.5,\"FM\",434.1,\"1430\"\r\n" : kDefaultLine;
        }
        drive.write("SATDATA.DAT", file);
    }
};

TEST_F(ScanTest, EntryFiresOnceAtItsStartMinuteAndTheStopsSendCatOff) {
    // The scan started with S sends one more CAT off after it stops.
    struct Case {
        std::string_view startKey;
        std::string afterStop;
    };
    const Case cases[] = {{"A", kCatOffHex}, {"S", stream({kCatOffHex, kCatOffHex})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scan started with " << c.startKey);
        SerialLine line;
        LaunchOptions o = options();
        o.com1 = line.path();
        o.fakeTime = "2026-12-12 14:29:55";
        Session s(o);
        toMainMenu(s, line);
        s.type("S");
        ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
        // A slow start may reach the menu after 14:30 has begun; the entry then fires at
        // once, with the same bytes, so only the date is pinned here.
        ASSERT_TRUE(s.waitForTextAt(4, 27, "12-12-2026  14:")) << s.row(4);

        s.type(c.startKey);
        ASSERT_TRUE(s.waitForTextAt(24, 23, "SCAN ON AT FILE ")) << s.screenText();
        // CAT off at the start, then the set-up when 14:30 comes.
        ASSERT_TRUE(line.waitForCount(10 + 35, 10000ms)) << line.hex() << s.screenText();
        EXPECT_EQ(line.hexFrom(5), stream({kCatOffHex, kSetup}));
        // Once only: the scan runs on through a few seconds of the same minute.
        ASSERT_TRUE(s.waitForTextAt(4, 27, "12-12-2026  14:30:0")) << s.row(4);
        ASSERT_TRUE(s.waitFor([&] { return s.at(4, 27, 20) >= "12-12-2026  14:30:03"; }))
            << s.row(4);
        EXPECT_EQ(line.count(), 45u);
        EXPECT_EQ(s.fg(24, 23), 0);
        EXPECT_EQ(s.bg(24, 23), 3);

        std::size_t mark = line.count();
        s.type("S");
        ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
        s.type("Q");
        ASSERT_TRUE(s.waitForTextAt(18, 25, "{Q}  quit")) << s.screenText();
        s.type("Q");
        ASSERT_TRUE(s.waitForText("Press enter to exit ?")) << s.screenText();
        s.type("\r");
        ASSERT_EQ(s.waitExit(), 0);
        const std::string afterMark = stream({c.afterStop, kCatOffHex, kCatOnHex, kCatOffHex});
        EXPECT_EQ(hexOnceComplete(line, afterMark, mark), afterMark);
        EXPECT_EQ(line.hex(), stream({kCatOnHex, kCatOffHex, kSetup, c.afterStop, kCatOffHex,
                                      kCatOnHex, kCatOffHex}));
    }
}

}  // namespace
}  // namespace orbctl::e2e
