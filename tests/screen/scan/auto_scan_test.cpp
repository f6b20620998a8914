#include "scan/auto_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/clock.h"
#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::TestRig;

constexpr const char* kCatOff = "80 80 80 80 80";

// An entry set up by the scan: its number and the clock text when the scan next read a key.
struct Fired {
    int entry;
    std::string time;
    bool operator==(const Fired&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fired& f) {
    return out << "entry " << f.entry << " at " << f.time;
}

class AutoScan : public ::testing::Test {
  protected:
    AutoScan() {
        for (int k = 0; k < ScheduleTable::kSlots; ++k) {
            table[k].satellite = "NOSAT";
            table[k].duplex = "OFF";
            table[k].satTxMode = "FM";
            table[k].satRxMode = "FM";
            table[k].satRxFreq = 434.1f;
            // A TX frequency of 100 + k MHz tells the set-ups apart on the wire.
            table[k].satTxFreq = 100.0f + static_cast<float>(k);
            table[k].startTime = "9999";
        }
        rig.clock.setDate(2026, 3, 14);
    }

    void schedule(int k, const std::string& satellite, const std::string& start) {
        table[k].satellite = satellite;
        table[k].startTime = start;
    }

    std::string clockText() {
        LocalTime t = rig.clock.now();
        return dateText(t) + " " + timeText(t);
    }

    // Runs one scan. Before every key read the clock moves on by stepMs and `act` may queue
    // keys or move the clock; the scan must stop by itself through a queued S.
    void run(long long stepMs, const std::function<void()>& act) {
        rig.terminal.beforeRead = [&] {
            collectSetups();
            rig.clock.advanceMs(stepMs);
            act();
        };
        autoScan(rig.scan, table, slots);
        rig.terminal.beforeRead = nullptr;
        collectSetups();
    }

    // Runs until the clock text reaches `until` (HH:MM:SS), then presses S.
    void runUntil(const std::string& until, long long stepMs = 10) {
        run(stepMs, [&] {
            if (timeText(rig.clock.now()) >= until && rig.terminal.keys.empty()) {
                rig.terminal.type("S");
            }
        });
    }

    // Reads the frames written since the last call: every CAT on starts a set-up, whose TX
    // frequency frame names the entry.
    void collectSetups() {
        const auto& bytes = rig.serial.bytes;
        for (; parsed_ + 5 <= bytes.size(); parsed_ += 5) {
            bool catOn = true;
            for (std::size_t i = 0; i < 5; ++i) catOn = catOn && bytes[parsed_ + i] == 0;
            if (!catOn) continue;
            // CAT on, duplex, TX mode, then the TX frequency frame: 01 kk 00 00 2E.
            std::size_t tx = parsed_ + 15;
            ASSERT_LT(tx + 4, bytes.size());
            ASSERT_EQ(bytes[tx + 4], 0x2E);
            int mhz = (bytes[tx] >> 4) * 100 + (bytes[tx] & 15) * 10 + (bytes[tx + 1] >> 4);
            fired.push_back({mhz - 100, timeText(rig.clock.now())});
        }
    }

    TestRig rig;
    ScheduleTable table;
    CommandSlots slots;
    std::vector<Fired> fired;

  private:
    std::size_t parsed_ = 0;
};

TEST_F(AutoScan, FiresOnceAtTheStartOfTheMinute) {
    schedule(5, "AO-7", "1430");
    rig.clock.set(14, 29, 58);
    runUntil("14:31:02");
    // The clock text reads 14:30:00 from 14:29:59.50; the set-up comes within the next pass.
    EXPECT_EQ(fired, (std::vector<Fired>{{5, "14:30:00"}}));
    // CAT off at the start, the 35 bytes of the set-up, CAT off at the end.
    EXPECT_EQ(rig.serial.bytes.size(), 45u);
    EXPECT_EQ(rig.serial.takeHex().substr(0, 14), kCatOff);
}

TEST_F(AutoScan, FiresAgainAtTheSameMinuteNextDay) {
    // Left running overnight, the one entry that fired must fire again the next day.
    schedule(3, "FO-29", "1430");
    rig.clock.set(14, 29, 59);
    bool jumped = false;
    run(10, [&] {
        LocalTime t = rig.clock.now();
        if (!jumped && t.hour == 14 && t.minute == 31) {
            rig.clock.set(14, 29, 59);
            rig.clock.setDate(2026, 3, 15);
            jumped = true;
        } else if (jumped && t.minute == 31 && rig.terminal.keys.empty()) {
            rig.terminal.type("S");
        }
    });
    EXPECT_EQ(fired, (std::vector<Fired>{{3, "14:30:00"}, {3, "14:30:00"}}));
}

TEST_F(AutoScan, EntriesSharingAMinuteFireOnceEachInEntryOrder) {
    schedule(9, "AO-10", "1430");
    schedule(4, "UO-11", "1430");
    schedule(17, "RS-10", "1430");
    rig.clock.set(14, 29, 59);
    runUntil("14:31:01");
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].entry, 4);
    EXPECT_EQ(fired[1].entry, 9);
    EXPECT_EQ(fired[2].entry, 17);
}

