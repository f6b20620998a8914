/*
 * Keeps a settable calendar time and a separate monotonic millisecond count for tests. advanceMs
 * is the one path that moves time: now() and sleepFor call it, carrying milliseconds up through
 * seconds, minutes, hours and calendar days. set(), setDate() and setUnixTime() overwrite fields
 * without touching the monotonic count, and unixTimeS and setUnixTime convert between the fields
 * and seconds since 1970 read as UTC.
 */
#include "support/fake_clock.h"

#include <cmath>
#include <ctime>

namespace orbctl::testing {
namespace {

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2024 and 2000 are leap years, 2100 is not; month must be 1 to 12 to index
    // kDays.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

LocalTime FakeClock::now() {
    // The reading is taken before the step, so the first now() after a set sees exactly what was
    // set and later reads each see stepPerReadMs more.
    LocalTime reading = time_;
    advanceMs(stepPerReadMs);
    return reading;
}

double FakeClock::unixTimeS() {
    std::tm parts{};
    parts.tm_year = time_.year - 1900;
    parts.tm_mon = time_.month - 1;
    parts.tm_mday = time_.day;
    parts.tm_hour = time_.hour;
    parts.tm_min = time_.minute;
    parts.tm_sec = time_.second;
    return static_cast<double>(timegm(&parts)) + time_.hundredths / 100.0 +
           time_.thousandths / 1000.0;
}

void FakeClock::setUnixTime(double unixTimeS) {
    // Rounds to the nearest hundredth before splitting, so 86400.256 gives 8640026 hundredths:
    // 1970-01-02 00:00:00 and 26 hundredths.
    const long long centis = std::llround(unixTimeS * 100.0);
    const auto seconds = static_cast<std::time_t>(centis / 100);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    time_ = LocalTime{parts.tm_year + 1900,
                      parts.tm_mon + 1,
                      parts.tm_mday,
                      parts.tm_hour,
                      parts.tm_min,
                      parts.tm_sec,
                      static_cast<int>(centis % 100)};
}

void FakeClock::set(int hour, int minute, int second, int hundredths) {
    time_.hour = hour;
    time_.minute = minute;
    time_.second = second;
    time_.hundredths = hundredths;
    time_.thousandths = 0;
}

void FakeClock::setDate(int year, int month, int day) {
    time_.year = year;
    time_.month = month;
    time_.day = day;
}

void FakeClock::advanceMs(long long milliseconds) {
    monotonicMs_ += milliseconds;
    // Carries one unit at a time: 23:59:59.99 plus 15 ms gives 1005 thousandths, so hundredths 0
    // and thousandths 5, second 60 becomes 0 with a minute carried, minute 60 becomes 0, hour 24
    // becomes 0, and one day is added below.
    long long thousandths = time_.hundredths * 10LL + time_.thousandths + milliseconds;
    long long seconds = time_.second + thousandths / 1000;
    time_.hundredths = static_cast<int>(thousandths % 1000 / 10);
    time_.thousandths = static_cast<int>(thousandths % 10);
    long long minutes = time_.minute + seconds / 60;
    time_.second = static_cast<int>(seconds % 60);
    long long hours = time_.hour + minutes / 60;
    time_.minute = static_cast<int>(minutes % 60);
    long long days = hours / 24;
    time_.hour = static_cast<int>(hours % 24);
    for (; days > 0; --days) {
        if (++time_.day > daysInMonth(time_.year, time_.month)) {
            time_.day = 1;
            if (++time_.month > 12) {
                time_.month = 1;
                ++time_.year;
            }
        }
    }
}

}  // namespace orbctl::testing
