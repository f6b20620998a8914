/*
 * Sends CLOCK_MONOTONIC readings through one shared SteadyScale under a mutex, so the value
 * returned never decreases.
 */
#include "platform/steady_time.h"

#include <time.h>

#include <mutex>

namespace orbctl {

std::int64_t SteadyScale::read(std::int64_t rawMs) {
    std::int64_t value = rawMs + carriedMs_;
    // Example: raw 1000 then 900 adds 100 to the carry and returns 1000 again; a later raw 950
    // then reads 1050.
    if (last_ && value < *last_) {
        carriedMs_ += *last_ - value;
        value = *last_;
    }
    last_ = value;
    return value;
}

std::int64_t steadyNowMs() {
    static std::mutex guard;
    static SteadyScale scale;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t rawMs =
        static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    const std::lock_guard lock(guard);
    return scale.read(rawMs);
}

}  // namespace orbctl