TEST_F(AutoScan, RestartWithinTheMinuteFiresAgain) {
    schedule(2, "AO-13", "1430");
    rig.clock.set(14, 30, 20);
    runUntil("14:30:25");
    runUntil("14:30:30");
    EXPECT_EQ(fired, (std::vector<Fired>{{2, "14:30:20"}, {2, "14:30:25"}}));
}

// A START TIME fires only when it is a time of day: blanks around one to four digits with
// HH 0-23 and MM 0-59. Each text is tried at the minute it names or a number reader would
// make of it.
TEST_F(AutoScan, OnlyStartTimesThatAreTimesOfDayFire) {
    struct StartCase {
        const char* satellite;
        const char* start;
        int hour;
        int minute;
        bool fires;
    };
    const StartCase cases[] = {
        {"AO-7", "1430", 14, 30, true},   {"AO-7", "0930", 9, 30, true},
        {"AO-7", "930", 9, 30, true},     {"AO-7", " 930", 9, 30, true},
        {"AO-7", "0", 0, 0, true},        {"AO-7", "14:30", 0, 14, false},
        {"AO-7", "14:30", 14, 30, false}, {"AO-7", "9999", 23, 59, false},
        {"AO-7", "2400", 0, 0, false},    {"AO-7", "ABCD", 0, 0, false},
        {"AO-7", "", 0, 0, false},        {"AO-7", "1460", 15, 0, false},
        {"NOSAT", "1430", 14, 30, false}, {"nosat", "1430", 14, 30, true},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(std::string(c.satellite) + " \"" + c.start + "\" at " +
                     std::to_string(c.hour) + ":" + std::to_string(c.minute));
        fired.clear();
        schedule(6, c.satellite, c.start);
        rig.clock.set(c.hour, c.minute, 0);
        std::string until = timeText({2026, 3, 14, c.hour, c.minute, 5, 0});
        runUntil(until);
        EXPECT_EQ(fired.size(), c.fires ? 1u : 0u);
    }
}

// With time passing only while the scan sleeps: it sleeps until the clock text shows the
// start minute, reopens the port a little before, and sends CAT on at that very moment,
// without a further sleep.
TEST_F(AutoScan, WakesAtTheStartMinuteAndSendsTheSetupAtOnce) {
    schedule(9, "AO-10", "1430");
    // Off the grid of the steps' pace, so only a wake at the minute itself finds it at once.
    rig.clock.set(14, 29, 58, 1);
    rig.terminal.timePasses = true;
    const std::int64_t startMs = rig.clock.monotonicMs();
    // The clock text shows 14:30:00 from 14:29:59.50.
    const std::int64_t minuteShownMs = startMs + 1490;
    std::vector<std::pair<std::string, std::int64_t>> events;
    rig.serial.onEvent = [&](const std::string& event) {
        events.emplace_back(event, rig.clock.monotonicMs() - minuteShownMs);
    };
    rig.terminal.pressAt(startMs + 4000, charKey('S'));
    autoScan(rig.scan, table, slots);
    collectSetups();

    ASSERT_EQ(fired.size(), 1u);
    const auto catOn = std::find(events.begin(), events.end(),
                                 std::pair<std::string, std::int64_t>{"write 00 00 00 00 00", 0});
    ASSERT_NE(catOn, events.end()) << "no CAT on at the moment the minute shows";
    // The reopen for that CAT on came just before the minute.
    ASSERT_GE(catOn - events.begin(), 2);
    EXPECT_EQ((catOn - 2)->first, "close");
    EXPECT_EQ((catOn - 1)->first, "open 1");
    EXPECT_LT((catOn - 1)->second, 0);
    EXPECT_GE((catOn - 1)->second, -100);
    // The scan asked to be woken at exactly that moment.
    const auto moments = rig.terminal.sleepingWakeMoments();
    EXPECT_NE(std::find(moments.begin(), moments.end(), minuteShownMs), moments.end());
}

// While nothing is due the scan sleeps between steps: a screen frame rate, not a busy loop,
// with the entry counter and the status line moving through the entries.
TEST_F(AutoScan, StepsAtAFrameRateWhileNothingIsDue) {
    schedule(4, "AO-7", "1430");
    rig.clock.set(12, 0, 0);
    rig.terminal.timePasses = true;
    const std::int64_t startMs = rig.clock.monotonicMs();
    std::set<std::string> counters;
    rig.terminal.onPresent = [&](const Screen& shown) {
        counters.insert(shown.textAt(24, 23, 19));
    };
    rig.terminal.pressAt(startMs + 10000, charKey('s'));
    autoScan(rig.scan, table, slots);

    const auto moments = rig.terminal.sleepingWakeMoments();
    EXPECT_GE(moments.size(), 10u * 10);
    EXPECT_LE(moments.size(), 10u * 40);
    EXPECT_EQ(counters.size(), 24u);
    EXPECT_TRUE(fired.empty());
}

