#include "platform/system_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace orbctl {
namespace {

// Sets TZ for one test and puts the one before back.
class ZoneFixture {
  public:
    explicit ZoneFixture(const char* zone) {
        if (const char* before = std::getenv("TZ")) before_ = before;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneFixture() {
        if (before_) {
            ::setenv("TZ", before_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

  private:
    std::optional<std::string> before_;
};

TEST(SystemClockTest, TheUtcOffsetIsTheOneOfTheMomentAcrossADaylightSavingChange) {
    // Central Europe as a rule, so no zone files are needed: summer time from the last
    // Sunday of March, 01:00 UTC (2026-03-29), to the last Sunday of October, 01:00 UTC.
    ZoneFixture zone("CET-1CEST,M3.5.0,M10.5.0/3");
    SystemClock clock;
    const double changeS = 1'774'746'000.0;  // 2026-03-29 01:00:00 UTC
    EXPECT_EQ(clock.utcOffsetSAt(changeS - 1.0), 3600);
    EXPECT_EQ(clock.utcOffsetSAt(changeS), 7200);
    EXPECT_EQ(clock.utcOffsetSAt(changeS + 86'400.0 * 100), 7200);
    EXPECT_EQ(clock.utcOffsetSAt(changeS + 86'400.0 * 250), 3600);
}

}  // namespace
}  // namespace orbctl
