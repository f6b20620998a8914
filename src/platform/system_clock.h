#pragma once

#include "console/clock.h"

namespace orbctl {

// The machine's local time (so faketime and TZ apply) and a real sleep.
class SystemClock : public Clock {
  public:
    LocalTime now() override;
    double unixTimeS() override;
    std::int64_t monotonicMs() override;
    void sleepFor(int milliseconds) override;
    long utcOffsetSAt(double unixTimeS) override;
};

}  // namespace orbctl
