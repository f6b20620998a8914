#include "console/clock.h"

#include <gtest/gtest.h>

namespace orbctl {
namespace {

TEST(ClockTextTest, TimeTextCarriesHundredths) {
    struct Case {
        int hour, minute, second, hundredths;
        const char* text;
    };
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

}  // namespace
}  // namespace orbctl
