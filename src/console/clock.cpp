/*
 * Formats a LocalTime for the console and places it within its day. timeText rounds to the nearest
 * second, and msUntilTimeTextChanges tells how long that rounded text stays the same, so a caller
 * can redraw just when it changes.
 */
#include "console/clock.h"

#include <cstdio>

namespace orbctl {

std::string dateText(const LocalTime& time) {
    char text[16];
    // Month comes first; the remainders cap the fields at two, two and four digits.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", time.month % 100, time.day % 100,
                  time.year % 10000);
    return text;
}

std::string timeText(const LocalTime& time) {
    int seconds = time.hour * 3600 + time.minute * 60 + time.second;
    // Rounds half up: 12:00:00 with 50 hundredths shows 12:00:01.
    if (time.hundredths >= 50) ++seconds;
    // The carry can reach midnight in the last half second of a day; show 00:00:00 then.
    seconds %= 24 * 3600;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::int64_t millisecondOfDay(const LocalTime& time) {
    const std::int64_t seconds = (time.hour * 60LL + time.minute) * 60 + time.second;
    // thousandths is the digit after the hundredths: 25 hundredths and 3 thousandths add 253 ms.
    return seconds * 1000 + time.hundredths * 10 + time.thousandths;
}

std::int64_t msUntilTimeTextChanges(const LocalTime& time) {
    const std::int64_t inSecond = time.hundredths * 10 + time.thousandths;
    // The rounded text changes at each half second. At 200 ms into a second it changes in 300 ms,
    // at 700 ms in 800 ms, and at exactly 500 ms in a full second.
    return inSecond < 500 ? 500 - inSecond : 1500 - inSecond;
}

}  // namespace orbctl