TEST_F(AutoScan, TakesHoursAndMinutesFromOneReading) {
    // Every entry is due at 14:00; a step that paired the hours of 14:59:59 with the
    // minutes of 15:00:00 would set one up an hour late.
    for (int k = 1; k <= 24; ++k) schedule(k, "AO-7", "1400");
    rig.clock.set(14, 59, 59, 0);
    rig.clock.stepPerReadMs = 10;
    runUntil("15:00:02", 0);
    EXPECT_TRUE(fired.empty());
}

TEST_F(AutoScan, KeyPressedDuringASetupWaitsForTheNextKeyTest) {
    schedule(3, "AO-7", "1430");
    rig.clock.set(14, 30, 10);
    bool typed = false;
    run(10, [&] {
        // Queued while entry 2 is on show: the read takes "x", entry 3 fires without a key
        // test, and the next key test (entry 1) finds the S.
        if (!typed && rig.at(24, 23, 19) == "SCAN ON AT FILE  2 ") {
            rig.terminal.type("xS");
            typed = true;
        }
    });
    EXPECT_EQ(fired, (std::vector<Fired>{{3, "14:30:10"}}));
    EXPECT_EQ(rig.at(24, 23, 19), "SCAN ON AT FILE  1 ");
}

TEST_F(AutoScan, StopsOnSWithCatOffAndIgnoresOtherKeysOnePerStep) {
    struct KeyCase {
        const char* keys;
        const char* entry;  // the printed entry number when the scan stopped
    };
    const KeyCase cases[] = {
        {"S", " 1 "}, {"s", " 1 "}, {"xq\rS", " 4 "}, {"aaaaaaaaaaaaaaaaaaaaaaaas", " 1 "}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keys);
        rig.serial.events.clear();
        rig.terminal.type(c.keys);
        run(10, [] {});
        EXPECT_EQ(rig.at(24, 39, 3), c.entry);
        EXPECT_TRUE(rig.terminal.keys.empty());
        // CAT off when the scan starts and again just before it returns.
        const std::vector<std::string> expected = {"open 1", std::string("write ") + kCatOff,
                                                   "close", "open 1",
                                                   std::string("write ") + kCatOff};
        std::vector<std::string> events = rig.serial.events;
        if (events.front() == "close") events.erase(events.begin());
        EXPECT_EQ(events, expected);
    }
}

TEST_F(AutoScan, ShowsClockEntryAndStatusOverTheMenuInItsColours) {
    rig.console.setColor(1, 15);
    rig.console.moveCursor(9, 10);
    rig.console.printText("{A} RUN PROGRAM AGAINST SATELLITE FILE DATA");
    schedule(7, "AO-10", "1430");
    rig.clock.set(12, 0, 0);
    rig.terminal.type("xxxxxxS");
    run(0, [] {});
    EXPECT_EQ(rig.at(4, 27, 20), "03-14-2026  12:00:00");
    EXPECT_EQ(rig.at(24, 23, 19), "SCAN ON AT FILE  7 ");
    EXPECT_EQ(rig.at(24, 50, 27), "S-STOP  TIME=1430 SAT=AO-10");
    EXPECT_EQ(rig.row(9), "         {A} RUN PROGRAM AGAINST SATELLITE FILE DATA");
    EXPECT_EQ(rig.fg(9, 10), 1);
    for (int column : {27, 46, 23, 39, 50, 76}) {
        SCOPED_TRACE(column);
        int row = column == 27 || column == 46 ? 4 : 24;
        EXPECT_EQ(rig.fg(row, column), 0);
        EXPECT_EQ(rig.bg(row, column), 11 & 7);
    }
}

TEST_F(AutoScan, StatusLineOverwritesWithoutClearing) {
    schedule(1, "ABCDEFGHI", "1430");  // nine letters end exactly at column 80
    schedule(2, "AO-7", "930");
    rig.clock.set(12, 0, 0);
    rig.terminal.type("xS");
    run(0, [] {});
    // Entry 2's shorter texts over entry 1's: the tail of the longer name stays.
    EXPECT_EQ(rig.at(24, 50, 31), "S-STOP  TIME=930 SAT=AO-7DEFGHI");
}

TEST_F(AutoScan, LongNameBreaksTheLineAndScrolls) {
    schedule(1, "ABCDEFGHIJ", "1430");
    rig.console.moveCursor(23, 1);
    rig.console.printText("ROW 23");
    rig.console.moveCursor(25, 1);
    rig.console.printText("ROW 25");
    rig.clock.set(12, 0, 0);
    rig.terminal.type("S");
    run(0, [] {});
    // The name no longer fits after " SAT=": rows 1 to 24 move up and it starts row 24.
    EXPECT_EQ(rig.at(3, 27, 20), "03-14-2026  12:00:00");
    EXPECT_EQ(rig.row(22), "ROW 23");
    EXPECT_EQ(rig.at(23, 50, 22), "S-STOP  TIME=1430 SAT=");
    EXPECT_EQ(rig.row(24), "ABCDEFGHIJ            SCAN ON AT FILE  1");
    EXPECT_EQ(rig.row(25), "ROW 25");
    EXPECT_EQ(rig.fg(24, 1), 0);
    EXPECT_EQ(rig.bg(24, 1), 11 & 7);
}

}  // namespace
}  // namespace orbctl
