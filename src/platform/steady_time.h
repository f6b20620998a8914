#pragma once

#include <cstdint>
#include <optional>

namespace orbctl {

// A monotonic scale that never goes back: each reading is the raw one plus what the raw
// clock's earlier steps back took away. Linux's monotonic clock never steps back, but a
// clock library that moves it with the time of day (libfaketime, when its time is set back)
// would otherwise hold every wait in progress for as long as the step.
class SteadyScale {
  public:
    // The reading on the scale for a raw reading, in milliseconds.
    std::int64_t read(std::int64_t rawMs);

  private:
    std::optional<std::int64_t> last_;
    std::int64_t carriedMs_ = 0;
};

// The machine's monotonic clock in milliseconds, on one SteadyScale for the whole program.
std::int64_t steadyNowMs();

}  // namespace orbctl
