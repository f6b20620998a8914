/*
 * Implements Clock with the machine's clocks: local fields and wall time come from gettimeofday,
 * monotonic time from steadyNowMs, and sleeps use nanosleep.
 */
#include "platform/system_clock.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>

#include "platform/steady_time.h"

namespace orbctl {

LocalTime SystemClock::now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm parts{};
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &parts);
    // The microseconds give hundredths of a second and then the thousandths digit: 123456 µs gives
    // 12 and 3.
    return LocalTime{parts.tm_year + 1900,
                     parts.tm_mon + 1,
                     parts.tm_mday,
                     parts.tm_hour,
                     parts.tm_min,
                     parts.tm_sec,
                     static_cast<int>(tv.tv_usec / 10000),
                     static_cast<int>(tv.tv_usec / 1000 % 10)};
}

double SystemClock::unixTimeS() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

std::int64_t SystemClock::monotonicMs() {
    return steadyNowMs();
}

void SystemClock::sleepFor(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time still left in pause, so each retry sleeps only for
    // the rest.
    while (nanosleep(&pause, &pause) != 0) {
    }
}

long SystemClock::utcOffsetSAt(double unixTimeS) {
    std::tm parts{};
    const auto seconds = static_cast<time_t>(std::floor(unixTimeS));
    // A time that localtime_r cannot convert gives an offset of 0.
    if (localtime_r(&seconds, &parts) == nullptr) return 0;
    return parts.tm_gmtoff;
}

}  // namespace orbctl
