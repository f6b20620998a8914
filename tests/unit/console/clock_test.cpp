/*
 * Checks the clock's text forms. timeText rounds a LocalTime to the nearest second, carrying
 * through minutes and hours and wrapping at midnight. dateText writes month-day-year with zero
 * padding. millisecondOfDay and msUntilTimeTextChanges tell a clock screen how long the rounded
 * text stays the same.
 */
#include "console/clock.h"

#include <gtest/gtest.h>

#include <utility>

namespace orbctl {
namespace {

TEST(ClockTextTest, TimeTextCarriesHundredths) {
    struct Case {
        int hour, minute, second, hundredths;
        const char* text;
    };
    // Half a second rounds up: 49 hundredths keep 09:05:30 and 50 give 09:05:31. At 10:59:59, 60
    // hundredths carry twice to 11:00:00, and 23:59:59.50 wraps to 00:00:00.
    const Case cases[] = {
        {9, 5, 30, 0, "09:05:30"},    {9, 5, 30, 49, "09:05:30"}, {9, 5, 30, 50, "09:05:31"},
        {10, 59, 59, 60, "11:00:00"}, {0, 0, 0, 0, "00:00:00"},   {23, 59, 59, 50, "00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LocalTime time;
        time.hour = c.hour;
        time.minute = c.minute;
        time.second = c.second;
        time.hundredths = c.hundredths;
        EXPECT_EQ(timeText(time), c.text);
    }
}

TEST(ClockTextTest, DateTextIsMonthDayYear) {
    LocalTime time;
    time.year = 2000;
    time.month = 1;
    time.day = 2;
    EXPECT_EQ(dateText(time), "01-02-2000");
    time.year = 2026;
    time.month = 12;
    time.day = 31;
    EXPECT_EQ(dateText(time), "12-31-2026");
}

// The time text rounds to the nearest second, so it changes at every half second; a clock
// screen sleeps until then.
TEST(ClockTextTest, NextTextChangeIsAtTheNextHalfSecond) {
    struct Case {
        int second, hundredths, thousandths;
        long long msOfDay;
        long long msUntilChange;
    };
    // At 12:00:00.374 the day's milliseconds are 43200000 + 374, and the text next turns at .500,
    // which is 126 ms away. At exactly .500 it has just turned, so the next change is a full 1000
    // ms later.
    const Case cases[] = {
        {0, 0, 0, 43200000, 500},   {0, 37, 4, 43200374, 126}, {0, 49, 9, 43200499, 1},
        {0, 50, 0, 43200500, 1000}, {0, 99, 9, 43200999, 501}, {59, 75, 0, 43259750, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msOfDay);
        LocalTime time;
        time.hour = 12;
        time.second = c.second;
        time.hundredths = c.hundredths;
        time.thousandths = c.thousandths;
        EXPECT_EQ(millisecondOfDay(time), c.msOfDay);
        EXPECT_EQ(msUntilTimeTextChanges(time), c.msUntilChange);
        // Just before the change the text still shows the old second; at it, the new one.
        LocalTime before = time;
        LocalTime after = time;
        const long long beforeMs = c.msOfDay + c.msUntilChange - 1;
        const long long afterMs = c.msOfDay + c.msUntilChange;
        // Only the second, the minute and the fractions are rebuilt, so the hour stays 12; the
        // latest target, 43260500 ms, is still 12:01:00.500.
        for (auto [t, ms] : {std::pair{&before, beforeMs}, std::pair{&after, afterMs}}) {
            t->second = static_cast<int>(ms / 1000 % 60);
            t->minute = static_cast<int>(ms / 60000 % 60);
            // The hundredths and thousandths split the millisecond within the second as hundredths
            // * 10 + thousandths, the same way the cases build msOfDay (37 and 4 give 374).
            t->hundredths = static_cast<int>(ms % 1000 / 10);
            t->thousandths = static_cast<int>(ms % 10);
        }
        EXPECT_EQ(timeText(before), timeText(time));
        EXPECT_NE(timeText(after), timeText(time));
    }
}

}  // namespace
}  // namespace orbctl
