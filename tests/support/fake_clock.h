#pragma once

#include "console/clock.h"

namespace orbctl::testing {

// A clock that stands still unless told to move: each now() adds stepPerReadMs, each
// sleepFor adds the time slept (and a FakeTerminal told to let time pass adds the time a
// wait sleeps). It keeps time to the millisecond. The monotonic time moves with every
// advance but not with set() or setDate().
class FakeClock : public Clock {
  public:
    LocalTime now() override;
    double unixTimeS() override;
    std::int64_t monotonicMs() override { return monotonicMs_; }
    // The fake's local time is UTC.
    long utcOffsetSAt(double) override { return 0; }
    void sleepFor(int milliseconds) override {
        totalSleptMs += milliseconds;
        advanceMs(milliseconds);
    }

    void set(int hour, int minute, int second, int hundredths = 0);
    void setDate(int year, int month, int day);
    // Sets date and time from seconds since 1970 (UTC), to the hundredth.
    void setUnixTime(double unixTimeS);
    void advanceMs(long long milliseconds);

    long long stepPerReadMs = 0;
    long long totalSleptMs = 0;

  private:
    LocalTime time_{2026, 12, 12, 12, 0, 0, 0};
    std::int64_t monotonicMs_ = 0;
};

}  // namespace orbctl::testing
