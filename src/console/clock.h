#pragma once

#include <cstdint>
#include <string>

namespace orbctl {

// A local date and time to hundredths of a second, with the thousandths where the clock
// reads them (for timing waits; the texts shown use hundredths only).
struct LocalTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
    int thousandths = 0;  // 0..9, the third decimal of the seconds
};

// The platform's real-time clock, and the one way the program pauses.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
    // The same moment as now() as seconds since 1970-01-01 00:00 UTC (POSIX, no leap
    // seconds), for the orbit code; does not move the clock.
    virtual double unixTimeS() = 0;
    // Milliseconds on a steady scale that never jumps with the date or time of day; for
    // measuring intervals only.
    virtual std::int64_t monotonicMs() = 0;
    // Pauses for the given number of milliseconds (a fake clock advances instead).
    virtual void sleepFor(int milliseconds) = 0;
    // How many seconds local time is ahead of UTC at the given moment, as the time zone has
    // it then: a daylight-saving change between now and then is counted.
    virtual long utcOffsetSAt(double unixTimeS) = 0;
};

// MM-DD-YYYY.
std::string dateText(const LocalTime& time);
// HH:MM:SS; 50 hundredths or more add a second, carrying into minutes and hours.
std::string timeText(const LocalTime& time);

inline constexpr std::int64_t kMsPerDay = 24LL * 3600 * 1000;
// Milliseconds since the start of the day, 0 to kMsPerDay - 1.
std::int64_t millisecondOfDay(const LocalTime& time);
// Milliseconds from the reading until timeText next changes: the text rounds to the nearest
// second, so it changes at each half second, 1 to 1000 ms on.
std::int64_t msUntilTimeTextChanges(const LocalTime& time);

}  // namespace orbctl
