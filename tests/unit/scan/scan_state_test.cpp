#include "scan/scan_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orbctl {
namespace {

LocalTime at(int hour, int minute, int second, int milliseconds = 0) {
    LocalTime time{2026, 3, 14, hour, minute, second, milliseconds / 10, milliseconds % 10};
    return time;
}

// Only a time of day fires: blanks around one to four digits, HH 0-23 and MM 0-59.
TEST(StartMinuteTest, OnlyATimeOfDayNamesAMinute) {
    struct Case {
        const char* text;
        std::optional<int> minute;
    };
    const Case cases[] = {
        {"1430", 14 * 60 + 30},
        {"0930", 9 * 60 + 30},
        {"930", 9 * 60 + 30},
        {" 930", 9 * 60 + 30},
        {"930  ", 9 * 60 + 30},
        {"0", 0},
        {"0000", 0},
        {"2359", 23 * 60 + 59},
        {"5", 5},
        {"9999", std::nullopt},
        {"2400", std::nullopt},
        {"1460", std::nullopt},
        {"ABCD", std::nullopt},
        {"14:30", std::nullopt},
        {"", std::nullopt},
        {"    ", std::nullopt},
        {"01430", std::nullopt},
        {"14 30", std::nullopt},
        {"+930", std::nullopt},
        {"930A", std::nullopt},
        {"\t930", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(startMinuteOf(c.text), c.minute);
    }
}

// The clock text shows a minute from half a second before it begins.
TEST(StartMinuteTest, TimeUntilTheClockShowsAMinute) {
    struct Case {
        LocalTime now;
        int minute;
        long long ms;
    };
    const int m1430 = 14 * 60 + 30;
    const Case cases[] = {
        {at(14, 29, 58), m1430, 1500},
        {at(14, 29, 59, 499), m1430, 1},
        {at(14, 29, 59, 500), m1430, 0},
        {at(14, 30, 59, 499), m1430, 0},
        // Passed: the same minute the next day.
        {at(14, 30, 59, 500), m1430, kMsPerDay - 60000},
        {at(23, 59, 59, 600), 0, 0},
        {at(23, 59, 0), 0, 59500},
        {at(0, 0, 0), 23 * 60 + 59, kMsPerDay - 60500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(timeText(c.now) + " " + std::to_string(c.now.hundredths));
        EXPECT_EQ(msUntilClockShowsMinute(c.now, c.minute), c.ms);
    }
}

// The scan sleeps until the first entry comes due: entries that never fire do not count, and
// one that has fired in this minute is next due a day later.
TEST(StartMinuteTest, NextDueIsTheEarliestEntryThatCanFire) {
    ScheduleTable table;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) table[k] = kDefaultEntry;
    FiredThisMinute fired;
    const LocalTime now = at(14, 29, 0);
    fired.enterMinute(clockMinuteOf(timeText(now)));
    EXPECT_EQ(msUntilNextDue(table, now, fired), std::nullopt);

    table[3] = {"AO-7", "OFF", "FM", 145.9f, "FM", 435.1f, "1431"};
    table[9] = {"NOSAT", "OFF", "FM", 145.9f, "FM", 435.1f, "1430"};
    table[12] = {"FO-29", "OFF", "FM", 145.9f, "FM", 435.1f, "14:30"};
    EXPECT_EQ(msUntilNextDue(table, now, fired), 119500);
    table[20] = {"UO-11", "OFF", "FM", 145.9f, "FM", 435.1f, " 1429"};
    EXPECT_EQ(msUntilNextDue(table, now, fired), 0);
    EXPECT_TRUE(entryDue(table, 20, clockMinuteOf(timeText(now)), fired));

    fired.add(20);
    EXPECT_FALSE(entryDue(table, 20, clockMinuteOf(timeText(now)), fired));
    EXPECT_EQ(msUntilEntryDue(table, 20, now, fired), kMsPerDay - 500);
    EXPECT_EQ(msUntilNextDue(table, now, fired), 119500);
}

}  // namespace
}  // namespace orbctl
